// A minimal libpcap file of UDP datagrams over IPv4 on Ethernet, loopback
// to loopback, so that a real dissector can be pointed at what we build.
#ifndef TEVRTP_TESTS_RTCP_PCAP_WRITER_H
#define TEVRTP_TESTS_RTCP_PCAP_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tevrtp_test {

// The whole file: global header, then per datagram a record header and the
// Ethernet, IPv4 (with its header checksum) and UDP (with its checksum)
// headers in front of the payload.
std::vector<std::uint8_t> MakeUdpPcap(const std::vector<std::vector<std::uint8_t>>& payloads, std::uint16_t srcPort,
                                      std::uint16_t dstPort);

// RFC 1071 ones' complement sum, folded and complemented.
std::uint16_t InternetChecksum(const std::vector<std::uint8_t>& bytes);

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_RTCP_PCAP_WRITER_H
