// How often the receive path asks where a stored packet's unit starts: once,
// when the packet is listed in its frame. Its delivery takes the record that
// listing found (dealPacketOfUnit), so a packet stored, rebuilt or completing
// a joined FU-A unit costs one unit walk, not one per step of its way to the
// sink (an STAP-A packet's later units, delivered after a sink call, look
// theirs up); and the record it takes is its own, so every unit is marked
// delivered in the record of its first packet's frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "reference_switch.h"
#include "rtp_fec_packet.h"
#include "session_snapshot.h"
#include "svc_session.h"

namespace differential_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The reference walks, counting the questions of where a unit starts.
class CountingWalks : public ReferenceWalks {
 public:
  int UnitStart(CMMRTPSessionBase& session, unsigned short seq, unsigned short* start) override {
    starts += 1;
    return ReferenceWalks::UnitStart(session, seq, start);
  }
  int starts = 0;
};

Bytes Wire(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

enum class Build { kSingle, kFuA, kStapA };

struct LookupCase {
  std::string name;
  Build build;
  int packets;             // FU-A fragments, or the NAL units of one STAP-A packet
  std::vector<int> order;  // indexes into the media packets, as they arrive
  bool xorFec;             // an XOR FEC packet over all of them arrives last
  int walks;               // unit walks in all: one per stored (or rebuilt) packet,
                           // and one per STAP-A unit after the first
  std::size_t deliveries;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

// The media packets of the case, built by a sending session.
std::vector<CTevRtpPacket> Media(CMMRTPSession4SVC& sender, const LookupCase& c) {
  const int media = c.build == Build::kFuA ? c.packets : 1;
  std::vector<CTevRtpPacket> out(static_cast<std::size_t>(media));
  std::vector<std::vector<unsigned char>> nals(c.build == Build::kStapA ? static_cast<std::size_t>(c.packets) : 1);
  std::vector<int> lens;
  std::vector<unsigned char*> bufs;
  for (std::size_t n = 0; n < nals.size(); ++n) {
    nals[n].resize(c.build == Build::kFuA ? static_cast<std::size_t>(300 * c.packets) : 40 + n);
    nals[n][0] = 0x65;
    for (std::size_t i = 1; i < nals[n].size(); ++i) nals[n][i] = static_cast<unsigned char>(i * 13 + n);
    lens.push_back(static_cast<int>(nals[n].size()));
    bufs.push_back(nals[n].data());
  }
  int built = -1;
  switch (c.build) {
    case Build::kSingle: built = sender.CreateSinglePacket(9000, lens[0], bufs[0], out.data()); break;
    case Build::kFuA: built = sender.CreateFuaPackets(9000, lens[0], bufs[0], c.packets, out.data()); break;
    case Build::kStapA:
      built = sender.CreateStapaPacket(9000, c.packets, lens.data(), bufs.data(), out.data());
      break;
  }
  EXPECT_EQ(built, 0);
  return out;
}

class UnitLookupCountTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(UnitLookupCountTest, EveryStoredPacketWalksToItsUnitOnce) {
  const LookupCase& c = GetParam();
  CopyingSink unused;
  CMMRTPSession4SVC sender(&unused, 0x51);
  std::vector<CTevRtpPacket> media = Media(sender, c);
  const int count = static_cast<int>(media.size());
  CRTPFECPacket fec;
  if (c.xorFec) {
    ASSERT_EQ(sender.CreateXorFecPackets(media.data(), count, (1u << count) - 1, &fec), 0);
  }

  CopyingSink sink;
  CMMRTPSession4SVC receiver(&sink, 0x52);
  CountingWalks walks;
  ReceiveReferenceSwitch::UseWalks(receiver, &walks);
  for (int i : c.order) {
    Bytes d = Wire(media[static_cast<std::size_t>(i)]);
    receiver.InputReceivedData(d.data(), static_cast<int>(d.size()), 10);
  }
  if (c.xorFec) {
    Bytes d = Wire(fec);
    receiver.InputReceivedData(d.data(), static_cast<int>(d.size()), 10);
  }

  EXPECT_EQ(walks.starts, c.walks);
  ASSERT_EQ(sink.got.size(), c.deliveries);
  for (const Delivery& d : sink.got) EXPECT_EQ(d.type, packet_type_complete);
  const unit_info_t* unit = receiver.receiveStore().Unit(9000, media[0].get_sequence_number());
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->packetCount, count);
  EXPECT_EQ(unit->complete, 1);
  EXPECT_EQ(unit->delivered, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, UnitLookupCountTest,
    ::testing::Values(LookupCase{"SingleNalUnit", Build::kSingle, 1, {0}, false, 1, 1},
                      LookupCase{"FragmentsInOrder", Build::kFuA, 3, {0, 1, 2}, false, 3, 1},
                      LookupCase{"FragmentsLastFirst", Build::kFuA, 3, {2, 1, 0}, false, 3, 1},
                      LookupCase{"StartFragmentLast", Build::kFuA, 4, {1, 3, 2, 0}, false, 4, 1},
                      LookupCase{"MiddleFragmentRebuilt", Build::kFuA, 3, {0, 2}, true, 3, 1},
                      LookupCase{"AggregationOfThree", Build::kStapA, 3, {0}, false, 3, 3}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

}  // namespace
}  // namespace differential_test
