// The send side's packetizers: single NAL unit, STAP-A and FU-A packets of one unit or access unit.
#include "session_base.h"

#include <cstdint>

#include "boundary_guard.h"
#include "packet_bytes.h"
#include "rtp_fixed_header.h"
#include "trace_line.h"

namespace {

// The fragment length of a unit of nal_len bytes over packet_count packets
// (the ceiling of the quotient), or -1 when the count cannot carry the unit
// in that many fragments without a negative remainder. 64-bit, so that
// nal_len + packet_count cannot overflow.
std::int64_t FuaFragmentLength(int nal_len, int packet_count) {
  if (packet_count < 1) return -1;
  const std::int64_t fragment = (static_cast<std::int64_t>(nal_len) + packet_count - 1) / packet_count;
  if (fragment * (packet_count - 1) > nal_len) return -1;
  return fragment;
}

}  // namespace

// A single NAL unit packet, the only payload the base session builds: the
// unit itself, its header byte first (h264_payload_headers.h).
int CMMRTPSessionBase::checkPacketPayload(int index, int count, int len, const unsigned char* data,
                                          CTevRtpPacket* packet, int headerSize, std::int64_t* payloadSize) {
  if (packet == nullptr || data == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::setPacketPayload invalid parameter"
              << ", packet = " << packet << ", data = " << static_cast<const void*>(data);
    return -1;
  }
  if (index != 1 || count != 1) {
    TEV_WARNING << "CMMRTPSessionBase::setPacketPayload support only single packet.";
    return -1;
  }
  if (len < 0) {
    TEV_ERROR << "CMMRTPSessionBase::setPacketPayload invalid length, len = " << len;
    return -1;
  }
  const std::int64_t need = static_cast<std::int64_t>(headerSize) + len;
  if (headerSize < 0 || need > packet->get_buffer_size()) {
    TEV_ERROR << "CMMRTPSessionBase::setPacketPayload packet buffer is too small, bufferSize = "
              << packet->get_buffer_size() << ", needSize = " << static_cast<long>(need);
    return -1;
  }
  *payloadSize = len;
  return 0;
}

int CMMRTPSessionBase::setPacketPayload(int index, int count, int len, unsigned char* data, CTevRtpPacket* packet) {
  std::int64_t size = 0;
  const int header = packet == nullptr ? 0 : packet->get_header_size();
  if (checkPacketPayload(index, count, len, data, packet, header, &size) != 0) return -1;
  tevrtp::PayloadArea(*packet).Copy(0, data, static_cast<std::size_t>(len));
  packet->set_payload_size(len);
  return 0;
}

namespace {

// Every packet a packetizer builds gets a fresh fixed header, whatever its
// bytes held before.
constexpr int kStampedHeader = static_cast<int>(tevrtp::rtp::kFixedHeaderSize);

}  // namespace

int CMMRTPSessionBase::checkSingle(int nal_len, unsigned char* nal_buf, CTevRtpPacket* packet) {
  if (!headerFits(packet)) return -1;
  std::int64_t size = 0;
  return checkPacketPayload(1, 1, nal_len, nal_buf, packet, kStampedHeader, &size);
}

int CMMRTPSessionBase::checkStapa(int nal_count, int* nal_len, unsigned char** nal_buf, CTevRtpPacket* packet) {
  if (!headerFits(packet)) return -1;
  std::int64_t size = 0;
  for (int i = 0; i < nal_count; ++i) {
    const int ret = checkPacketPayload(i + 1, 0, nal_len[i], nal_buf[i], packet, kStampedHeader, &size);
    if (ret != 0) {
      TEV_WARNING << "CMMRTPSessionBase::CreateStapaPacket ret = " << ret << ", nal_index = " << i + 1;
      return ret;
    }
  }
  return 0;
}

int CMMRTPSessionBase::checkFua(int nal_len, unsigned char* nal_buf, int packet_count, std::int64_t fragment,
                                CTevRtpPacket* packets) {
  std::int64_t offset = 0;
  for (int i = 0; i < packet_count; ++i) {
    CTevRtpPacket* packet = &packets[i];
    if (!headerFits(packet)) return -1;
    const std::int64_t rest = nal_len - offset;
    const int len = static_cast<int>(fragment < rest ? fragment : rest);
    std::int64_t size = 0;
    const int ret = checkPacketPayload(i + 1, packet_count, len, nal_buf + offset, packet, kStampedHeader, &size);
    if (ret != 0) {
      TEV_WARNING << "CMMRTPSessionBase::CreateFuaPackets ret = " << ret << ", packet_index = " << i + 1;
      return ret;
    }
    offset += len;
  }
  return 0;
}

