#include "mmrtp_session_svc.h"

#include <cstdint>

#include "payload_area.h"
#include "trace_line.h"

namespace {

constexpr unsigned char kForbiddenAndNriMask = 0xE0;
constexpr unsigned char kNalTypeMask = 0x1F;
constexpr unsigned char kFuStartBit = 0x80;
constexpr unsigned char kFuEndBit = 0x40;
constexpr int kMaxStapUnitSize = 0xFFFF;

int Nri(unsigned char header) { return (header >> 5) & 3; }

// True when the packet takes a payload of payloadSize bytes; otherwise the
// error line names the operation, the buffer size and the size needed.
bool PayloadFits(const char* operation, CTevRtpPacket& packet, std::int64_t payloadSize) {
  if (payloadSize <= tevrtp::PayloadRoom(packet)) return true;
  TEV_ERROR << operation << " packet buffer is too small, bufferSize = " << packet.get_buffer_size()
            << ", needSize = " << static_cast<long>(packet.get_header_size() + payloadSize);
  return false;
}

bool LengthValid(const char* operation, int len, int least) {
  if (len >= least) return true;
  TEV_ERROR << operation << " invalid length, len = " << len;
  return false;
}

}  // namespace

CMMRTPSession4SVC::CMMRTPSession4SVC(ITevRTPSessionSink* sink, unsigned int sourceId)
    : CMMRTPSessionBase(sink, sourceId), NalHeader(0) {}

CMMRTPSession4SVC::~CMMRTPSession4SVC() = default;

int CMMRTPSession4SVC::setPacketPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet) {
  if (count == 0) return setAUPayload(index, len, data, packet);
  if (count == 1) return setSinglePayload(len, data, packet);
  if (count > 1) return setFUPayload(index, count, len, data, packet);
  TEV_WARNING << "CMMRTPSession4SVC::setPacketPayload payload count is samller zero, count = " << count;
  return -1;
}

/*
 * Single NAL unit packet (RFC 6184 section 5.6):
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |F|NRI|  Type   |                                               |
 * +-+-+-+-+-+-+-+-+                                               |
 * |               Bytes 2..n of a single NAL unit                 |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 */
int CMMRTPSession4SVC::setSinglePayload(int len, unsigned char* data, CTevRtpPacket* packet) {
  static const char kOperation[] = "CMMRTPSession4SVC::setSinglePayload";
  if (packet == nullptr || data == nullptr) {
    TEV_ERROR << "CMMRTPSession4SVC::setSinglePayload invalid parameter: packet = " << packet << ", data = " << data;
    return -1;
  }
  // The unit's header byte is read, so an empty unit is refused.
  if (!LengthValid(kOperation, len, 1) || !PayloadFits(kOperation, *packet, len)) return -1;
  NalHeader = data[0];
  tevrtp::PayloadWriter(*packet).Copy(0, data, static_cast<std::size_t>(len));
  packet->set_payload_size(len);
  return 0;
}

/*
 * FU-A fragmentation unit (RFC 6184 section 5.8):
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * | FU indicator  |   FU header   |                               |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+                               |
 * |                         FU payload                            |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * FU indicator: F, NRI of the unit, type 28. FU header:
 * |S|E|R|  Type   |  S on the first fragment, E on the last.
 * The first fragment begins with the unit's own header byte, which travels
 * in the two FU bytes instead of the payload.
 */
int CMMRTPSession4SVC::setFUPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet) {
  static const char kOperation[] = "CMMRTPSession4SVC::setFUPayload";
  if (packet == nullptr || data == nullptr) {
    TEV_ERROR << "CMMRTPSession4SVC::setFUPayload invalid parameter: packet = " << packet << ", data = " << data;
    return -1;
  }
  const bool first = index == 1;
  if (!LengthValid(kOperation, len, first ? 1 : 0)) return -1;
  const int fragmentLen = first ? len - 1 : len;
  if (!PayloadFits(kOperation, *packet, static_cast<std::int64_t>(fragmentLen) + 2)) return -1;
  if (first) {
    NalHeader = data[0];
    data += 1;
  }
  unsigned char fuHeader = NalHeader & kNalTypeMask;
  if (first) fuHeader |= kFuStartBit;
  if (index == count) fuHeader |= kFuEndBit;
  const tevrtp::ByteWriter out = tevrtp::PayloadWriter(*packet);
  out.U8(0, static_cast<std::uint8_t>((NalHeader & kForbiddenAndNriMask) | kNalTypeFuA));
  out.U8(1, fuHeader);
  out.Copy(2, data, static_cast<std::size_t>(fragmentLen));
  packet->set_payload_size(fragmentLen + 2);
  return 0;
}

/*
 * STAP-A aggregation packet (RFC 6184 section 5.7.1), built unit by unit:
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |STAP-A NAL HDR |         NALU 1 Size           | NALU 1 HDR    |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |                         NALU 1 Data                           |
 * :                                                               :
 * +               +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |               | NALU 2 Size                   | NALU 2 HDR    |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * The STAP-A header carries the F and NRI of the first unit with the
 * highest NRI (section 5.3: the aggregate is as important as its most
 * important unit), rewritten with every unit so the last write holds.
 */
int CMMRTPSession4SVC::setAUPayload(int index, int len, unsigned char* data, CTevRtpPacket* packet) {
  static const char kOperation[] = "CMMRTPSession4SVC::setAUPayload";
  if (packet == nullptr || data == nullptr) {
    TEV_ERROR << "CMMRTPSession4SVC::setAUPayload invalid parameter: packet = " << packet << ", data = " << data;
    return -1;
  }
  if (!LengthValid(kOperation, len, 1)) return -1;
  if (len > kMaxStapUnitSize) {
    // The 16-bit size field cannot describe it; a cut size would corrupt
    // every unit behind it at the receiver.
    TEV_ERROR << kOperation << " unit is too long for a STAP-A size field, len = " << len;
    return -1;
  }
  const bool first = index == 1;
  const std::int64_t offset = static_cast<std::int64_t>(packet->get_payload_size()) + (first ? 1 : 0);
  if (offset < 0 || !PayloadFits(kOperation, *packet, offset + 2 + len)) return -1;
  const unsigned char h = data[0];
  if (first || Nri(h) > Nri(NalHeader)) {
    NalHeader = static_cast<unsigned char>((h & kForbiddenAndNriMask) | kNalTypeStapA);
  }
  const tevrtp::ByteWriter out = tevrtp::PayloadWriter(*packet);
  const std::size_t at = static_cast<std::size_t>(offset);
  out.U8(0, NalHeader);
  out.U16(at, static_cast<std::uint16_t>(len));
  out.Copy(at + 2, data, static_cast<std::size_t>(len));
  packet->set_payload_size(static_cast<int>(offset + 2 + len));
  return 0;
}
