// The send side's payloads of the SVC session: single NAL unit, FU-A and STAP-A.
#include "svc_session.h"

#include <cstdint>

#include "h264_payload_headers.h"
#include "h265_payload_headers.h"
#include "packet_bytes.h"
#include "payload_format.h"
#include "trace_line.h"

namespace {

using tevrtp::h264::FuAHeader;
using tevrtp::h264::StapAReader;

constexpr int kMaxStapUnitSize = 0xFFFF;
constexpr int kSizeFieldBytes = static_cast<int>(StapAReader::kSizeFieldSize);

int Nri(unsigned char header) { return (header >> 5) & 3; }

// True when a packet of bufferSize bytes with a header of headerSize bytes
// takes a payload of payloadSize bytes; otherwise the error line names the
// operation, the buffer size and the size needed.
bool PayloadFits(const char* operation, CTevRtpPacket& packet, int headerSize, std::int64_t payloadSize) {
  const std::int64_t need = static_cast<std::int64_t>(headerSize) + payloadSize;
  if (headerSize >= 0 && need <= packet.get_buffer_size()) return true;
  TEV_ERROR << operation << " packet buffer is too small, bufferSize = " << packet.get_buffer_size()
            << ", needSize = " << static_cast<long>(need);
  return false;
}

bool LengthValid(const char* operation, int len, int least) {
  if (len >= least) return true;
  TEV_ERROR << operation << " invalid length, len = " << len;
  return false;
}

bool ArgumentsValid(const char* operation, const CTevRtpPacket* packet, const unsigned char* data) {
  if (packet != nullptr && data != nullptr) return true;
  TEV_ERROR << operation << " invalid parameter: packet = " << packet << ", data = " << static_cast<const void*>(data);
  return false;
}

}  // namespace

int CMMRTPSession4SVC::setPacketPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet) {
  if (count == 0) return setAUPayload(index, len, data, packet);
  if (count == 1) return setSinglePayload(len, data, packet);
  if (count > 1) return setFUPayload(index, count, len, data, packet);
  TEV_WARNING << "CMMRTPSession4SVC::setPacketPayload payload count is samller zero, count = " << count;
  return -1;
}

int CMMRTPSession4SVC::checkPacketPayload(int index, int count, int len, const unsigned char* data,
                                          CTevRtpPacket* packet, int headerSize, std::int64_t* payloadSize) {
  if (count == 0) return checkAUPayload(index, len, data, packet, headerSize, payloadSize);
  if (count == 1) return checkSinglePayload(len, data, packet, headerSize, payloadSize);
  if (count > 1) return checkFUPayload(index, len, data, packet, headerSize, payloadSize);
  TEV_WARNING << "CMMRTPSession4SVC::setPacketPayload payload count is samller zero, count = " << count;
  return -1;
}

// A single NAL unit packet: the unit itself, its header first. The unit's
// header (one byte, H.265 two) is read, so a shorter unit is refused.
int CMMRTPSession4SVC::checkSinglePayload(int len, const unsigned char* data, CTevRtpPacket* packet, int headerSize,
                                          std::int64_t* payloadSize) {
  static const char kOperation[] = "CMMRTPSession4SVC::setSinglePayload";
  if (!ArgumentsValid(kOperation, packet, data)) return -1;
  const int least = static_cast<int>(tevrtp::NalHeaderBytes(config().codec));
  if (!LengthValid(kOperation, len, least) || !PayloadFits(kOperation, *packet, headerSize, len)) return -1;
  *payloadSize = len;
  return 0;
}

int CMMRTPSession4SVC::setSinglePayload(int len, unsigned char* data, CTevRtpPacket* packet) {
  std::int64_t size = 0;
  if (packet == nullptr || checkSinglePayload(len, data, packet, packet->get_header_size(), &size) != 0) {
    ArgumentsValid("CMMRTPSession4SVC::setSinglePayload", packet, data);
    return -1;
  }
  NalHeader = data[0];
  if (config().codec == tevrtp::Codec::kH265) NalHeader2 = data[1];
  tevrtp::PayloadArea(*packet).Copy(0, data, static_cast<std::size_t>(len));
  packet->set_payload_size(len);
  return 0;
}

// One FU-A fragment (h264_payload_headers.h; H.265: one FU,
// h265_payload_headers.h). The first fragment begins with the unit's own
// header, which travels in the FU bytes instead of the payload.
int CMMRTPSession4SVC::checkFUPayload(int index, int len, const unsigned char* data, CTevRtpPacket* packet,
                                      int headerSize, std::int64_t* payloadSize) {
  static const char kOperation[] = "CMMRTPSession4SVC::setFUPayload";
  if (!ArgumentsValid(kOperation, packet, data)) return -1;
  const bool first = index == 1;
  const int header = static_cast<int>(tevrtp::NalHeaderBytes(config().codec));
  if (!LengthValid(kOperation, len, first ? header : 0)) return -1;
  const std::int64_t size = static_cast<std::int64_t>(first ? len - header : len) +
                            static_cast<std::int64_t>(tevrtp::FuBytes(config().codec));
  if (!PayloadFits(kOperation, *packet, headerSize, size)) return -1;
  *payloadSize = size;
  return 0;
}

