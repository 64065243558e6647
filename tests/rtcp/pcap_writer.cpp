/*
 * Builds a capture file in memory from the inside out: each payload gets a UDP header, the result
 * an IPv4 header, and both go behind a pcap record header and an Ethernet header. InternetChecksum
 * serves the IPv4 header as well as the UDP sum. The finished bytes can then be stored with
 * WriteFile.
 */
#include "pcap_writer.h"

#include <cstdio>
#include <memory>

#include "wire_bytes.h"

namespace tevrtp_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kEthernetBytes = 14;
constexpr std::size_t kIpv4Bytes = 20;
constexpr std::size_t kUdpBytes = 8;
constexpr std::uint8_t kLoopback[4] = {127, 0, 0, 1};

// pcap headers are in the writer's byte order; readers detect it from the
// magic number. Little-endian is written explicitly.
void PutLE32(Bytes& out, std::uint32_t v) {
  // Low byte first: 0xA1B2C3D4 goes out as D4 C3 B2 A1.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutLE16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

Bytes Ipv4Header(std::size_t udpLength, std::uint16_t id) {
  Bytes h(kIpv4Bytes, 0);
  const tevrtp::ByteWriter w(h.data(), h.size());
  w.U8(0, 0x45);  // version 4, 5 words
  // The field has 16 bits, so a payload may have at most 65535 - 20 - 8 = 65507 bytes.
  w.U16(2, static_cast<std::uint16_t>(kIpv4Bytes + udpLength));
  w.U16(4, id);
  w.U16(6, 0x4000);  // don't fragment
  w.U8(8, 64);       // TTL
  w.U8(9, 17);       // UDP
  w.Copy(12, kLoopback, 4);
  w.Copy(16, kLoopback, 4);
  // Comes last because the sum covers the other fields, and its own field must still be zero while
  // it is computed.
  w.U16(10, InternetChecksum(h));
  return h;
}

Bytes UdpDatagram(const Bytes& payload, std::uint16_t srcPort, std::uint16_t dstPort) {
  const std::size_t length = kUdpBytes + payload.size();
  Bytes udp(kUdpBytes, 0);
  const tevrtp::ByteWriter w(udp.data(), udp.size());
  w.U16(0, srcPort);
  w.U16(2, dstPort);
  w.U16(4, static_cast<std::uint16_t>(length));
  udp.insert(udp.end(), payload.begin(), payload.end());

  // RFC 768: the checksum covers a pseudo-header of addresses, protocol and length.
  Bytes pseudo(12, 0);
  const tevrtp::ByteWriter p(pseudo.data(), pseudo.size());
  p.Copy(0, kLoopback, 4);
  p.Copy(4, kLoopback, 4);
  p.U8(9, 17);
  p.U16(10, static_cast<std::uint16_t>(length));
  pseudo.insert(pseudo.end(), udp.begin(), udp.end());
  std::uint16_t sum = InternetChecksum(pseudo);
  if (sum == 0) sum = 0xFFFF;  // zero would mean "no checksum"
  // The sum was taken over the copy behind the pseudo-header, with this field zero; only the real
  // datagram receives it.
  tevrtp::ByteWriter(udp.data(), udp.size()).U16(6, sum);
  return udp;
}

}  // namespace

std::uint16_t InternetChecksum(const Bytes& bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const std::uint32_t hi = bytes[i];
    // An odd last byte is the high half of a word padded with zero: {1, 2, 3} adds 0x0102 and
    // 0x0300, giving 0x0402 and a result of 0xFBFD.
    const std::uint32_t lo = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    sum += (hi << 8) | lo;
  }
  while (sum >> 16) sum = (sum & 0xFFFFu) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

Bytes MakeUdpPcap(const std::vector<Bytes>& payloads, std::uint16_t srcPort, std::uint16_t dstPort) {
  Bytes out;
  PutLE32(out, 0xA1B2C3D4u);  // microsecond timestamps
  PutLE16(out, 2);
  PutLE16(out, 4);
  PutLE32(out, 0);       // GMT offset
  PutLE32(out, 0);       // accuracy
  PutLE32(out, 65535);   // snap length
  PutLE32(out, 1);       // LINKTYPE_ETHERNET
  std::uint16_t id = 1;
  for (const Bytes& payload : payloads) {
    const Bytes udp = UdpDatagram(payload, srcPort, dstPort);
    const Bytes ip = Ipv4Header(udp.size(), id);
    const std::size_t frameBytes = kEthernetBytes + ip.size() + udp.size();
    // The IPv4 identification doubles as the record's seconds, so the first datagram is at second
    // 1.
    PutLE32(out, id);  // one second apart
    PutLE32(out, 0);
    // Captured and original length are equal, as no frame is cut. An 8-byte payload gives 14 + 20
    // + 16 = 50.
    PutLE32(out, static_cast<std::uint32_t>(frameBytes));
    PutLE32(out, static_cast<std::uint32_t>(frameBytes));
    const Bytes ethernet = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x00};  // IPv4
    out.insert(out.end(), ethernet.begin(), ethernet.end());
    out.insert(out.end(), ip.begin(), ip.end());
    out.insert(out.end(), udp.begin(), udp.end());
    ++id;
  }
  return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  // A short write counts as failure; an empty vector writes nothing and succeeds.
  return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

}  // namespace tevrtp_test
