// NAL unit packetization: single NAL unit, STAP-A and FU-A packets.
#include <algorithm>
#include <memory>

#include "send_test_util.h"

namespace {

using send_test::Bytes;
using send_test::NalUnit;
using send_test::PayloadOf;
using send_test::Ptr;
using send_test::SessionTest;
using tevrtp_test::CapturedLine;

// Drives the session's packet writers both through the Create calls and through the header and
// payload steps beneath them, and compares payload bytes, RTP fields, counters and trace lines. A
// Create call stamps a header first and then has a writer fill the payload, so the refusals differ
// in what they leave behind: some come before the stamp, others after it or after earlier packets
// are already built. The first byte of a unit is kept in the session's NalHeader, which later FU-A
// fragments depend on. The expected trace lines stand in the order of the calls, so moving a call
// means moving its line.
struct FuaCase {
  int nal_len;
  int count;
  // Sizes include the FU indicator and the FU header, so each is two more than the unit bytes
  // carried, and 2 means an empty fragment.
  std::vector<int> payload_sizes;
};

class FuaPackets : public SessionTest, public ::testing::WithParamInterface<FuaCase> {};

// The NAL header 0x65 (NRI 3, type 5) gives FU indicator 0x7C and FU
// headers 0x85 / 0x05 / 0x45 (RFC 6184 section 5.8).
TEST_P(FuaPackets, CutsTheUnitBehindFuIndicatorAndHeader) {
  const FuaCase& c = GetParam();
  const Bytes nal = NalUnit(0x65, c.nal_len);
  std::vector<CTevRtpPacket> packets(static_cast<std::size_t>(c.count));
  // The start value is read rather than assumed. The casts to unsigned short below keep the
  // comparison right when the number wraps during the run.
  const unsigned short seq = session.MediaSequenceNumber;
  ASSERT_EQ(session.CreateFuaPackets(90000, c.nal_len, const_cast<unsigned char*>(nal.data()), c.count, packets.data()),
            0);
  Bytes joined;
  for (int i = 0; i < c.count; ++i) {
    SCOPED_TRACE(i);
    CTevRtpPacket& p = packets[static_cast<std::size_t>(i)];
    const Bytes payload = PayloadOf(p);
    // This has to stop the test on a mismatch, because the lines below index the payload and skip
    // its first two bytes.
    ASSERT_EQ(static_cast<int>(payload.size()), c.payload_sizes[static_cast<std::size_t>(i)]);
    EXPECT_EQ(p.get_sequence_number(), static_cast<unsigned short>(seq + i));
    EXPECT_EQ(p.get_timestamp(), 90000u);
    EXPECT_EQ(p.get_marker_flag(), i + 1 == c.count);
    EXPECT_EQ(p.get_payload_type(), 98u);
    EXPECT_EQ(payload[0], 0x7C);
    // Only the outer packets carry a flag: for three packets the values are 0x85, 0x05 and 0x45.
    // With two packets or more, start and end never meet in one header.
    const std::uint8_t fu_header = (i == 0 ? 0x80 : 0x00) | (i + 1 == c.count ? 0x40 : 0x00) | 0x05;
    EXPECT_EQ(payload[1], fu_header);
    joined.insert(joined.end(), payload.begin() + 2, payload.end());
  }
  // The header byte is not sent as such; its bits travel in the two FU bytes. The joined fragments
  // therefore equal the unit from its second byte on.
  EXPECT_EQ(joined, Bytes(nal.begin() + 1, nal.end()));
  EXPECT_EQ(session.MediaSequenceNumber, static_cast<unsigned short>(seq + c.count));
  EXPECT_EQ(session.CreatedMediaPacketNumber, static_cast<unsigned int>(c.count));
  EXPECT_TRUE(Lines().empty());
}

// The fragment length is nal_len / count rounded up, and the first fragment gives up the header
// byte. For 10 bytes in 11 packets the length is 1: the first packet has only its FU bytes (2),
// nine packets carry one byte each (3), and the last has nothing left (2).
INSTANTIATE_TEST_SUITE_P(Layouts, FuaPackets,
                         ::testing::Values(FuaCase{3000, 3, {1001, 1002, 1002}},  // fragment 1000
                                           FuaCase{10, 4, {4, 5, 5, 3}},          // fragments 3, 3, 3, 1
                                           FuaCase{10, 6, {3, 4, 4, 4, 4, 2}},    // last fragment empty
                                           FuaCase{10, 11, {2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2}}, FuaCase{2, 2, {2, 3}}));

// One fragment would be start and end at once, which RFC 6184 forbids in an FU header. With a
// count of 1 the unit goes out whole, with no FU bytes.
TEST_F(SessionTest, FuaOfOnePacketIsASingleNalUnitPacket) {
  const Bytes nal = NalUnit(0x41, 50);
  CTevRtpPacket p;
  ASSERT_EQ(session.CreateFuaPackets(5, 50, const_cast<unsigned char*>(nal.data()), 1, &p), 0);
  EXPECT_EQ(PayloadOf(p), nal);
  EXPECT_TRUE(p.get_marker_flag());
  EXPECT_EQ(session.CreatedMediaPacketNumber, 1u);
}

// A negative count means there is nothing to do: the result is 0, with no trace line and no
// sequence number used. A count of zero is handled differently and is among the refusals below.
TEST_F(SessionTest, FuaWithNegativeCountBuildsNothing) {
  const Bytes nal = NalUnit(0x41, 50);
  CTevRtpPacket p;
  const unsigned short seq = session.MediaSequenceNumber;
  EXPECT_EQ(session.CreateFuaPackets(5, 50, const_cast<unsigned char*>(nal.data()), -2, &p), 0);
  EXPECT_EQ(session.MediaSequenceNumber, seq);
  EXPECT_EQ(p.get_packet_size(), 0);
  EXPECT_TRUE(Lines().empty());
}

struct FuaRefusal {
  int nal_len;
  int count;
};

class FuaRefusals : public SessionTest, public ::testing::WithParamInterface<FuaRefusal> {};

// A zero count would divide by zero; a count so large that fragments would
// come out negative, and units without a header byte, cannot be cut.
TEST_P(FuaRefusals, RefuseBeforeAnyPacketIsTouched) {
  const FuaRefusal& c = GetParam();
  // The buffer is longer than the largest nal_len in the table, so the lengths and counts alone
  // cause the refusal.
  const Bytes nal = NalUnit(0x41, 16);
  // Eight packets cover the largest count in the table, 7, so the array has room even if a layout
  // were accepted by mistake.
  CTevRtpPacket packets[8];
  const unsigned short seq = session.MediaSequenceNumber;
  EXPECT_EQ(session.CreateFuaPackets(5, c.nal_len, const_cast<unsigned char*>(nal.data()), c.count, packets), -1);
  EXPECT_EQ(session.MediaSequenceNumber, seq);
  EXPECT_EQ(session.CreatedMediaPacketNumber, 0u);
  for (CTevRtpPacket& p : packets) EXPECT_EQ(p.get_packet_size(), 0);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateFuaPackets invalid parameter: nal_len = " + std::to_string(c.nal_len) +
            ", packet_count = " + std::to_string(c.count))};
  EXPECT_EQ(Lines(), expected);
}

