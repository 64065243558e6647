// Fuzzes the packet classes: a received datagram in one of the three packet
// classes, then a script of accessor calls, extension edits, copies and
// resizes. After every step the packet must still describe memory it owns:
// sizes within the buffer, the whole buffer readable, every pointer it hands
// out inside it; and the payload read as FU-A and as STAP-A must yield only
// bytes of the payload.
//
// Input: [class] [wire length:2] [wire bytes] [operations ...]
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "h264_payload_headers.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_packet.h"

namespace {

using tevrtp_fuzz::FuzzInput;
using tevrtp_fuzz::TouchBytes;

struct Subject {
  std::unique_ptr<CTevRtpPacket> packet;
  int kind = 0;  // 0 plain, 1 XOR FEC, 2 RS
  // packet size = header size + payload size holds only after the size
  // operations (from_buffer, set_payload_size): a sized or reset packet has
  // both sizes 0, and the raw CC / X setters change the header size alone.
  bool sizes_stale = false;
};

std::unique_ptr<CTevRtpPacket> MakeFromBytes(int kind, std::vector<uint8_t>& wire) {
  unsigned char* data = wire.empty() ? nullptr : wire.data();
  int len = static_cast<int>(wire.size());
  if (kind == 1) return std::make_unique<CRTPFECPacket>(data, len);
  if (kind == 2) return std::make_unique<CRTPRSPacket>(data, len);
  return std::make_unique<CTevRtpPacket>(data, len);
}

std::unique_ptr<CTevRtpPacket> MakeSized(int kind, int size) {
  if (kind == 1) return std::make_unique<CRTPFECPacket>(size);
  if (kind == 2) return std::make_unique<CRTPRSPacket>(size);
  return std::make_unique<CTevRtpPacket>(size);
}

// The header size the raw-pointer statics will compute, or -1 when the
// header they would read leaves the n bytes at p; their contract leaves
// that to the caller. An extension whose length wraps the 16-bit header
// size is refused too: the element scan walks its unwrapped length.
int SafeRawHeaderSize(const unsigned char* p, int n) {
  if (n < 12) return -1;
  int size = 12 + 4 * (p[0] & 0x0F);
  if ((p[0] & 0x10) == 0) return size;
  if (size + 4 > n) return -1;
  int words = (p[size + 2] << 8) | p[size + 3];
  if (4 + 4 * words > 0xFFFF) return -1;
  return size + 4 + 4 * words;
}

void CheckInside(CTevRtpPacket& p, const unsigned char* q, int n) {
  const unsigned char* buf = p.get_buffer();
  FUZZ_REQUIRE(n >= 0 && q >= buf && q + n <= buf + p.get_buffer_size());
  TouchBytes(q, static_cast<size_t>(n));
}

void CheckRawStatics(CTevRtpPacket& p) {
  unsigned char* buf = p.get_buffer();
  int header = SafeRawHeaderSize(buf, p.get_buffer_size());
  if (header < 0 || header > p.get_buffer_size()) return;
  FUZZ_REQUIRE(CTevRtpPacket::get_header_size(buf) == header);
  FUZZ_REQUIRE(CTevRtpPacket::get_payload_ptr(buf) == buf + header);
  CTevRtpPacket::get_sequence_number(buf);
  CTevRtpPacket::get_timestamp(buf);
  CTevRtpPacket::get_payload_type(buf);
  CTevRtpPacket::get_ssrc(buf);
  unsigned char* ext = CTevRtpPacket::get_extension(0, buf);
  FUZZ_REQUIRE(ext == nullptr || (buf[0] & 0x10) != 0);
  for (unsigned char id = 0; id < 16; ++id) {
    unsigned char* element = nullptr;
    int size = 0;
    // The raw scan cannot know where the buffer ends, so an element may
    // claim bytes past the header; only its first byte must lie inside.
    if (CTevRtpPacket::get_onebyte_extension_element(buf, id, element, size)) {
      FUZZ_REQUIRE(size >= 2 && size <= 17 && element >= buf && element < buf + header);
    }
  }
  for (int id = 0; id < 256; id += 15) {
    unsigned char* element = nullptr;
    int size = 0;
    // Both header bytes of a two-byte element lie inside.
    if (CTevRtpPacket::get_twobyte_extension_element(buf, static_cast<unsigned char>(id), element, size)) {
      FUZZ_REQUIRE(size >= 2 && size <= 257 && element >= buf && element + 2 <= buf + header);
    }
  }
}

void CheckFecHeader(CRTPFECPacket& f) {
  f.get_fec_sequence_number_base();
  f.get_fec_recover_length();
  f.get_fec_extension_flag();
  f.get_fec_recover_payload_type();
  FUZZ_REQUIRE(f.get_fec_mask() <= 0xFFFFFFu);
  f.get_fec_recover_timestamp();
  f.get_fec_recover_pad_flag();
  f.get_fec_recover_extension_flag();
  f.get_fec_recover_contrib_src_count();
  f.get_fec_recover_marker_flag();
  FUZZ_REQUIRE(f.get_header_size() == 12);
}

void CheckRsHeader(const CTevRtpPacket& p) {
  CRTPRSPacket::get_rs_sequence_number_base(p);
  CRTPRSPacket::get_rs_recover_length(p);
  CRTPRSPacket::get_rs_index(p);
  CRTPRSPacket::get_rs_count(p);
  CRTPRSPacket::get_rs_mask(p);
}

// Whatever the payload holds, the payload header views hand out only bytes
// of it, and the STAP-A walk ends within one step per payload byte.
void CheckPayloadViews(const unsigned char* payload, int n) {
  const tevrtp::ByteReader bytes(payload, static_cast<size_t>(n));
  const auto inside = [&](const tevrtp::ByteReader& part) {
    FUZZ_REQUIRE(part.size() == 0 || (part.data() >= payload && part.data() + part.size() <= payload + n));
    TouchBytes(part.data(), part.size());
  };
  const tevrtp::h264::FuAHeader fu(bytes);
  inside(fu.fragment());
  tevrtp::h264::StapAReader units(bytes);
  using Step = tevrtp::h264::StapAReader::Step;
  for (int steps = 0;; ++steps) {
    FUZZ_REQUIRE(steps <= n);
    tevrtp::ByteReader unit(nullptr, 0);
    bool cut = false;
    const Step step = units.Next(&unit, &cut);
    if (step == Step::kEnd || step == Step::kTruncated) break;
    inside(unit);
  }
}

// The invariants every packet object keeps, whatever was done to it.
void CheckPacket(Subject& s) {
  CTevRtpPacket& p = *s.packet;
  int buffer_size = p.get_buffer_size();
  int packet_size = p.get_packet_size();
  FUZZ_REQUIRE(buffer_size >= 0 && packet_size >= 0 && packet_size <= buffer_size);
  TouchBytes(p.get_buffer(), static_cast<size_t>(buffer_size));
  int header = p.get_header_size();
  if (!s.sizes_stale) {
    FUZZ_REQUIRE(packet_size == header + p.get_payload_size());
    int payload = p.get_payload_size();
    if (payload > 0) {
      CheckInside(p, p.get_payload_ptr(), payload);
      CheckPayloadViews(p.get_payload_ptr(), payload);
    }
  }
  p.get_version();
  p.get_pad_flag();
  p.get_extension_flag();
  FUZZ_REQUIRE(p.get_contrib_src_count() >= 0 && p.get_contrib_src_count() <= 15);
  p.get_marker_flag();
  FUZZ_REQUIRE(p.get_payload_type() <= 127);
  p.get_sequence_number();
  p.get_timestamp();
  p.get_sync_source();
  for (int i = -1; i <= 16; ++i) p.get_contrib_source(i);
  for (unsigned char id = 0; id < 16; ++id) {
    unsigned char* element = nullptr;
    int size = 0;
    if (p.get_onebyte_extension_element(id, element, size)) CheckInside(p, element, size);
  }
  for (int id = 0; id < 256; id += 15) {
    const unsigned char uid = static_cast<unsigned char>(id);
    unsigned char* element = nullptr;
    int size = 0;
    if (p.get_twobyte_extension_element(uid, element, size)) {
      FUZZ_REQUIRE(size >= 2 && size <= 257);
      CheckInside(p, element, size);
    }
    unsigned char* data = nullptr;
    int len = 0;
    if (p.get_extension_element_data(uid, data, len)) {
      FUZZ_REQUIRE(len >= 0 && len <= 255);
      CheckInside(p, data, len);
    }
  }
  if (s.kind == 0) CheckRawStatics(p);
  if (auto* f = dynamic_cast<CRTPFECPacket*>(&p)) CheckFecHeader(*f);
  CheckRsHeader(p);
}

void OpGetExtension(Subject& s, FuzzInput& in) {
  unsigned short id = in.u16();
  int cap = in.range(0, 300);
  std::vector<unsigned char> out(static_cast<size_t>(cap) + 1);
  int len = cap;
  if (s.packet->get_extension(id, out.data(), &len)) FUZZ_REQUIRE(len >= 0 && len <= cap);
}

void OpSetExtension(Subject& s, FuzzInput& in) {
  unsigned short id = in.u16();
  std::vector<uint8_t> data = in.bytes(static_cast<size_t>(in.range(0, 300)));
  int len = static_cast<int>(data.size());
  if (in.u8() & 1) len = in.range(-2, 70000);  // a length the data does not back
  if (len > static_cast<int>(data.size())) len = static_cast<int>(data.size());
  s.packet->set_extension(id, data.empty() ? nullptr : data.data(), len);
}

void OpAddElements(Subject& s, FuzzInput& in) {
  const bool two_byte = (in.u8() & 1) != 0;
  int count = in.range(0, 4);
  std::vector<std::vector<uint8_t>> elements(static_cast<size_t>(count));
  std::vector<unsigned char> ids(static_cast<size_t>(count) + 1);
  std::vector<unsigned char*> ptrs(static_cast<size_t>(count) + 1);
  std::vector<int> lens(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    int len = in.range(0, two_byte ? 260 : 18);
    elements[i] = in.bytes(static_cast<size_t>(len));
    elements[i].resize(static_cast<size_t>(len));
    ids[i] = in.u8();
    ptrs[i] = (len > 0 && (in.u8() & 7) != 0) ? elements[i].data() : nullptr;
    lens[i] = len;
  }
  if (two_byte && count == 1) {
    s.packet->add_twobyte_extension_element(ids[0], ptrs[0], lens[0]);
  } else if (two_byte) {
    s.packet->add_twobyte_extension_elements(ids.data(), ptrs.data(), lens.data(), count);
  } else if (count == 1) {
    s.packet->add_onebyte_extension_element(ids[0], ptrs[0], lens[0]);
  } else {
    s.packet->add_onebyte_extension_elements(ids.data(), ptrs.data(), lens.data(), count);
  }
}

void OpFromBuffer(Subject& s, FuzzInput& in) {
  if (in.u8() & 1) {
    // Bytes that lie inside the packet's own buffer.
    int size = s.packet->get_buffer_size();
    int offset = in.range(0, size);
    int len = in.range(0, size - offset);
    s.packet->from_buffer(s.packet->get_buffer() + offset, len);
  } else {
    std::vector<uint8_t> wire = in.bytes(static_cast<size_t>(in.range(0, 2000)));
    if (wire.empty()) return;  // a null data pointer leaves the packet as it is
    s.packet->from_buffer(wire.data(), static_cast<int>(wire.size()));
  }
  s.sizes_stale = false;
}

void OpSetPayloadSize(Subject& s, FuzzInput& in) {
  int n = in.range(-4, 2100);
  s.packet->set_payload_size(n);
  if (s.packet->get_payload_size() == n &&
      s.packet->get_packet_size() == s.packet->get_header_size() + n) {
    s.sizes_stale = false;
  }
}

void OpHeaderSetters(Subject& s, FuzzInput& in) {
  CTevRtpPacket& p = *s.packet;
  switch (in.u8() % 10) {
    case 0: p.set_version(in.u8()); break;
    case 1: p.set_pad_flag(in.u8() & 1); break;
    case 2: p.set_extension_flag(in.u8() & 1); s.sizes_stale = true; break;
    case 3: p.set_contrib_src_count(in.u8() & 0x0F); s.sizes_stale = true; break;
    case 4: p.set_marker_flag(in.u8() & 1); break;
    case 5: p.set_payload_type(in.u8() & 0x7F); break;
    case 6: p.set_sequence_number(in.u16()); break;
    case 7: p.set_timestamp(in.u32()); break;
    case 8: p.set_sync_source(in.u32()); break;
    default: p.set_contrib_source(in.range(-2, 16), in.u32()); break;
  }
}

void OpFecSetters(Subject& s, FuzzInput& in) {
  auto* f = dynamic_cast<CRTPFECPacket*>(s.packet.get());
  if (f != nullptr) {
    f->set_fec_sequence_number_base(in.u16());
    f->set_fec_recover_length(in.u16());
    f->set_fec_extension_flag(in.u8() & 1);
    f->set_fec_recover_payload_type(in.u8() & 0x7F);
    f->set_fec_mask(in.u32());
    f->set_fec_recover_timestamp(in.u32());
    return;
  }
  CTevRtpPacket& p = *s.packet;
  // With X set and an extension length that wraps to 0 the payload pointer
  // sits on the extension header, so these writes may change the header size.
  s.sizes_stale = s.sizes_stale || p.get_extension_flag();
  CRTPRSPacket::set_rs_sequence_number_base(p, in.u16());
  CRTPRSPacket::set_rs_recover_length(p, in.u16());
  CRTPRSPacket::set_rs_index(p, in.u8());
  CRTPRSPacket::set_rs_count(p, in.u8());
  CRTPRSPacket::set_rs_mask(p, in.u8());
}

void OpCopy(Subject& s, FuzzInput& in) {
  switch (in.u8() % 4) {
    case 0: {  // copy construction keeps the bytes
      std::unique_ptr<CTevRtpPacket> copy;
      if (auto* f = dynamic_cast<CRTPFECPacket*>(s.packet.get())) {
        copy = std::make_unique<CRTPFECPacket>(*f);
      } else {
        copy = std::make_unique<CTevRtpPacket>(*s.packet);
      }
      FUZZ_REQUIRE(copy->get_packet_size() == s.packet->get_packet_size());
      s.packet = std::move(copy);
      s.sizes_stale = false;  // the copy derives its payload size afresh
      if (s.kind == 2) s.kind = 0;
      break;
    }
    case 1: {  // assignment into a packet of another capacity
      auto target = MakeSized(s.kind, in.range(0, 2000));
      *target = *s.packet;
      s.packet = std::move(target);
      break;
    }
    case 2: {  // assignment from a packet of another capacity
      auto source = MakeSized(s.kind, in.range(0, 2000));
      *s.packet = *source;
      s.sizes_stale = true;
      break;
    }
    default:
      s.packet->reset();
      s.sizes_stale = true;
      break;
  }
}

void RunOperation(Subject& s, FuzzInput& in) {
  switch (in.u8() % 9) {
    case 0: OpGetExtension(s, in); break;
    case 1: OpSetExtension(s, in); break;
    case 2: OpAddElements(s, in); break;
    case 3: OpFromBuffer(s, in); break;
    case 4: OpSetPayloadSize(s, in); break;
    case 5: OpHeaderSetters(s, in); break;
    case 6: OpFecSetters(s, in); break;
    case 7: OpCopy(s, in); break;
    default: s.packet->validate(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  Subject s;
  s.kind = in.u8() % 3;
  // An exactly sized copy, so that a read past the datagram is caught.
  std::vector<uint8_t> wire = in.bytes(in.u16() % 2048);
  s.packet = MakeFromBytes(s.kind, wire);
  s.sizes_stale = wire.empty();  // nothing copied: sizes stay 0
  CheckPacket(s);
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    RunOperation(s, in);
    CheckPacket(s);
  }
  return 0;
}
