// Seeds of the receive-path fuzzer: short streams built by a sending session
// (single, STAP-A and FU-A packets with XOR and RS parity), with losses,
// reordering, duplicates, a forced handover and a frame that expires.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "receive_script.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "seeds/seed_writer.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace tevrtp_fuzz {
namespace {

constexpr uint32_t kTs = 90000;

Bytes Wire(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

Bytes Nal(uint8_t header, int len) {
  Bytes n(static_cast<size_t>(len));
  n[0] = header;
  for (int i = 1; i < len; ++i) n[i] = static_cast<uint8_t>(i * 7 + header);
  return n;
}

struct Sender {
  ITevRTPSession* s = nullptr;
  Sender() { CreateTevRTPSession(&s, nullptr, 0x5EC0DE01, 2); }
  ~Sender() { DestroyTevRTPSession(s); }
};

// FU-A in three fragments with XOR parity; the middle fragment is lost.
Bytes FuaWithXor(Sender& tx) {
  Bytes nal = Nal(0x65, 2500);
  CTevRtpPacket frags[3];
  tx.s->CreateFuaPackets(kTs, static_cast<int>(nal.size()), nal.data(), 3, frags);
  CRTPFECPacket fec;
  tx.s->CreateXorFecPackets(frags, 3, 0x7, &fec);
  ScriptWriter w(frags[0].get_sequence_number(), kTs);
  w.Raw(Wire(frags[0]));
  w.Raw(Wire(frags[2]), 8);
  w.Raw(Wire(fec), 16);
  w.Repeat(8);
  return w.bytes();
}

// A block of k = 4 (STAP-A, single, two FU-A fragments) with m = 2 RS
// packets; two media packets lost, the rest reordered.
Bytes BlockWithRs(Sender& tx) {
  CTevRtpPacket media[4];
  Bytes sps = Nal(0x67, 12), pps = Nal(0x68, 5), sei = Nal(0x06, 30), idr = Nal(0x65, 1800);
  int lens[] = {12, 5};
  unsigned char* bufs[] = {sps.data(), pps.data()};
  tx.s->CreateStapaPacket(kTs, 2, lens, bufs, &media[0]);
  tx.s->CreateSinglePacket(kTs, static_cast<int>(sei.size()), sei.data(), &media[1]);
  tx.s->CreateFuaPackets(kTs, static_cast<int>(idr.size()), idr.data(), 2, &media[2]);
  CRTPRSPacket parity[2];
  tx.s->CreateRsFecPackets(media, 4, parity, 2);
  ScriptWriter w(media[0].get_sequence_number(), kTs);
  w.Raw(Wire(media[3]));
  w.Raw(Wire(parity[1]), 8);
  w.Raw(Wire(media[0]), 8);
  w.Raw(Wire(parity[0]), 24);
  w.Handover(0, 40);
  return w.bytes();
}

// A unit missing its middle fragment is handed over partial; a later frame
// arrives after the first one has expired.
Bytes HandoverAndExpiry(Sender& tx) {
  Bytes nal = Nal(0x41, 3000);
  CTevRtpPacket frags[3];
  tx.s->CreateFuaPackets(kTs, static_cast<int>(nal.size()), nal.data(), 3, frags);
  Bytes next = Nal(0x41, 200);
  CTevRtpPacket later;
  tx.s->CreateSinglePacket(kTs + 3000, static_cast<int>(next.size()), next.data(), &later);
  ScriptWriter w(frags[0].get_sequence_number(), kTs);
  w.Raw(Wire(frags[0]));
  w.Raw(Wire(frags[2]), 8);
  w.Handover(0, 100);
  w.Raw(Wire(later), 5100);
  w.Raw(Wire(frags[1]), 8);
  return w.bytes();
}

// Floods: every number of a window taken by one packet each, trailing
// fragments after a complete unit, and the clock stepping back; then the
// stream resumes 10 s later under numbers the flood had taken.
Bytes FloodThenStream(Sender& tx) {
  Bytes nal = Nal(0x41, 20);
  CTevRtpPacket single;
  tx.s->CreateSinglePacket(kTs, static_cast<int>(nal.size()), nal.data(), &single);
  Bytes big = Nal(0x65, 2400);
  CTevRtpPacket frags[2];
  tx.s->CreateFuaPackets(kTs + 3000, static_cast<int>(big.size()), big.data(), 2, frags);
  ScriptWriter w(single.get_sequence_number(), kTs);
  w.Raw(Wire(single));
  w.Repeat(0, 4000, 1, 0);
  w.Raw(Wire(frags[0]), 8);
  w.Raw(Wire(frags[1]));
  w.Repeat(0, 200, 1, 0);  // copies of the end fragment: no start, no unit
  w.Raw(Wire(single), 10000);
  w.Repeat(0, 100, 1, 1);
  return w.bytes();
}

}  // namespace

void WriteReceiveSeeds(SeedWriter& w) {
  // The first session of a process seeds the C runtime's generator from
  // the clock and draws its sequence numbers from it. Seeding it again once
  // that has happened gives the next session the same numbers on every
  // run, and so the same seed files.
  { Sender first; }
  std::srand(1);
  Sender tx;
  if (tx.s == nullptr) return;
  w.Write("fuzz_receive_path", "fua_xor_one_lost", FuaWithXor(tx));
  w.Write("fuzz_receive_path", "block_rs_two_lost", BlockWithRs(tx));
  w.Write("fuzz_receive_path", "handover_expiry", HandoverAndExpiry(tx));
  w.Write("fuzz_receive_path", "flood_then_stream", FloodThenStream(tx));
}

}  // namespace tevrtp_fuzz