// The limit is passed when all fragments but the last already need more than the unit has. 10
// bytes in 6 packets still fit (2 * 5 = 10); 7 packets would need 12. The pair {0, 1} shows that
// the length is checked before a count of 1 is turned into a single packet, since the trace line
// names CreateFuaPackets.
INSTANTIATE_TEST_SUITE_P(Counts, FuaRefusals,
                         ::testing::Values(FuaRefusal{10, 0}, FuaRefusal{10, 7},  // 2 * 6 > 10
                                           FuaRefusal{3, 5},                      // 1 * 4 > 3
                                           FuaRefusal{0, 2}, FuaRefusal{0, 1}, FuaRefusal{-5, 2}));

TEST_F(SessionTest, NullArgumentsAreRefusedWithoutConsumingSequenceNumbers) {
  unsigned char nal[4] = {0x41, 1, 2, 3};
  unsigned char* bufs[1] = {nal};
  CTevRtpPacket p;
  const unsigned short seq = session.MediaSequenceNumber;
  EXPECT_EQ(session.CreateSinglePacket(1, 4, nullptr, &p), -1);
  EXPECT_EQ(session.CreateSinglePacket(1, 4, nal, nullptr), -1);
  EXPECT_EQ(session.CreateStapaPacket(1, 1, nullptr, bufs, &p), -1);
  // Two packets are announced but only one stands behind the pointer. This relies on the null
  // check coming before any packet is touched.
  EXPECT_EQ(session.CreateFuaPackets(1, 4, nullptr, 2, &p), -1);
  EXPECT_EQ(session.MediaSequenceNumber, seq);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateSinglePacket invalid parameter: nal_buf = 0x0, pRtpPacket = " + Ptr(&p)),
      Error("CMMRTPSessionBase::CreateSinglePacket invalid parameter: nal_buf = " + Ptr(nal) + ", pRtpPacket = 0x0"),
      Error("CMMRTPSessionBase::CreateStapaPacket invalid parameter: nal_buf = " + Ptr(bufs) +
            ", nal_len = 0x0, pRtpPacket = " + Ptr(&p)),
      Error("CMMRTPSessionBase::CreateFuaPackets invalid parameter: nal_buf = 0x0, pRtpPacket = " + Ptr(&p)),
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(SessionTest, SinglePacketCarriesTheWholeUnit) {
  const Bytes nal = NalUnit(0x67, 100);
  CTevRtpPacket p;
  const unsigned short seq = session.MediaSequenceNumber;
  ASSERT_EQ(session.CreateSinglePacket(3000, 100, const_cast<unsigned char*>(nal.data()), &p), 0);
  EXPECT_EQ(PayloadOf(p), nal);
  // 12 bytes of RTP header plus the 100 bytes of the unit.
  EXPECT_EQ(p.get_packet_size(), 112);
  EXPECT_EQ(p.get_sequence_number(), seq);
  EXPECT_TRUE(p.get_marker_flag());
  // Writing a single packet also records the unit's first byte in the session.
  EXPECT_EQ(session.NalHeader, 0x67);
  EXPECT_EQ(session.CreatedMediaPacketNumber, 1u);
}

TEST_F(SessionTest, SinglePacketRefusesUnitsWithoutHeaderByte) {
  unsigned char nal[1] = {0x41};
  CTevRtpPacket p;
  const unsigned short seq = session.MediaSequenceNumber;
  // A negative length is caught by CreateSinglePacket itself, before a header is stamped, so the
  // sequence number stays as it was.
  EXPECT_EQ(session.CreateSinglePacket(1, -1, nal, &p), -1);
  EXPECT_EQ(session.MediaSequenceNumber, seq);
  // Length 0 passes that first check and is refused one step later by the payload writer, as the
  // different function name in the second trace line shows.
  EXPECT_EQ(session.CreateSinglePacket(1, 0, nal, &p), -1);
  EXPECT_EQ(p.get_payload_size(), 0);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSessionBase::CreateSinglePacket invalid parameter: nal_len = -1"),
      Error("CMMRTPSession4SVC::setSinglePayload invalid length, len = 0"),
  };
  EXPECT_EQ(Lines(), expected);
}

