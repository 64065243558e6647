// The packet classes in an MSVC host's hands: on its stack, in arrays, made
// with new and new[] and given back with delete and delete[] (through the
// classes' own allocation functions, the DLL's heap), copied, assigned and
// called through base-class pointers; the default-constructor closures that
// cl.exe calls for new[] of an imported class whose default constructor
// takes default arguments; the records' layout; and the static codec
// members.
#include "host_check.h"
#include <tevrtp/rs_fec.h>
#include <tevrtp/tev_rtcp_stack.h>
#include <tevrtp/rtp_fec_packet.h>
#include <tevrtp/rtp_rs_packet.h>
#include <tevrtp/tev_rtp_packet.h>

// The closures by their decorated names, as cl.exe's vector constructor
// iterator calls them: a member of the class taking nothing.
#if defined(_M_IX86)
#define HOST_MEMBER_CC __thiscall
#define HOST_CLOSURE(cls) "??_F" #cls "@@QAEXXZ"
#else
#define HOST_MEMBER_CC
#define HOST_CLOSURE(cls) "??_F" #cls "@@QEAAXXZ"
#endif
extern "C" {
__declspec(dllimport) void HOST_MEMBER_CC PacketClosure(CTevRtpPacket*) __asm__(HOST_CLOSURE(CTevRtpPacket));
__declspec(dllimport) void HOST_MEMBER_CC FecClosure(CTevRtpPacket*) __asm__(HOST_CLOSURE(CRTPFECPacket));
__declspec(dllimport) void HOST_MEMBER_CC RsClosure(CTevRtpPacket*) __asm__(HOST_CLOSURE(CRTPRSPacket));
}

