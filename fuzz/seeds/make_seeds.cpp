// Writes the seed corpora of the fuzz targets: a few real packets of each
// kind, made by the library's own builders, framed the way each target reads
// its input. Usage: tevrtp_fuzz_seeds <corpus directory>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "seeds/seed_writer.h"
#include "tev_rtcp_stack.h"
#include "tev_rtp_packet.h"

namespace tevrtp_fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes PacketBytes(CTevRtpPacket& p) {
  return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size());
}

// Packet target framing: [class] [length:2] [wire] [operations].
Bytes PacketSeed(uint8_t kind, const Bytes& wire, const Bytes& ops) {
  Bytes seed{kind, static_cast<uint8_t>(wire.size() >> 8), static_cast<uint8_t>(wire.size())};
  seed.insert(seed.end(), wire.begin(), wire.end());
  seed.insert(seed.end(), ops.begin(), ops.end());
  return seed;
}

Bytes MediaWithExtension() {
  CTevRtpPacket p;
  p.set_payload_type(98);
  p.set_sequence_number(0x1234);
  p.set_timestamp(90000);
  p.set_sync_source(0xCAFEBABE);
  unsigned char payload[40];
  for (int i = 0; i < 40; ++i) payload[i] = static_cast<unsigned char>(0x65 + i);
  p.set_payload_size(40);
  for (int i = 0; i < 40; ++i) p.get_payload_ptr()[i] = payload[i];
  p.set_contrib_source(0, 0x11111111);
  p.set_contrib_source(1, 0x22222222);
  unsigned char e1[] = {0x10, 0xAA};
  unsigned char e2[] = {0x21, 0xBB, 0xCC};
  p.add_onebyte_extension_element(1, e1, 2);
  p.add_onebyte_extension_element(2, e2, 3);
  return PacketBytes(p);
}

Bytes XorFecPacket() {
  CRTPFECPacket f;
  f.set_payload_type(110);
  f.set_sequence_number(700);
  f.set_timestamp(3000);
  f.set_fec_sequence_number_base(100);
  f.set_fec_mask(0xE00000);
  f.set_fec_recover_payload_type(98);
  f.set_fec_recover_length(30);
  f.set_fec_recover_timestamp(3000);
  f.set_payload_size(12 + 30);
  return PacketBytes(f);
}

Bytes RsFecPacket() {
  CRTPRSPacket r;
  r.set_payload_type(111);
  r.set_sequence_number(900);
  r.set_timestamp(3000);
  r.set_payload_size(8 + 40);
  r.set_rs_sequence_number_base(100);
  r.set_rs_recover_length(52);
  r.set_rs_index(1);
  r.set_rs_count(2);
  r.set_rs_mask(4);
  return PacketBytes(r);
}

void WritePacketSeeds(SeedWriter& w) {
  // Operations: get_extension, add elements, set_extension, validate, copy.
  Bytes ops{0, 0xBE, 0xDE, 40, 2, 2, 2, 0x31, 0x77, 3, 0x41, 1, 2, 1, 0x12, 0x34, 8, 1, 2, 8, 7, 0};
  w.Write("fuzz_rtp_packet", "media_ext", PacketSeed(0, MediaWithExtension(), ops));
  w.Write("fuzz_rtp_packet", "xor_fec", PacketSeed(1, XorFecPacket(), {6, 8, 7, 1, 20}));
  w.Write("fuzz_rtp_packet", "rs_fec", PacketSeed(2, RsFecPacket(), {6, 8, 5, 9, 1}));
  w.Write("fuzz_rtp_packet", "short", PacketSeed(0, {0x80, 0xE2, 0x00}, {3, 1, 8}));
}

Bytes Build(int (*build)(ITevRTCPStack*, unsigned char*, int*), ITevRTCPStack* s) {
  Bytes buf(1500);
  int len = static_cast<int>(buf.size());
  if (build(s, buf.data(), &len) != 0) return {};
  buf.resize(static_cast<size_t>(len));
  return buf;
}