// STAP-A header choice (RFC 6184 section 5.7.1): F and NRI of the first
// unit with the highest NRI.
TEST_F(SessionTest, StapaHeaderFollowsTheMostImportantUnit) {
  const Bytes u1 = NalUnit(0x06, 5);
  const Bytes u2 = NalUnit(0x67, 20);
  const Bytes u3 = NalUnit(0x68, 4);
  CTevRtpPacket p;
  // The steps are called one by one so that the STAP-A header can be read after each unit. The
  // header must be stamped first, because the writers add their bytes behind it.
  ASSERT_EQ(session.setPacketHeader(1, &p), 0);
  ASSERT_EQ(session.setAUPayload(1, 5, const_cast<unsigned char*>(u1.data()), &p), 0);
  // Type 24 (0x18) with the NRI 0 of the first unit, 0x06.
  EXPECT_EQ(PayloadOf(p)[0], 0x18);
  ASSERT_EQ(session.setAUPayload(2, 20, const_cast<unsigned char*>(u2.data()), &p), 0);
  // Unit 0x67 has NRI 3, so the byte already written is changed to 0x60 | 0x18 = 0x78. Unit 0x68
  // has the same NRI and leaves it alone.
  EXPECT_EQ(PayloadOf(p)[0], 0x78);
  ASSERT_EQ(session.setAUPayload(3, 4, const_cast<unsigned char*>(u3.data()), &p), 0);
  // Each unit follows its own 16-bit big-endian size: 5, 20 (0x14) and 4.
  Bytes expected = {0x78, 0x00, 0x05};
  expected.insert(expected.end(), u1.begin(), u1.end());
  expected.insert(expected.end(), {0x00, 0x14});
  expected.insert(expected.end(), u2.begin(), u2.end());
  expected.insert(expected.end(), {0x00, 0x04});
  expected.insert(expected.end(), u3.begin(), u3.end());
  EXPECT_EQ(PayloadOf(p), expected);
  // One header byte, then a two-byte size with each unit: 1 + 7 + 22 + 6.
  EXPECT_EQ(p.get_payload_size(), 36);
}