namespace {

void DefaultConstructorClosuresBuildDefaultPackets() {
  struct Case {
    void(HOST_MEMBER_CC* closure)(CTevRtpPacket*);
    int headerWithTwoCsrcs;  // 12 for the FEC packet, which has no CSRC list
  };
  const Case cases[] = {{PacketClosure, 20}, {FecClosure, 12}, {RsClosure, 20}};
  for (const Case& c : cases) {
    void* block = CTevRtpPacket::operator new(sizeof(CTevRtpPacket));
    HOST_CHECK(block != nullptr);
    if (block == nullptr) return;
    memset(block, 0xA5, sizeof(CTevRtpPacket));
    CTevRtpPacket* p = static_cast<CTevRtpPacket*>(block);
    c.closure(p);
    HOST_CHECK(p->get_buffer_size() == 1248 && p->get_version() == 2 && p->get_packet_size() == 0);
    p->set_contrib_src_count(2);
    HOST_CHECK(p->get_header_size() == c.headerWithTwoCsrcs);  // the class's own table
    p->~CTevRtpPacket();
    CTevRtpPacket::operator delete(block);
  }
}

// What the library was built with, whatever packing this host has.
void RecordsKeepTheLibrarysLayout() {
  const size_t word = sizeof(void*);
  HOST_CHECK(sizeof(CTevRtpPacket) == 2 * word + 16);
  HOST_CHECK(offsetof(rs_param_, matrix) == (word == 8 ? 16u : 12u));
  HOST_CHECK(sizeof(rs_param_) == (word == 8 ? 24u : 16u));
  HOST_CHECK(sizeof(rtcp_sdes_chunk_t) == 264 && offsetof(rtcp_sdes_chunk_t, text) == 6);
  HOST_CHECK(sizeof(rtcp_report_block_t) == 24 && sizeof(rtcp_sender_info_t) == 20);
}

// Fills packets by size, from wire bytes, by copy and by assignment, then reads fields back, so a
// constructor that returned a wrong object pointer would give wrong values.
void ConstructorsReturnTheirObject() {
  CTevRtpPacket sized(64);
  HOST_CHECK(sized.get_buffer_size() == 64 && sized.get_version() == 2);
  // 0x80 holds version 2 and 0x62 is payload type 98 with the marker clear. Bytes 4 to 7 give
  // timestamp 256, the twelfth byte gives SSRC 9, and the 8 bytes after the 12-byte header are the
  // payload.
  unsigned char wire[20] = {0x80, 0x62, 0x12, 0x34, 0, 0, 1, 0, 0, 0, 0, 9};
  CTevRtpPacket received(wire, 20);
  HOST_CHECK(received.get_buffer_size() == 1248 && received.get_payload_size() == 8);
  HOST_CHECK(received.get_sequence_number() == 0x1234 && received.get_timestamp() == 256);
  CTevRtpPacket copy(received);
  HOST_CHECK(copy.get_packet_size() == 20 && copy.get_sync_source() == 9);
  // Starts with a 16-byte buffer so that the assignment has to bring over the source's capacity of
  // 1248 as well as its bytes.
  CTevRtpPacket assigned(16);
  assigned = received;
  HOST_CHECK(assigned.get_buffer_size() == 1248 && assigned.get_payload_type() == 98);
  HOST_CHECK(CTevRtpPacket::get_sequence_number(wire) == 0x1234);
  HOST_CHECK(static_cast<const char*>(received) == reinterpret_cast<const char*>(received.get_buffer()));
}

void VirtualCallsReachTheDynamicClass() {
  CRTPFECPacket fec;
  CTevRtpPacket plain;
  // Both objects get the same count. The plain packet grows to 12 + 2 * 4 = 20 bytes, while the
  // FEC packet stays at 12.
  fec.set_contrib_src_count(2);
  plain.set_contrib_src_count(2);
  CTevRtpPacket* asBase = &fec;
  HOST_CHECK(asBase->get_header_size() == 12);  // the FEC header never has CSRCs
  HOST_CHECK(plain.get_header_size() == 20);
  // With no CSRC room in an FEC header the write is dropped, so reading it back gives 0.
  asBase->set_contrib_source(0, 0xAABBCCDDu);
  HOST_CHECK(asBase->get_contrib_source(0) == 0);
  plain.set_contrib_source(1, 0x01020304u);
  HOST_CHECK(plain.get_contrib_source(1) == 0x01020304u);
  plain.set_payload_size(0);
  HOST_CHECK(plain.validate());
  unsigned char ext[4] = {1, 2, 3, 4};
  plain.set_extension(0x1000, ext, 4);
  unsigned char out[8] = {};
  // Goes in as the room in out and comes back as the extension's length, here 8 and then 4.
  int len = sizeof(out);
  HOST_CHECK(plain.get_extension(0x1000, out, &len) && len == 4 && out[3] == 4);
  HOST_CHECK(!asBase->get_extension(0x1000, out, &len));
}

void NewAndDeleteUseTheDllsHeap() {
  CTevRtpPacket* one = new CTevRtpPacket(2000);
  HOST_CHECK(one != nullptr && one->get_buffer_size() == 2000);
  delete one;
  // Deleting a derived packet through its base pointer relies on the virtual destructor.
  CTevRtpPacket* fecAsBase = new CRTPFECPacket(100);
  HOST_CHECK(fecAsBase->get_header_size() == 12);
  delete fecAsBase;
  CTevRtpPacket* many = new CTevRtpPacket[3];
  for (int i = 0; i < 3; ++i) many[i].set_sequence_number(static_cast<unsigned short>(500 + i));
  HOST_CHECK(many[2].get_sequence_number() == 502 && many[1].get_buffer_size() == 1248);
  delete[] many;
  CRTPRSPacket* rs = new CRTPRSPacket[2];
  // The index lies inside the payload's RS header, which takes 8 bytes, so the payload size is set
  // before the index.
  rs[1].set_payload_size(8);
  rs[1].set_rs_index(5);
  HOST_CHECK(CRTPRSPacket::get_rs_index(rs[1]) == 5);
  delete[] rs;
  // Arrays on the host's stack, as the README host makes them.
  CTevRtpPacket onStack[2];
  HOST_CHECK(onStack[0].get_buffer_size() == 1248 && onStack[1].get_packet_type() == packet_type_partial);
}

void CodecStatics() {
  // Two source blocks and three blocks in all leave one parity block, so any single loss can be
  // repaired.
  rs_param_* model = CRsFec::CreateRsModel(2, 3);
  HOST_CHECK(model != nullptr && model->k == 2 && model->n == 3);
  unsigned char a[4] = {1, 2, 3, 4}, b[4] = {9, 8, 7, 6}, parity[4] = {};
  unsigned char* src[2] = {a, b};
  unsigned char* fec[1] = {parity};
  HOST_CHECK(CRsFec::Encode(model, src, 4, fec) == 0);
  unsigned char rebuilt[4] = {};
  unsigned char* blocks[2] = {b, parity};
  // Names the block each entry of blocks holds: 1 is source b and 2 is the parity. Source 0 is the
  // lost one, which is what the list in which asks Decode to rebuild.
  int index[2] = {1, 2};
  unsigned char* outs[1] = {rebuilt};
  int which[1] = {0};
  HOST_CHECK(CRsFec::Decode(model, blocks, 4, index, outs, which, 1) == 0);
  HOST_CHECK(memcmp(rebuilt, a, 4) == 0);
  CRsFec::DeleteRsModel(model);
}

}  // namespace

int main() {
  host::Run("packet constructors, copy and assignment", ConstructorsReturnTheirObject);
  host::Run("virtual packet members through base pointers", VirtualCallsReachTheDynamicClass);
  host::Run("new, delete, new[] and delete[] of packets", NewAndDeleteUseTheDllsHeap);
  host::Run("static codec members", CodecStatics);
  host::Run("default-constructor closures of the packet classes", DefaultConstructorClosuresBuildDefaultPackets);
  host::Run("record layouts", RecordsKeepTheLibrarysLayout);
  return host::Finish();
}