int CMMRTPSession4SVC::setFUPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet) {
  std::int64_t size = 0;
  if (packet == nullptr || checkFUPayload(index, len, data, packet, packet->get_header_size(), &size) != 0) {
    ArgumentsValid("CMMRTPSession4SVC::setFUPayload", packet, data);
    return -1;
  }
  const bool first = index == 1;
  const bool h265 = config().codec == tevrtp::Codec::kH265;
  const int header = static_cast<int>(tevrtp::NalHeaderBytes(config().codec));
  const int fragmentLen = first ? len - header : len;
  if (first) {
    NalHeader = data[0];
    if (h265) NalHeader2 = data[1];
    data += header;
  }
  const tevrtp::ByteWriter out = tevrtp::PayloadArea(*packet);
  const std::size_t fuBytes = tevrtp::FuBytes(config().codec);
  if (h265) {
    tevrtp::h265::FuHeader::Write(out, tevrtp::h265::NalHeader{NalHeader, NalHeader2}, first, index == count);
  } else {
    FuAHeader::Write(out, NalHeader, first, index == count);
  }
  out.Copy(fuBytes, data, static_cast<std::size_t>(fragmentLen));
  packet->set_payload_size(fragmentLen + static_cast<int>(fuBytes));
  return 0;
}

// A STAP-A packet (h264_payload_headers.h), built unit by unit. Its header
// byte carries the F and NRI of the first unit with the highest NRI (the
// aggregate is as important as its most important unit), rewritten with
// every unit so the last write holds. An H.265 aggregation packet takes a
// two-byte payload header folded from its units' (h265_payload_headers.h)
// and the same size fields.
int CMMRTPSession4SVC::checkAUPayload(int index, int len, const unsigned char* data, CTevRtpPacket* packet,
                                      int headerSize, std::int64_t* payloadSize) {
  static const char kOperation[] = "CMMRTPSession4SVC::setAUPayload";
  if (!ArgumentsValid(kOperation, packet, data)) return -1;
  const int header = static_cast<int>(tevrtp::NalHeaderBytes(config().codec));
  if (!LengthValid(kOperation, len, header)) return -1;
  if (len > kMaxStapUnitSize) {
    // The 16-bit size field cannot describe it; a cut size would corrupt
    // every unit behind it at the receiver.
    TEV_ERROR << kOperation << " unit is too long for a STAP-A size field, len = " << len;
    return -1;
  }
  const std::int64_t offset = *payloadSize + (index == 1 ? header : 0);
  const std::int64_t size = offset + kSizeFieldBytes + len;
  if (offset < 0 || !PayloadFits(kOperation, *packet, headerSize, size)) return -1;
  *payloadSize = size;
  return 0;
}

int CMMRTPSession4SVC::setAUPayload(int index, int len, unsigned char* data, CTevRtpPacket* packet) {
  std::int64_t size = packet == nullptr ? 0 : packet->get_payload_size();
  if (packet == nullptr || checkAUPayload(index, len, data, packet, packet->get_header_size(), &size) != 0) {
    ArgumentsValid("CMMRTPSession4SVC::setAUPayload", packet, data);
    return -1;
  }
  const bool first = index == 1;
  const std::size_t at = static_cast<std::size_t>(size) - kSizeFieldBytes - static_cast<std::size_t>(len);
  const unsigned char h = data[0];
  const tevrtp::ByteWriter out = tevrtp::PayloadArea(*packet);
  if (config().codec == tevrtp::Codec::kH265) {
    const tevrtp::h265::NalHeader folded = tevrtp::h265::FoldAggregationHeader(
        first, tevrtp::h265::NalHeader{NalHeader, NalHeader2}, tevrtp::h265::NalHeader{h, data[1]});
    NalHeader = folded.b0;
    NalHeader2 = folded.b1;
    out.U8(1, NalHeader2);
  } else if (first || Nri(h) > Nri(NalHeader)) {
    NalHeader = tevrtp::h264::WrapperHeader(h, tevrtp::h264::kNalTypeStapA);
  }
  out.U8(0, NalHeader);
  tevrtp::WriteCursor units(out.Sub(at, out.size() - at));
  StapAReader::Append(units, data, static_cast<std::size_t>(len));
  packet->set_payload_size(static_cast<int>(size));
  return 0;
}