// Each entry of headers is the first byte of one three-byte unit, in packet order; the order
// matters when two units share the highest NRI.
struct StapHeaderCase {
  std::vector<std::uint8_t> headers;
  std::uint8_t expected;
};

class StapaHeaders : public SessionTest, public ::testing::WithParamInterface<StapHeaderCase> {};

TEST_P(StapaHeaders, ChooseFAndNri) {
  const StapHeaderCase& c = GetParam();
  std::vector<Bytes> units;
  std::vector<unsigned char*> bufs;
  std::vector<int> lens;
  for (std::uint8_t h : c.headers) units.push_back(NalUnit(h, 3));
  for (Bytes& u : units) {
    bufs.push_back(u.data());
    lens.push_back(3);
  }
  CTevRtpPacket p;
  ASSERT_EQ(session.CreateStapaPacket(1, static_cast<int>(units.size()), lens.data(), bufs.data(), &p), 0);
  EXPECT_EQ(PayloadOf(p)[0], c.expected);
}

// In the second case 0x21 has NRI 1 and 0xC5 has F set and NRI 2, so the result is 0x80 | 0x40 |
// 0x18 = 0xD8.
INSTANTIATE_TEST_SUITE_P(Choices, StapaHeaders,
                         ::testing::Values(StapHeaderCase{{0x06, 0x01, 0x05}, 0x18},  // all NRI 0, F 0
                                           StapHeaderCase{{0x21, 0xC5}, 0xD8},        // F comes with NRI 2
                                           StapHeaderCase{{0x41, 0xC1}, 0x58},        // tie keeps the earlier
                                           StapHeaderCase{{0xE1, 0x61}, 0xF8}));      // tie keeps F of the first

TEST_F(SessionTest, StapaOfTwoUnitsIsOnePacket) {
  Bytes u1 = NalUnit(0x41, 5);
  Bytes u2 = NalUnit(0x01, 3);
  int lens[2] = {5, 3};
  unsigned char* bufs[2] = {u1.data(), u2.data()};
  CTevRtpPacket p;
  const unsigned short seq = session.MediaSequenceNumber;
  ASSERT_EQ(session.CreateStapaPacket(77, 2, lens, bufs, &p), 0);
  // 1 + (2 + 5) + (2 + 3) = 13 payload bytes. Both units share one sequence number and count as
  // one created packet.
  EXPECT_EQ(p.get_payload_size(), 13);
  EXPECT_EQ(p.get_packet_size(), 25);
  EXPECT_TRUE(p.get_marker_flag());
  EXPECT_EQ(p.get_sequence_number(), seq);
  EXPECT_EQ(session.MediaSequenceNumber, static_cast<unsigned short>(seq + 1));
  EXPECT_EQ(session.CreatedMediaPacketNumber, 1u);

  // No unit: the stamped header alone, with the sizes of a fresh header.
  ASSERT_EQ(session.CreateStapaPacket(78, 0, lens, bufs, &p), 0);
  EXPECT_EQ(p.get_payload_size(), 0);
  EXPECT_EQ(p.get_timestamp(), 78u);
}