int BuildSR(ITevRTCPStack* s, unsigned char* buf, int* len) {
  rtcp_sender_info_t info{0x83AA7E80, 0x10000000, 90000, 120, 64000};
  rtcp_report_block_t blocks[2] = {};
  blocks[0].ssrc = 0x1111;
  blocks[0].fraction_lost = 12;
  blocks[0].cumulative_lost = 300;
  blocks[1].ssrc = 0x2222;
  blocks[1].jitter = 77;
  return s->BuildSRPacket(0xABCD, &info, blocks, 2, buf, len);
}
int BuildRR(ITevRTCPStack* s, unsigned char* buf, int* len) {
  rtcp_report_block_t block{};
  block.ssrc = 0x3333;
  block.highest_seq = 65000;
  return s->BuildRRPacket(0xABCD, &block, 1, buf, len);
}
int BuildSDES(ITevRTCPStack* s, unsigned char* buf, int* len) {
  rtcp_sdes_chunk_t chunks[2] = {};
  chunks[0].ssrc = 0xABCD;
  chunks[0].type = 1;
  chunks[0].length = 5;
  for (int i = 0; i < 5; ++i) chunks[0].text[i] = static_cast<uint8_t>('a' + i);
  chunks[1].ssrc = 0xBCDE;
  chunks[1].type = 2;
  chunks[1].length = 3;
  for (int i = 0; i < 3; ++i) chunks[1].text[i] = static_cast<uint8_t>('x' + i);
  return s->BuildSDESPacket(chunks, 2, buf, len);
}
int BuildBYE(ITevRTCPStack* s, unsigned char* buf, int* len) {
  uint32_t ssrcs[] = {0xABCD, 0x1234};
  return s->BuildBYEPacket(ssrcs, 2, buf, len);
}
int BuildAPP(ITevRTCPStack* s, unsigned char* buf, int* len) {
  const unsigned char name[] = {'t', 'e', 'v', '1'};
  const unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8};
  return s->BuildAPPPacket(0xABCD, 3, name, data, 8, buf, len);
}
int BuildNack(ITevRTCPStack* s, unsigned char* buf, int* len) {
  const unsigned char fci[] = {0x01, 0x00, 0x00, 0x05};
  return s->BuildRTPFBPacket(0xABCD, 0x5555, 1, fci, 4, buf, len);
}
int BuildPli(ITevRTCPStack* s, unsigned char* buf, int* len) {
  return s->BuildPSFBPacket(0xABCD, 0x5555, 1, nullptr, 0, buf, len);
}

// RTCP target framing: [length cut:2] [capacity] [bytes].
Bytes RtcpSeed(const Bytes& packet, uint16_t cut, uint8_t cap) {
  Bytes seed{static_cast<uint8_t>(cut >> 8), static_cast<uint8_t>(cut), cap};
  seed.insert(seed.end(), packet.begin(), packet.end());
  return seed;
}

// Round-trip framing: [0x80] [kind] fields..., capacity last (see
// rtcp_round_trip.cpp); the capacity 0x0200 leaves room for every kind.
void WriteRoundTripSeeds(SeedWriter& w) {
  auto fill = [](Bytes seed, size_t field_bytes) {
    for (size_t i = 0; i < field_bytes; ++i) seed.push_back(static_cast<uint8_t>(0x10 + i));
    seed.push_back(0x02);
    seed.push_back(0x00);
    return seed;
  };
  Bytes sr{0x80, 0, 0xAB, 0xCD, 0x00, 0x01};
  for (int i = 0; i < 20; ++i) sr.push_back(static_cast<uint8_t>(i));
  sr.push_back(2);  // two report blocks of 25 field bytes each
  w.Write("fuzz_rtcp", "round_trip_sr", fill(sr, 50));
  w.Write("fuzz_rtcp", "round_trip_bye", fill({0x80, 2, 3}, 12));
  w.Write("fuzz_rtcp", "round_trip_app", fill({0x80, 3, 0, 1, 2, 3, 4, 't', 'e', 'v', '1', 5, 2}, 8));
  w.Write("fuzz_rtcp", "round_trip_pli", fill({0x80, 4, 2, 0, 0, 0, 9, 0, 0, 0, 7, 1, 0}, 0));
  // Two chunks: a CNAME "hello", then one with the null item only.
  w.Write("fuzz_rtcp", "round_trip_sdes",
          fill({0x80, 6, 2, 0, 0, 0, 1, 1, 5, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 2, 0, 0}, 0));
}

// One seed per packet type and one compound, as the stack of one wire form
// builds them; prefix keeps the two forms' files apart.
void WriteStackSeeds(SeedWriter& w, ITevRTCPStack* s, const std::string& prefix) {
  struct Kind {
    const char* name;
    int (*build)(ITevRTCPStack*, unsigned char*, int*);
  };
  const Kind kinds[] = {{"sr", BuildSR},   {"rr", BuildRR},   {"sdes", BuildSDES}, {"bye", BuildBYE},
                        {"app", BuildAPP}, {"nack", BuildNack}, {"pli", BuildPli}};
  std::vector<Bytes> all;
  for (const Kind& k : kinds) {
    Bytes p = Build(k.build, s);
    all.push_back(p);
    w.Write("fuzz_rtcp", prefix + k.name, RtcpSeed(p, static_cast<uint16_t>(p.size() - 4), 4));
  }
  const unsigned char* parts[] = {all[0].data(), all[2].data(), all[3].data()};
  const int lens[] = {static_cast<int>(all[0].size()), static_cast<int>(all[2].size()),
                      static_cast<int>(all[3].size())};
  Bytes compound(2000);
  int len = static_cast<int>(compound.size());
  if (s->BuildCompoundPacket(parts, lens, 3, compound.data(), &len) == 0) {
    compound.resize(static_cast<size_t>(len));
    w.Write("fuzz_rtcp", prefix + "compound", RtcpSeed(compound, static_cast<uint16_t>(lens[0]), 8));
  }
}

