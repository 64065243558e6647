// Every operation of the two exported interfaces called from an MSVC host:
// each call is made so that the operation in any other slot would give a
// different result. Deleting through either interface must run the
// object's destructor and give its memory back; both sinks are the host's.
#include <malloc.h>

#include "host_check.h"
#include <tevrtp/rtp_fec_packet.h>
#include <tevrtp/rtp_rs_packet.h>
#include <tevrtp/tev_rtcp_stack.h>
#include <tevrtp/tev_rtp_session.h>

namespace {

unsigned char nal[1500];
host::RecordingSink sink;

void FillNal() {
  nal[0] = 0x61;
  for (int i = 1; i < 1500; ++i) nal[i] = static_cast<unsigned char>(i);
}

void SendSlots(ITevRTPSession* s) {
  unsigned char first[3] = {0x67, 1, 2};
  unsigned char second[2] = {0x68, 3};
  int lens[2] = {3, 2};
  unsigned char* bufs[2] = {first, second};
  CTevRtpPacket stap;
  HOST_CHECK(s->CreateStapaPacket(3000, 2, lens, bufs, &stap) == 0);
  HOST_CHECK((stap.get_payload_ptr()[0] & 0x1F) == 24);
  HOST_CHECK(stap.get_payload_size() == 1 + 2 + 3 + 2 + 2);

  CTevRtpPacket fua[2];
  HOST_CHECK(s->CreateFuaPackets(3000, 1500, nal, 2, fua) == 0);
  HOST_CHECK((fua[0].get_payload_ptr()[0] & 0x1F) == 28);
  HOST_CHECK(!fua[0].get_marker_flag() && fua[1].get_marker_flag());

  CTevRtpPacket single;
  HOST_CHECK(s->CreateSinglePacket(3000, 5, nal, &single) == 0);
  HOST_CHECK(single.get_payload_size() == 5 && memcmp(single.get_payload_ptr(), nal, 5) == 0);

  CRTPFECPacket xorFec(1248 + 24);
  HOST_CHECK(s->CreateXorFecPackets(fua, 2, 0x3, &xorFec) == 0);
  HOST_CHECK(xorFec.get_payload_type() == 110);

  CRTPRSPacket rs[2];
  HOST_CHECK(s->CreateRsFecPackets(fua, 2, rs, 2) == 0);
  HOST_CHECK(rs[0].get_payload_type() == 111 && rs[1].get_rs_index() == 1 && rs[1].get_rs_count() == 2 && rs[1].get_rs_mask() == 2);
}

void ReceiveSlots(ITevRTPSession* tx, ITevRTPSession* rx, host::RecordingSink& sink) {
  CTevRtpPacket single;
  tx->CreateSinglePacket(6000, 5, nal, &single);
  HOST_CHECK(rx->InputReceivedData(single.get_buffer(), single.get_packet_size(), 10) == 0);
  HOST_CHECK(sink.calls == 1 && sink.whole && sink.size == 4 + 5);

  // Only the first fragment arrives: handing the frame over gives it as it is.
  CTevRtpPacket fua[2];
  tx->CreateFuaPackets(9000, 1500, nal, 2, fua);
  HOST_CHECK(rx->InputReceivedData(fua[0].get_buffer(), fua[0].get_packet_size(), 20) == 0);
  HOST_CHECK(sink.calls == 1);
  HOST_CHECK(rx->ForceHandoverFrame(9000) == 0);
  HOST_CHECK(sink.calls == 2 && !sink.whole);
  HOST_CHECK(rx->ForceHandoverFrame(9000) == 1);
}

// Blocks in use on the C runtime's heap, which the DLL shares with its host.
int BlocksInUse() {
  _HEAPINFO entry;
  entry._pentry = nullptr;
  int used = 0;
  while (_heapwalk(&entry) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) ++used;
  return used;
}

void SessionSlots() {
  FillNal();
  // A refused version writes the first trace line, which loads the
  // capturing trace library beside the program.
  ITevRTPSession* refused = nullptr;
  CreateTevRTPSession(&refused, nullptr, 1, 3);
  HOST_CHECK(refused == nullptr);
  host::Capture capture = host::FindCapture();
  ITevRTPSession* tx = nullptr;
  ITevRTPSession* rx = nullptr;
  CreateTevRTPSession(&tx, nullptr, 0x1111, 2);
  CreateTevRTPSession(&rx, &sink, 0x2222, 2);
  HOST_CHECK(tx != nullptr && rx != nullptr);
  if (tx == nullptr || rx == nullptr) return;
  SendSlots(tx);
  ReceiveSlots(tx, rx, sink);

  HOST_CHECK(capture.ok());
  if (capture.ok()) capture.clear();
  delete rx;  // slot 0, as MSVC calls a virtual destructor
  HOST_CHECK(capture.Saw("TEV Info: [TevRtp]: CMMRTPSessionBase::displayStatisticInfo SourceID = 8738"));
  DestroyTevRTPSession(tx);
}

void StackIsDeletedThroughTheInterface() {
  const int before = BlocksInUse();
  ITevRTCPStack* stack = nullptr;
  CreateTevRTCPStack(&stack);
  HOST_CHECK(stack != nullptr);
  HOST_CHECK(BlocksInUse() == before + 1);
  delete stack;
  HOST_CHECK(BlocksInUse() == before);
}

}  // namespace

void RtcpBuildSlots();
void RtcpParseSlots();
void RtcpRfc3550Slots();

int main() {
  host::Run("ITevRTPSession: every slot, the host's sink, delete through the interface", SessionSlots);
  host::Run("ITevRTCPStack: delete through the interface frees the stack", StackIsDeletedThroughTheInterface);
  host::Run("ITevRTCPStack: the building slots", RtcpBuildSlots);
  host::Run("ITevRTCPStack: the parsing slots and the host's RTCP sink", RtcpParseSlots);
  host::Run("ITevRTCPStack from CreateTevRTCPStackRfc3550: the same slots", RtcpRfc3550Slots);
  return host::Finish();
}