// The 16-bit size field holds 65535 at most; a longer unit would be
// announced with a wrong size.
TEST_F(SessionTest, StapaRefusesUnitsBeyondTheSizeField) {
  Bytes big = NalUnit(0x41, 65536);
  CTevRtpPacket p(70000);
  ASSERT_EQ(session.setPacketHeader(1, &p), 0);
  EXPECT_EQ(session.setAUPayload(1, 65535, big.data(), &p), 0);
  EXPECT_EQ(PayloadOf(p)[1], 0xFF);
  EXPECT_EQ(PayloadOf(p)[2], 0xFF);

  int lens[1] = {65536};
  unsigned char* bufs[1] = {big.data()};
  Lines();
  EXPECT_EQ(session.CreateStapaPacket(1, 1, lens, bufs, &p), -1);
  // Refused before anything is written: the packet keeps its unit.
  EXPECT_EQ(p.get_payload_size(), 1 + 2 + 65535);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSession4SVC::setAUPayload unit is too long for a STAP-A size field, len = 65536"),
      Warning("CMMRTPSessionBase::CreateStapaPacket ret = -1, nal_index = 1"),
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(SessionTest, StapaRefusesANullOrEmptyUnit) {
  Bytes u1 = NalUnit(0x41, 5);
  int lens[2] = {5, 3};
  unsigned char* bufs[2] = {u1.data(), nullptr};
  CTevRtpPacket p;
  EXPECT_EQ(session.CreateStapaPacket(1, 2, lens, bufs, &p), -1);
  lens[1] = 0;
  // With a valid pointer back in place, the zero length is the only reason left for a refusal. The
  // first unit is accepted in both calls, and units are counted from 1, hence nal_index = 2.
  bufs[1] = u1.data();
  EXPECT_EQ(session.CreateStapaPacket(1, 2, lens, bufs, &p), -1);
  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSession4SVC::setAUPayload invalid parameter: packet = " + Ptr(&p) + ", data = 0x0"),
      Warning("CMMRTPSessionBase::CreateStapaPacket ret = -1, nal_index = 2"),
      Error("CMMRTPSession4SVC::setAUPayload invalid length, len = 0"),
      Warning("CMMRTPSessionBase::CreateStapaPacket ret = -1, nal_index = 2"),
  };
  EXPECT_EQ(Lines(), expected);
}

// Packets too small for what the writers would put in: refused with the
// sizes, nothing written past the buffer (the sanitizer build checks the
// exact-size buffers).
TEST_F(SessionTest, PayloadWritersRefusePacketsTooSmall) {
  Bytes nal = NalUnit(0x65, 3000);
  CTevRtpPacket fua[3] = {1248, 1013, 1248};  // the second needs 12 + 2 + 1000
  EXPECT_EQ(session.CreateFuaPackets(1, 3000, nal.data(), 3, fua), -1);
  // Every fragment is checked before the first is built.
  EXPECT_EQ(fua[0].get_payload_size(), 0);
  EXPECT_EQ(fua[0].get_sequence_number(), 0);
  EXPECT_EQ(fua[1].get_payload_size(), 0);

  CTevRtpPacket single(111);
  EXPECT_EQ(session.CreateSinglePacket(1, 100, nal.data(), &single), -1);
  EXPECT_EQ(single.get_payload_size(), 0);

  int lens[2] = {10, 10};
  unsigned char* bufs[2] = {nal.data(), nal.data()};
  CTevRtpPacket stap(12 + 1 + 12 + 11);
  EXPECT_EQ(session.CreateStapaPacket(1, 2, lens, bufs, &stap), -1);
  EXPECT_EQ(stap.get_payload_size(), 0);

  const std::vector<CapturedLine> expected = {
      Error("CMMRTPSession4SVC::setFUPayload packet buffer is too small, bufferSize = 1013, needSize = 1014"),
      Warning("CMMRTPSessionBase::CreateFuaPackets ret = -1, packet_index = 2"),
      Error("CMMRTPSession4SVC::setSinglePayload packet buffer is too small, bufferSize = 111, needSize = 112"),
      Error("CMMRTPSession4SVC::setAUPayload packet buffer is too small, bufferSize = 36, needSize = 37"),
      Warning("CMMRTPSessionBase::CreateStapaPacket ret = -1, nal_index = 2"),
  };
  EXPECT_EQ(Lines(), expected);
}

struct RefusedCall {
  const char* name;
  // Makes one refused packetizing call on session with packets of its own.
  int (*call)(CMMRTPSession4SVC& session, CTevRtpPacket* packets);
  std::size_t packet_count;  // at most 3
  int packet_size;
};

class RefusedPacketizing : public SessionTest, public ::testing::WithParamInterface<RefusedCall> {};