// One NAL unit in one packet (RFC 6184 section 5.6); marker 1.
int CMMRTPSessionBase::CreateSinglePacket(unsigned int timestamp, int nal_len, unsigned char* nal_buf,
                                          CTevRtpPacket* pRtpPacket) {
  return tevrtp::GuardedCall("CMMRTPSessionBase::CreateSinglePacket", -1, [&] {
    if (pRtpPacket == nullptr || nal_buf == nullptr) {
      TEV_ERROR << "CMMRTPSessionBase::CreateSinglePacket invalid parameter: nal_buf = " << nal_buf
                << ", pRtpPacket = " << pRtpPacket;
      return -1;
    }
    if (nal_len < 0) {
      TEV_ERROR << "CMMRTPSessionBase::CreateSinglePacket invalid parameter: nal_len = " << nal_len;
      return -1;
    }
    if (checkSingle(nal_len, nal_buf, pRtpPacket) != 0) return -1;
    setPacketHeader(timestamp, pRtpPacket);
    return setPacketPayload(1, 1, nal_len, nal_buf, pRtpPacket);
  });
}

// Several NAL units of one timestamp in one STAP-A packet (RFC 6184
// section 5.7.1), written unit by unit by setPacketPayload with count 0;
// one sequence number, marker 1.
int CMMRTPSessionBase::CreateStapaPacket(unsigned int timestamp, int nal_count, int* nal_len, unsigned char** nal_buf,
                                         CTevRtpPacket* pRtpPacket) {
  return tevrtp::GuardedCall("CMMRTPSessionBase::CreateStapaPacket", -1, [&] {
    if (pRtpPacket == nullptr || nal_buf == nullptr || nal_len == nullptr) {
      TEV_ERROR << "CMMRTPSessionBase::CreateStapaPacket invalid parameter: nal_buf = " << nal_buf
                << ", nal_len = " << nal_len << ", pRtpPacket = " << pRtpPacket;
      return -1;
    }
    const int checked = checkStapa(nal_count, nal_len, nal_buf, pRtpPacket);
    if (checked != 0) return checked;
    int ret = setPacketHeader(timestamp, pRtpPacket);
    for (int i = 0; i < nal_count; ++i) {
      ret = setPacketPayload(i + 1, 0, nal_len[i], nal_buf[i], pRtpPacket);
      if (ret != 0) {
        TEV_WARNING << "CMMRTPSessionBase::CreateStapaPacket ret = " << ret << ", nal_index = " << i + 1;
        return ret;
      }
    }
    return ret;
  });
}

// One NAL unit over packet_count FU-A packets (RFC 6184 section 5.8) with
// consecutive sequence numbers; only the last carries the marker (section
// 5.1: the marker ends the access unit's last packet). The cuts include the
// unit's header byte, which the first fragment's FU bytes carry instead.
int CMMRTPSessionBase::CreateFuaPackets(unsigned int timestamp, int nal_len, unsigned char* nal_buf, int packet_count,
                                        CTevRtpPacket* pRtpPacket) {
  return tevrtp::GuardedCall("CMMRTPSessionBase::CreateFuaPackets", -1, [&] {
    if (pRtpPacket == nullptr || nal_buf == nullptr) {
      TEV_ERROR << "CMMRTPSessionBase::CreateFuaPackets invalid parameter: nal_buf = " << nal_buf
                << ", pRtpPacket = " << pRtpPacket;
      return -1;
    }
    // A negative count builds nothing and is no error: 0, no packet touched.
    if (packet_count < 0) return 0;
    // No count can carry an empty unit (the FU bytes need its header byte);
    // a zero count would divide by zero, and too large a count would leave
    // the last fragments with negative lengths.
    const std::int64_t fragment = nal_len < 1 ? -1 : FuaFragmentLength(nal_len, packet_count);
    if (fragment < 0) {
      TEV_ERROR << "CMMRTPSessionBase::CreateFuaPackets invalid parameter: nal_len = " << nal_len
                << ", packet_count = " << packet_count;
      return -1;
    }
    const int checked = checkFua(nal_len, nal_buf, packet_count, fragment, pRtpPacket);
    if (checked != 0) return checked;
    int ret = 0;
    std::int64_t offset = 0;
    for (int i = 0; i < packet_count; ++i) {
      CTevRtpPacket* packet = &pRtpPacket[i];
      setPacketHeader(timestamp, packet);
      const std::int64_t rest = nal_len - offset;
      const int len = static_cast<int>(fragment < rest ? fragment : rest);
      ret = setPacketPayload(i + 1, packet_count, len, nal_buf + offset, packet);
      if (ret != 0) {
        TEV_WARNING << "CMMRTPSessionBase::CreateFuaPackets ret = " << ret << ", packet_index = " << i + 1;
        return ret;
      }
      packet->set_marker_flag(i + 1 == packet_count);
      offset += len;
    }
    return ret;
  });
}
