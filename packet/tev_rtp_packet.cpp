#include "tev_rtp_packet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "packet_bytes.h"
#include "trace_line.h"

namespace {

// Null, with an error line, when there is no memory: a packet never throws
// into its host, and every member bounds itself by the recorded size, which
// the callers set to 0 then.
unsigned char* NewBlock(int size, bool zeroed) {
  const std::size_t n = static_cast<std::size_t>(size);
  unsigned char* block = zeroed ? new (std::nothrow) unsigned char[n]() : new (std::nothrow) unsigned char[n];
  if (block == nullptr) {
    TEV_ERROR << "CTevRtpPacket out of memory, size = " << size;
  }
  return block;
}

unsigned char* NewZeroedBlock(int size) { return NewBlock(size, true); }

// True when [data, data + len) starts inside [block, block + size) but runs
// past its end: copying it would read beyond the packet's own buffer.
bool RunsOutOfBlock(const unsigned char* data, int len, const unsigned char* block, int size) {
  std::less_equal<const unsigned char*> le;
  std::less<const unsigned char*> lt;
  if (block == nullptr || !le(block, data) || !lt(data, block + size)) return false;
  const std::size_t offset = static_cast<std::size_t>(data - block);
  return !tevrtp::InBounds(static_cast<std::size_t>(size), offset, static_cast<std::size_t>(len));
}

}  // namespace

CTevRtpPacket::CTevRtpPacket(int size)
    : m_buffer(nullptr),
      m_payload_size(0),
      m_packet_size(0),
      m_buffer_size(std::max(size, 0)),
      m_packet_type(packet_type_partial) {
  m_buffer = NewZeroedBlock(m_buffer_size);
  if (m_buffer == nullptr) m_buffer_size = 0;
  set_version(2);
}

CTevRtpPacket::CTevRtpPacket(unsigned char* data, int len)
    : m_buffer(nullptr),
      m_payload_size(0),
      m_packet_size(0),
      m_buffer_size(std::max(len, tevrtp::kDefaultPacketBufferSize)),
      m_packet_type(packet_type_partial) {
  m_buffer = NewZeroedBlock(m_buffer_size);
  if (m_buffer == nullptr) m_buffer_size = 0;
  from_buffer(data, len);
}

CTevRtpPacket::CTevRtpPacket(CTevRtpPacket& other)
    : m_buffer(nullptr),
      m_payload_size(0),
      m_packet_size(0),
      m_buffer_size(std::max(other.m_packet_size, tevrtp::kDefaultPacketBufferSize)),
      m_packet_type(other.m_packet_type) {
  m_buffer = NewZeroedBlock(m_buffer_size);
  if (m_buffer == nullptr) m_buffer_size = 0;
  from_buffer(other.m_buffer, std::min(other.m_packet_size, other.m_buffer_size));
}

CTevRtpPacket::~CTevRtpPacket() { delete[] m_buffer; }

CTevRtpPacket& CTevRtpPacket::operator=(const CTevRtpPacket& other) {
  if (this == &other) return *this;
  if (m_buffer_size < other.m_buffer_size) {
    unsigned char* block = NewZeroedBlock(other.m_buffer_size);
    if (block == nullptr) return *this;
    delete[] m_buffer;
    m_buffer = block;
  }
  // A block kept from before may be larger than the size recorded below;
  // the recorded size is what every bound uses, so it stays safe.
  if (other.m_buffer_size > 0) std::memcpy(m_buffer, other.m_buffer, static_cast<std::size_t>(other.m_buffer_size));
  m_payload_size = other.m_payload_size;
  m_packet_size = other.m_packet_size;
  m_buffer_size = other.m_buffer_size;
  m_packet_type = other.m_packet_type;
  return *this;
}

void CTevRtpPacket::from_buffer(unsigned char* data, int len) {
  if (len < 0 || (data == nullptr && len > 0)) return;
  if (RunsOutOfBlock(data, len, m_buffer, m_buffer_size)) return;
  if (len > m_buffer_size) {
    // The bytes may come from the block being replaced: take them first.
    unsigned char* block = NewBlock(len, false);
    if (block == nullptr) return;
    std::memcpy(block, data, static_cast<std::size_t>(len));
    delete[] m_buffer;
    m_buffer = block;
    m_buffer_size = len;
  } else if (len > 0) {
    std::memmove(m_buffer, data, static_cast<std::size_t>(len));
  }
  m_packet_size = len;
  m_payload_size = len - get_header_size();
}

void CTevRtpPacket::reset() {
  if (m_buffer != nullptr && m_buffer_size > 0) std::memset(m_buffer, 0, static_cast<std::size_t>(m_buffer_size));
  m_payload_size = 0;
  m_packet_size = 0;
  m_packet_type = packet_type_partial;
  set_version(2);
}

unsigned char* CTevRtpPacket::get_buffer() const { return m_buffer; }
CTevRtpPacket::operator char*() const { return reinterpret_cast<char*>(m_buffer); }
CTevRtpPacket::operator const char*() const { return reinterpret_cast<const char*>(m_buffer); }
int CTevRtpPacket::get_buffer_size() { return m_buffer_size; }
int CTevRtpPacket::get_packet_size() const { return m_packet_size; }
int CTevRtpPacket::get_payload_size() const { return m_payload_size; }

void CTevRtpPacket::set_payload_size(int n) {
  const int header = get_header_size();
  if (n < 0 || header < 0) return;
  if (!tevrtp::InBounds(static_cast<std::size_t>(m_buffer_size), static_cast<std::size_t>(header),
                        static_cast<std::size_t>(n)))
    return;
  m_payload_size = n;
  m_packet_size = header + n;
}

unsigned char* CTevRtpPacket::get_payload_ptr() const { return m_buffer + get_header_size(); }

enum _packet_type_t CTevRtpPacket::get_packet_type() const { return m_packet_type; }
void CTevRtpPacket::set_packet_type(enum _packet_type_t type) { m_packet_type = type; }