// A refused call takes no sequence number and writes no packet, so the next
// packet built follows the last one sent with no gap a receiver would count
// as a loss, and RS parity over the packets sent stays possible.
TEST_P(RefusedPacketizing, TakesNoSequenceNumberAndWritesNoPacket) {
  const RefusedCall& c = GetParam();
  CTevRtpPacket packets[3] = {c.packet_size, c.packet_size, c.packet_size};
  for (CTevRtpPacket& p : packets) std::fill(p.get_buffer(), p.get_buffer() + p.get_buffer_size(), 0xA5);
  const unsigned short seq = session.MediaSequenceNumber;
  const unsigned int created = session.CreatedMediaPacketNumber;
  EXPECT_EQ(c.call(session, packets), -1);
  EXPECT_EQ(session.MediaSequenceNumber, seq);
  EXPECT_EQ(session.CreatedMediaPacketNumber, created);
  for (std::size_t i = 0; i < c.packet_count; ++i) {
    SCOPED_TRACE(i);
    CTevRtpPacket& p = packets[i];
    EXPECT_EQ(p.get_payload_size(), 0);
    EXPECT_EQ(Bytes(p.get_buffer(), p.get_buffer() + p.get_buffer_size()),
              Bytes(static_cast<std::size_t>(p.get_buffer_size()), 0xA5));
  }
  EXPECT_FALSE(Lines().empty());
}

Bytes& SharedUnit() {
  static Bytes unit = NalUnit(0x65, 3595);
  return unit;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPacketizing,
    ::testing::Values(
        // ceil(3595 / 3) = 1199 data bytes behind 2 FU bytes: 1213 > 1212.
        RefusedCall{"FuaLastFragmentTooLarge",
                    [](CMMRTPSession4SVC& s, CTevRtpPacket* p) {
                      return s.CreateFuaPackets(1, 3595, SharedUnit().data(), 3, p);
                    },
                    3, 1212},
        RefusedCall{"SingleTooLarge",
                    [](CMMRTPSession4SVC& s, CTevRtpPacket* p) {
                      return s.CreateSinglePacket(1, 1201, SharedUnit().data(), p);
                    },
                    1, 1212},
        RefusedCall{"SingleEmpty",
                    [](CMMRTPSession4SVC& s, CTevRtpPacket* p) {
                      return s.CreateSinglePacket(1, 0, SharedUnit().data(), p);
                    },
                    1, 1212},
        RefusedCall{"StapaSecondUnitTooLarge",
                    [](CMMRTPSession4SVC& s, CTevRtpPacket* p) {
                      int lens[2] = {10, 1190};
                      unsigned char* bufs[2] = {SharedUnit().data(), SharedUnit().data()};
                      return s.CreateStapaPacket(1, 2, lens, bufs, p);
                    },
                    1, 1212},
        RefusedCall{"StapaNullUnit",
                    [](CMMRTPSession4SVC& s, CTevRtpPacket* p) {
                      int lens[2] = {10, 10};
                      unsigned char* bufs[2] = {SharedUnit().data(), nullptr};
                      return s.CreateStapaPacket(1, 2, lens, bufs, p);
                    },
                    1, 1212},
        RefusedCall{"FuaPacketWithoutRoomForAHeader",
                    [](CMMRTPSession4SVC& s, CTevRtpPacket* p) {
                      return s.CreateFuaPackets(1, 20, SharedUnit().data(), 2, p);
                    },
                    2, 11}),
    [](const ::testing::TestParamInfo<RefusedCall>& info) { return info.param.name; });

TEST_F(SessionTest, PayloadCountBelowZeroIsRefused) {
  unsigned char nal[2] = {0x41, 0};
  CTevRtpPacket p;
  EXPECT_EQ(session.setPacketPayload(1, -1, 2, nal, &p), -1);
  const std::vector<CapturedLine> expected = {
      Warning("CMMRTPSession4SVC::setPacketPayload payload count is samller zero, count = -1")};
  EXPECT_EQ(Lines(), expected);
}

// The count selects the writer: 1 is a single packet, 3 an FU-A fragment, 0 a STAP-A unit. The
// index starts at 1, and line is the trace text expected without its prefix.
struct WriterRefusal {
  int index;
  int count;
  int len;
  std::string line;
};

class PayloadWriterRefusals : public SessionTest, public ::testing::WithParamInterface<WriterRefusal> {};

