// RTP header extension (RFC 3550 section 5.3.1) and its elements, in the
// one-byte-header form (RFC 5285 section 4.2, RFC 8285 section 4.2):
//
//  0                   1                   2                   3
//  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |       0xBE    |    0xDE       |           length              |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |  ID   | L=0   |     data      |  ID   |  L=1  |   data...
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// and in the two-byte-header form (RFC 8285 section 4.3):
//
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |       0x100       |appbits|           length              |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |      ID       |     L=0       |      ID       |     L=1       |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |     data      |    ...
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// Zero bytes between elements are padding in both. An element is handled
// whole, header included: L + 2 bytes either way (2 to 17 one-byte, 2 to
// 257 two-byte).
#include "tev_rtp_packet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "boundary_guard.h"
#include "packet_bytes.h"

namespace {

constexpr std::uint16_t kOneByteProfile = 0xBEDE;
constexpr std::uint16_t kTwoByteProfile = 0x1000;
// The rebuilt element list of an existing extension is bounded like the
// working buffer it was designed around.
constexpr std::size_t kMaxRebuiltList = 1248;
// 4 + 4 * words must stay below 65536, the width of the header size rule.
constexpr std::size_t kMaxExtensionData = 65532;
constexpr int kMaxSetExtensionLen = 65528;

// A zeroed working buffer for a new element list, bounded by its capacity.
// (A plain array rather than std::vector: the library's exports must not
// carry out-of-line standard template code.)
class WorkList {
 public:
  explicit WorkList(std::size_t capacity)
      : bytes_(std::make_unique<std::uint8_t[]>(capacity)), capacity_(capacity) {}
  bool Append(const std::uint8_t* p, std::size_t n) {
    if (!tevrtp::InBounds(capacity_, size_, n)) return false;
    if (n != 0) std::memcpy(bytes_.get() + size_, p, n);
    size_ += n;
    return true;
  }
  // Zero bytes up to a multiple of 4; the capacity keeps room for them.
  void PadToWords() { size_ = std::min(capacity_, (size_ + 3) / 4 * 4); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

std::size_t CsrcEnd(const CTevRtpPacket& p) { return tevrtp::HeaderOf(p).csrc_end(); }

// The two element forms differ in their header: one byte (ID in bits 7-4,
// L in bits 3-0, L + 1 data bytes) or two bytes (an ID byte, then a length
// byte counting the data bytes, 0 to 255). A zero first byte is padding in
// both. Elements are handled whole, header included.
enum class Form { kOneByte, kTwoByte };

std::size_t HeaderBytes(Form form) { return form == Form::kOneByte ? 1 : 2; }
std::size_t MaxElementSize(Form form) { return form == Form::kOneByte ? 17 : 257; }

// 0xBEDE, or 0x1000 to 0x100F (the low 4 bits are the application's own,
// RFC 8285 section 4.3).
bool IsProfileOf(Form form, std::uint16_t profile) {
  return form == Form::kOneByte ? profile == kOneByteProfile : (profile & 0xFFF0) == kTwoByteProfile;
}

// The ID and whole size of the element whose first byte is at i (not a
// padding byte); false when the header itself runs past the data.
bool ElementAt(Form form, const tevrtp::ByteReader& data, std::size_t i, unsigned* id, std::size_t* size) {
  const std::uint8_t b = data.data()[i];
  if (form == Form::kOneByte) {
    *id = b >> 4;
    *size = static_cast<std::size_t>(b & 0x0F) + 2;
    return true;
  }
  std::uint8_t len = 0;
  if (!data.U8(i + 1, &len)) return false;
  *id = b;
  *size = static_cast<std::size_t>(len) + 2;
  return true;
}

// Calls visit(offset, size, id) for each element of data in order, skipping
// padding bytes, until visit returns false. False when an element runs past
// the end of the data: such a list is malformed, whoever walks it.
template <class Visit>
bool WalkElements(Form form, const tevrtp::ByteReader& data, Visit visit) {
  std::size_t i = 0;
  while (i < data.size()) {
    if (data.data()[i] == 0) {
      ++i;
      continue;
    }
    unsigned id = 0;
    std::size_t n = 0;
    if (!ElementAt(form, data, i, &id, &n) || !data.Has(i, n)) return false;
    if (!visit(i, n, id)) return true;
    i += n;
  }
  return true;
}

// Finds the element with this ID; a malformed list ends the search.
bool FindElement(Form form, const tevrtp::ByteReader& data, unsigned id, std::size_t* offset, int* size) {
  bool found = false;
  WalkElements(form, data, [&](std::size_t at, std::size_t n, unsigned element_id) {
    if (element_id != id) return true;
    *offset = at;
    *size = static_cast<int>(n);
    found = true;
    return false;
  });
  return found;
}

// The elements of data in order, padding dropped; false for a truncated
// element or a list that does not fit the working array.
bool CollectElements(Form form, const tevrtp::ByteReader& data, WorkList* out) {
  bool fits = true;
  const bool whole = WalkElements(form, data, [&](std::size_t at, std::size_t n, unsigned) {
    fits = out->Append(data.data() + at, n);
    return fits;
  });
  return whole && fits;
}

// The extension data of p (behind its 4-byte extension header), or an empty
// view when X is clear, the header does not fit the buffer or the
// extension does not end where the header size rule says it does.
bool ExtensionData(const CTevRtpPacket& p, std::uint16_t* profile, tevrtp::ByteReader* data) {
  if (!p.get_extension_flag()) return false;
  const tevrtp::ByteReader r = tevrtp::PacketReader(p);
  const std::size_t base = CsrcEnd(p);
  std::uint16_t words = 0;
  if (!r.U16(base, profile) || !r.U16(base + 2, &words)) return false;
  const std::size_t len = 4 * static_cast<std::size_t>(words);
  if (!r.Has(base + 4, len)) return false;
  *data = r.Sub(base + 4, len);
  return true;
}

// Replaces the extension of p (or adds one) with profile and list (a
// multiple of 4 bytes), moving the payload behind it. False, p unchanged,
// when the payload size is negative, the current layout disagrees with the
// header size rule, or the result would not fit the buffer.
bool PlaceExtension(CTevRtpPacket& p, std::uint16_t profile, const WorkList& list) {
  const int payload_size = p.get_payload_size();
  if (payload_size < 0 || list.size() > kMaxExtensionData) return false;
  const std::size_t payload = static_cast<std::size_t>(payload_size);
  const std::size_t base = CsrcEnd(p);
  std::size_t old_start = base;
  if (p.get_extension_flag()) {
    std::uint16_t ignored = 0;
    tevrtp::ByteReader data(nullptr, 0);
    if (!ExtensionData(p, &ignored, &data)) return false;
    old_start = base + 4 + data.size();
  }
  if (static_cast<std::size_t>(p.get_header_size()) != old_start) return false;
  const std::size_t new_start = base + 4 + list.size();
  const tevrtp::ByteWriter w = tevrtp::PacketWriter(p);
  if (!w.Has(old_start, payload) || !w.Has(new_start, payload)) return false;
  w.Move(new_start, old_start, payload);
  w.U16(base, profile);
  w.U16(base + 2, static_cast<std::uint16_t>(list.size() / 4));
  w.Copy(base + 4, list.data(), list.size());
  p.set_extension_flag(true);
  p.set_payload_size(payload_size);
  return true;
}

// An element must say of itself what the caller says of it: its header
// names the length it has and the ID it is added under. An element that
// disagrees would put a list on the wire whose walk takes the following
// bytes for a header, so the packet's own lookup would miss elements and
// later additions would be refused. ID 0 is the padding byte (RFC 8285
// sections 4.2 and 4.3) and cannot start an element. ids may be null: the
// header alone is checked then. The caller has checked that len covers
// the header.
bool ElementAgrees(Form form, const unsigned char* ids, int i, const unsigned char* element, int len) {
  unsigned id = 0;
  std::size_t size = 0;
  const tevrtp::ByteReader header(element, HeaderBytes(form));
  if (element[0] == 0 || !ElementAt(form, header, 0, &id, &size) || size != static_cast<std::size_t>(len)) {
    return false;
  }
  return ids == nullptr || id == ids[i];
}

// Every element checked first, then the existing list of the same form
// rebuilt with the new elements behind it; false with p unchanged for any
// failure. A new extension of the two-byte form takes application bits 0;
// an existing one keeps its own.
bool AddElements(Form form, CTevRtpPacket& p, const unsigned char* ids, unsigned char* const* elements,
                 const int* lens, int count) {
  if (count < 0 || (count > 0 && (elements == nullptr || lens == nullptr))) return false;
  const int smallest = static_cast<int>(form == Form::kOneByte ? 1 : HeaderBytes(form));
  std::size_t added = 0;
  for (int i = 0; i < count; ++i) {
    if (elements[i] == nullptr || lens[i] < smallest || lens[i] > static_cast<int>(MaxElementSize(form))) {
      return false;
    }
    if (!ElementAgrees(form, ids, i, elements[i], lens[i])) return false;
    added += static_cast<std::size_t>(lens[i]);
    if (added > kMaxExtensionData) return false;
  }
  const bool rebuild = p.get_extension_flag();
  std::uint16_t profile = form == Form::kOneByte ? kOneByteProfile : kTwoByteProfile;
  tevrtp::ByteReader data(nullptr, 0);
  if (rebuild && (!ExtensionData(p, &profile, &data) || !IsProfileOf(form, profile))) return false;
  WorkList list(data.size() + added + 3);
  if (!CollectElements(form, data, &list)) return false;
  for (int i = 0; i < count; ++i) list.Append(elements[i], static_cast<std::size_t>(lens[i]));
  list.PadToWords();
  if (rebuild && list.size() > kMaxRebuiltList) return false;
  return PlaceExtension(p, profile, list);
}

// The raw form's scan: the extension header of the packet at p read for
// its profile and length, the caller guaranteeing those bytes.
bool FindInRawPacket(Form form, unsigned char* p, unsigned char id, unsigned char*& element, int& size) {
  unsigned char* data = CTevRtpPacket::get_extension(0, p);
  if (data == nullptr) return false;
  const tevrtp::ByteReader words(data - tevrtp::rtp::kExtensionHeaderSize, tevrtp::rtp::kExtensionHeaderSize);
  if (!IsProfileOf(form, words.U16Or0(0))) return false;
  const tevrtp::ByteReader view(data, 4 * static_cast<std::size_t>(words.U16Or0(2)));
  std::size_t offset = 0;
  if (!FindElement(form, view, id, &offset, &size)) return false;
  element = data + offset;
  return true;
}

// The object form's scan, limited to the packet's buffer; the extension's
// profile decides the form when form is null.
bool FindInPacket(const CTevRtpPacket& p, const Form* form, unsigned char id, std::size_t* offset, int* size,
                  Form* found_form) {
  std::uint16_t profile = 0;
  tevrtp::ByteReader data(nullptr, 0);
  if (!ExtensionData(p, &profile, &data)) return false;
  for (Form f : {Form::kOneByte, Form::kTwoByte}) {
    if ((form != nullptr && *form != f) || !IsProfileOf(f, profile)) continue;
    if (!FindElement(f, data, id, offset, size)) return false;
    *offset += static_cast<std::size_t>(data.data() - p.get_buffer());
    *found_form = f;
    return true;
  }
  return false;
}

}  // namespace

bool CTevRtpPacket::get_extension(unsigned short id, unsigned char* out, int* len) const {
  if (out == nullptr || len == nullptr || *len < 0) return false;
  if (!get_extension_flag()) return false;
  const tevrtp::ByteReader r = tevrtp::PacketReader(*this);
  const std::size_t base = CsrcEnd(*this);
  std::uint16_t profile = 0;
  std::uint16_t words = 0;
  if (!r.U16(base, &profile) || !r.U16(base + 2, &words) || profile != id) return false;
  const std::size_t n = std::min(4 * static_cast<std::size_t>(words), static_cast<std::size_t>(*len));
  if (!r.Copy(base + 4, n, out)) return false;
  *len = static_cast<int>(n);
  return true;
}

void CTevRtpPacket::set_extension(unsigned short id, unsigned char* data, int len) {
  if (data == nullptr || len <= 0 || len > kMaxSetExtensionLen || get_extension_flag()) return;
  tevrtp::GuardedCall("CTevRtpPacket::set_extension", [&] {
    WorkList list(static_cast<std::size_t>(len) + 3);
    list.Append(data, static_cast<std::size_t>(len));
    list.PadToWords();
    PlaceExtension(*this, id, list);
  });
}

bool CTevRtpPacket::get_onebyte_extension_element(unsigned char* p, unsigned char id, unsigned char*& element,
                                                  int& size) {
  return FindInRawPacket(Form::kOneByte, p, id, element, size);
}

bool CTevRtpPacket::get_onebyte_extension_element(unsigned char id, unsigned char*& element, int& size) const {
  const Form form = Form::kOneByte;
  Form found = form;
  std::size_t offset = 0;
  if (!FindInPacket(*this, &form, id, &offset, &size, &found)) return false;
  element = m_buffer + offset;
  return true;
}

bool CTevRtpPacket::add_onebyte_extension_element(unsigned char id, unsigned char* element, int len) {
  unsigned char* elements[1] = {element};
  int lens[1] = {len};
  return add_onebyte_extension_elements(&id, elements, lens, 1);
}

bool CTevRtpPacket::add_onebyte_extension_elements(unsigned char* const ids, unsigned char** const elements,
                                                   int* const lens, int count) {
  return tevrtp::GuardedCall("CTevRtpPacket::add_onebyte_extension_elements", false,
                             [&] { return AddElements(Form::kOneByte, *this, ids, elements, lens, count); });
}

bool CTevRtpPacket::get_twobyte_extension_element(unsigned char* p, unsigned char id, unsigned char*& element,
                                                  int& size) {
  return FindInRawPacket(Form::kTwoByte, p, id, element, size);
}

bool CTevRtpPacket::get_twobyte_extension_element(unsigned char id, unsigned char*& element, int& size) const {
  const Form form = Form::kTwoByte;
  Form found = form;
  std::size_t offset = 0;
  if (!FindInPacket(*this, &form, id, &offset, &size, &found)) return false;
  element = m_buffer + offset;
  return true;
}

bool CTevRtpPacket::add_twobyte_extension_element(unsigned char id, unsigned char* element, int len) {
  unsigned char* elements[1] = {element};
  int lens[1] = {len};
  return add_twobyte_extension_elements(&id, elements, lens, 1);
}

bool CTevRtpPacket::add_twobyte_extension_elements(unsigned char* const ids, unsigned char** const elements,
                                                   int* const lens, int count) {
  return tevrtp::GuardedCall("CTevRtpPacket::add_twobyte_extension_elements", false,
                             [&] { return AddElements(Form::kTwoByte, *this, ids, elements, lens, count); });
}

bool CTevRtpPacket::get_extension_element_data(unsigned char id, unsigned char*& data, int& len) const {
  Form form = Form::kOneByte;
  std::size_t offset = 0;
  int size = 0;
  if (!FindInPacket(*this, nullptr, id, &offset, &size, &form)) return false;
  const int header = static_cast<int>(HeaderBytes(form));
  data = m_buffer + offset + header;
  len = size - header;
  return true;
}
