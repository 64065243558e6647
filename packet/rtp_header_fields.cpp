// The fixed header and CSRC list accessors of CTevRtpPacket, over the
// header view (rtp_fixed_header.h).
#include "tev_rtp_packet.h"

#include "packet_bytes.h"

using tevrtp::HeaderOf;
using tevrtp::rtp::FixedHeader;

namespace {

constexpr int kMaxCsrcIndex = tevrtp::rtp::kMaxCsrcCount - 1;

// The raw-pointer statics trust the caller for a whole header; the view
// spans the most a header can put in front of its extension data.
FixedHeader RawHeader(const unsigned char* p) {
  return FixedHeader(tevrtp::ByteReader(p, tevrtp::rtp::kMaxHeaderPrefix));
}
FixedHeader RawHeader(unsigned char* p) {
  return FixedHeader(tevrtp::ByteWriter(p, tevrtp::rtp::kMaxHeaderPrefix));
}

}  // namespace

unsigned int CTevRtpPacket::get_version() const { return HeaderOf(*this).version(); }
void CTevRtpPacket::set_version(unsigned int v) { HeaderOf(*this).set_version(v); }
bool CTevRtpPacket::get_pad_flag() const { return HeaderOf(*this).padding(); }
void CTevRtpPacket::set_pad_flag(bool on) { HeaderOf(*this).set_padding(on); }
bool CTevRtpPacket::get_extension_flag() const { return HeaderOf(*this).extension(); }
void CTevRtpPacket::set_extension_flag(bool on) { HeaderOf(*this).set_extension(on); }
int CTevRtpPacket::get_contrib_src_count() const { return HeaderOf(*this).csrc_count(); }
void CTevRtpPacket::set_contrib_src_count(int n) { HeaderOf(*this).set_csrc_count(n); }
bool CTevRtpPacket::get_marker_flag() const { return HeaderOf(*this).marker(); }
void CTevRtpPacket::set_marker_flag(bool on) { HeaderOf(*this).set_marker(on); }
unsigned int CTevRtpPacket::get_payload_type() const { return HeaderOf(*this).payload_type(); }
void CTevRtpPacket::set_payload_type(unsigned int pt) { HeaderOf(*this).set_payload_type(pt); }

unsigned short CTevRtpPacket::get_sequence_number() const { return HeaderOf(*this).sequence_number(); }
void CTevRtpPacket::set_sequence_number(unsigned short seq) { HeaderOf(*this).set_sequence_number(seq); }
unsigned int CTevRtpPacket::get_timestamp() const { return HeaderOf(*this).timestamp(); }
void CTevRtpPacket::set_timestamp(unsigned int ts) { HeaderOf(*this).set_timestamp(ts); }
unsigned int CTevRtpPacket::get_sync_source() const { return HeaderOf(*this).ssrc(); }
void CTevRtpPacket::set_sync_source(unsigned int ssrc) { HeaderOf(*this).set_ssrc(ssrc); }

unsigned int CTevRtpPacket::get_contrib_source(int i) const { return HeaderOf(*this).csrc(i); }

// Growing the CSRC list moves whatever follows it (extension, payload) to
// behind the new last entry; the words in between are left as they were.
void CTevRtpPacket::set_contrib_source(int i, unsigned int csrc) {
  if (i < 0 || i > kMaxCsrcIndex) return;
  tevrtp::ByteWriter w = tevrtp::PacketWriter(*this);
  const int count = get_contrib_src_count();
  if (i >= count) {
    const int header = get_header_size();
    if (m_payload_size < 0) return;
    const std::size_t old_end = FixedHeader::CsrcOffset(count);
    // An extension length that wraps the header size to the CSRC list's end
    // leaves the extension's own 4 bytes out of the tail, so the grown
    // header would be measured past what was moved: refused.
    if (get_extension_flag() && static_cast<std::size_t>(header) < old_end + tevrtp::rtp::kExtensionHeaderSize)
      return;
    const std::size_t new_end = FixedHeader::CsrcOffset(i + 1);
    const std::size_t tail = static_cast<std::size_t>(header) - old_end + static_cast<std::size_t>(m_payload_size);
    if (!w.Has(old_end, tail) || !w.Has(new_end, tail)) return;
    w.Move(new_end, old_end, tail);
    set_contrib_src_count(i + 1);
    m_packet_size = get_header_size() + m_payload_size;
  }
  HeaderOf(*this).set_csrc(i, csrc);
}

int CTevRtpPacket::get_header_size() const { return HeaderOf(*this).header_size(); }

int CTevRtpPacket::get_header_size(unsigned char* p) {
  if (p == nullptr) return 0;
  return RawHeader(static_cast<const unsigned char*>(p)).header_size();
}

unsigned char* CTevRtpPacket::get_payload_ptr(unsigned char* p) {
  if (p == nullptr) return nullptr;
  return p + get_header_size(p);
}

unsigned char* CTevRtpPacket::get_extension(unsigned short, unsigned char* p) {
  if (p == nullptr) return nullptr;
  const FixedHeader h = RawHeader(static_cast<const unsigned char*>(p));
  if (!h.extension()) return nullptr;
  return p + h.csrc_end() + tevrtp::rtp::kExtensionHeaderSize;
}

unsigned short CTevRtpPacket::get_sequence_number(unsigned char* p) { return RawHeader(p).sequence_number(); }
void CTevRtpPacket::set_sequence_number(unsigned char* p, unsigned short seq) {
  RawHeader(p).set_sequence_number(seq);
}
unsigned int CTevRtpPacket::get_timestamp(unsigned char* p) { return RawHeader(p).timestamp(); }
void CTevRtpPacket::set_timestamp(unsigned char* p, unsigned int ts) { RawHeader(p).set_timestamp(ts); }
unsigned char CTevRtpPacket::get_payload_type(unsigned char* p) { return RawHeader(p).payload_type(); }
unsigned int CTevRtpPacket::get_ssrc(unsigned char* p) { return RawHeader(p).ssrc(); }