// Lengths that no layout can take, and first pieces without the header
// byte the writer must read, are refused with the packet left as it was.
TEST_P(PayloadWriterRefusals, LeaveThePacketUntouched) {
  const WriterRefusal& c = GetParam();
  unsigned char nal[4] = {0x65, 1, 2, 3};
  CTevRtpPacket p;
  ASSERT_EQ(session.setPacketHeader(1, &p), 0);
  const Bytes before = send_test::BufferOf(p);
  // This differs from the unit's first byte, 0x65, so a writer that recorded the header before
  // checking the length would be noticed.
  session.NalHeader = 0x41;
  EXPECT_EQ(session.setPacketPayload(c.index, c.count, c.len, nal, &p), -1);
  EXPECT_EQ(send_test::BufferOf(p), before);
  EXPECT_EQ(p.get_payload_size(), 0);
  EXPECT_EQ(session.NalHeader, 0x41);
  const std::vector<CapturedLine> expected = {Error(c.line)};
  EXPECT_EQ(Lines(), expected);
}

// The first fragment refuses length 0 because it must supply the header byte. A later fragment may
// be empty, so for index 2 the table uses -1.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PayloadWriterRefusals,
    ::testing::Values(WriterRefusal{1, 1, 0, "CMMRTPSession4SVC::setSinglePayload invalid length, len = 0"},
                      WriterRefusal{1, 1, -3, "CMMRTPSession4SVC::setSinglePayload invalid length, len = -3"},
                      WriterRefusal{1, 3, 0, "CMMRTPSession4SVC::setFUPayload invalid length, len = 0"},
                      WriterRefusal{2, 3, -1, "CMMRTPSession4SVC::setFUPayload invalid length, len = -1"},
                      WriterRefusal{1, 0, 0, "CMMRTPSession4SVC::setAUPayload invalid length, len = 0"},
                      WriterRefusal{2, 0, -7, "CMMRTPSession4SVC::setAUPayload invalid length, len = -7"}));

TEST_F(SessionTest, MiddleFragmentMayBeEmpty) {
  unsigned char nal[1] = {0};
  CTevRtpPacket p;
  // A later fragment takes NRI and type from here and not from its data, which is empty in this
  // call. Normally the first fragment has set the value. Index 3 of 3 is the last fragment, so
  // 0x65 gives 0x7C and 0x40 | 5 = 0x45.
  session.NalHeader = 0x65;
  ASSERT_EQ(session.setFUPayload(3, 3, 0, nal, &p), 0);
  EXPECT_EQ(PayloadOf(p), (Bytes{0x7C, 0x45}));
}

// The base session writes single NAL unit packets only.
TEST(BaseSessionPayload, WritesSinglePacketsOnly) {
  CMMRTPSessionBase base(nullptr, 9);
  Bytes nal = NalUnit(0x65, 30);
  CTevRtpPacket p;
  // This test has no fixture, so it clears the trace itself; lines left by an earlier test would
  // break the comparison at the end.
  tevrtp_test::ClearTraceLines();
  ASSERT_EQ(base.CreateSinglePacket(1, 30, nal.data(), &p), 0);
  EXPECT_EQ(PayloadOf(p), nal);
  EXPECT_EQ(base.setPacketPayload(2, 0, 30, nal.data(), &p), -1);
  CTevRtpPacket fua[2];
  // This fails at the first fragment and leaves two lines: one from the payload step that refuses
  // it and one from CreateFuaPackets, which reports the index.
  EXPECT_EQ(base.CreateFuaPackets(1, 30, nal.data(), 2, fua), -1);
  EXPECT_EQ(base.setPacketPayload(1, 1, 4, nullptr, &p), -1);
  const std::vector<CapturedLine> expected = {
      {1, "TEV Warning: [TevRtp]: CMMRTPSessionBase::setPacketPayload support only single packet."},
      {1, "TEV Warning: [TevRtp]: CMMRTPSessionBase::setPacketPayload support only single packet."},
      {1, "TEV Warning: [TevRtp]: CMMRTPSessionBase::CreateFuaPackets ret = -1, packet_index = 1"},
      {0, "TEV Error: [TevRtp]: CMMRTPSessionBase::setPacketPayload invalid parameter, packet = " + Ptr(&p) +
              ", data = 0x0"},
  };
  EXPECT_EQ(tevrtp_test::TakeTraceLines(), expected);
}

}  // namespace