void WriteRtcpSeeds(SeedWriter& w) {
  ITevRTCPStack* documented = nullptr;
  ITevRTCPStack* rfc3550 = nullptr;
  CreateTevRTCPStack(&documented);
  CreateTevRTCPStackRfc3550(&rfc3550);
  if (documented != nullptr) WriteStackSeeds(w, documented, "");
  if (rfc3550 != nullptr) WriteStackSeeds(w, rfc3550, "rfc3550_");
  WriteRoundTripSeeds(w);
  DestroyTevRTCPStack(documented);
  DestroyTevRTCPStack(rfc3550);
}

// Decode target framing: [mode] [shape] [parity count] then blocks and positions.
void WriteDecodeSeeds(SeedWriter& w) {
  Bytes round_trip{0, 3, 2};  // k = 4, n = 6
  for (int b = 0; b < 4; ++b) {
    round_trip.push_back(static_cast<uint8_t>(10 + 7 * b));
    for (int i = 0; i < 10 + 7 * b; ++i) round_trip.push_back(static_cast<uint8_t>(i * 31 + b));
  }
  round_trip.insert(round_trip.end(), {5, 1, 3, 0, 4, 0, 2, 3, 1});
  w.Write("fuzz_rs_decode", "round_trip_4_6", round_trip);
  Bytes twice{1, 2, 1, 4, 1, 2, 3, 4, 4, 5, 6, 7, 8, 4, 9, 9, 9, 9, 0, 1, 1, 3, 0, 1, 2};
  w.Write("fuzz_rs_decode", "repeated_position", twice);
  Bytes common{2, 0, 2, 6, 1, 2, 3, 4, 5, 6, 6, 2, 1, 0};
  w.Write("fuzz_rs_decode", "common_size_k1", common);
  Bytes large{0, 0xC0, 0x78, 0x10};  // k = 121 with 16 parity blocks
  w.Write("fuzz_rs_decode", "large_code", large);
}

// Oracle framing: [stream seed:4] [frames] then per frame the units, one loss
// byte per media packet (lost when its low three bits are 0), the scheme and
// its parameters and loss bytes (see fuzz_recovery_oracle.cpp).
void WriteOracleSeeds(SeedWriter& w) {
  // One frame: an FU-A unit of 3002 bytes (three packets) and a 501-byte
  // single unit; the second packet lost.
  const Bytes frame{0, 0, 0, 1, 0, 1, 1, 0x0B, 0xB8, 0x05, 0, 0x01, 0xF4, 0x01, 1, 0, 1, 1};
  Bytes xor_one_lost = frame;
  xor_one_lost.insert(xor_one_lost.end(), {1, 3, 1});  // one XOR group of four, kept
  w.Write("fuzz_recovery_oracle", "xor_one_lost", xor_one_lost);
  Bytes rs_two_lost = frame;
  rs_two_lost[17] = 0;                                  // the fourth packet lost too
  rs_two_lost.insert(rs_two_lost.end(), {2, 1, 1, 1});  // RS with m = 2, both kept
  w.Write("fuzz_recovery_oracle", "rs_two_lost", rs_two_lost);
  // A STAP-A unit of two NAL units and no parity, nothing lost.
  w.Write("fuzz_recovery_oracle", "stap_clean", {0, 0, 0, 2, 0, 0, 2, 0, 9, 0x07, 19, 0x08, 1, 0});
}

}  // namespace
}  // namespace tevrtp_fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  tevrtp_fuzz::SeedWriter writer(argv[1]);
  tevrtp_fuzz::WritePacketSeeds(writer);
  tevrtp_fuzz::WriteRtcpSeeds(writer);
  tevrtp_fuzz::WriteDecodeSeeds(writer);
  tevrtp_fuzz::WriteOracleSeeds(writer);
#ifdef TEVRTP_SEEDS_WITH_SESSION
  tevrtp_fuzz::WriteReceiveSeeds(writer);
#endif
  return writer.ok() ? 0 : 1;
}
