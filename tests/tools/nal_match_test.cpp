// Comparing delivered units with the input: intact, damaged, lost and extra
// units, and the access units they are tied to.
#include <gtest/gtest.h>

#include "nal_match.h"

namespace hostkit {
namespace {

// Three access units: [AUD SPS PPS IDR], [AUD P1 P2], [AUD P3].
const std::vector<Bytes> kRef = {{0x09, 0x10}, {0x67, 1, 2}, {0x68, 3},      {0x65, 0x88, 1, 2, 3},
                                 {0x09, 0x30}, {0x41, 0x9A, 7}, {0x41, 0x1B, 8}, {0x09, 0x30},
                                 {0x41, 0x9C, 9, 9}};

std::vector<AccessUnit> Units() { return GroupAccessUnits(kRef); }

DeliveredFrame Frame(std::initializer_list<size_t> idx) {
  DeliveredFrame f;
  for (size_t i : idx) f.push_back(DeliveredNal{kRef[i], true});
  return f;
}

TEST(MatchNalUnits, AllIntact) {
  ASSERT_EQ(Units().size(), 3u);
  const MatchResult m = MatchNalUnits(kRef, Units(), {Frame({0, 1, 2, 3}), Frame({4, 5, 6}), Frame({7, 8})});
  EXPECT_EQ(m.intact, kRef.size());
  EXPECT_EQ(m.frames_complete, 3u);
  EXPECT_EQ(m.errors + m.damaged + m.missing + m.extras + m.unmatched, 0u);
}

TEST(NalMatcher, FrameByFrameGivesTheWholeRunsFigures) {
  DeliveredFrame partial_idr = Frame({0, 1, 2, 3});
  partial_idr[3].complete = false;
  DeliveredFrame wrong_p = Frame({4, 5, 6});
  wrong_p[1].bytes.back() ^= 1;
  const std::vector<std::vector<DeliveredFrame>> runs = {
      {Frame({0, 1, 2, 3}), Frame({4, 5, 6}), Frame({7, 8})},
      {Frame({0, 1, 2, 3}), Frame({7, 8})},
      {partial_idr, wrong_p, Frame({7, 8}), Frame({5})},
      {},
  };
  for (size_t i = 0; i < runs.size(); ++i) {
    const MatchResult whole = MatchNalUnits(kRef, Units(), runs[i]);
    const std::vector<AccessUnit> units = Units();
    NalMatcher matcher(kRef, units);
    for (const DeliveredFrame& f : runs[i]) matcher.TakeFrame(f);
    const MatchResult first = matcher.Finish();
    const MatchResult again = matcher.Finish();
    for (const MatchResult* m : {&first, &again}) {
      EXPECT_EQ(m->intact, whole.intact) << "run " << i;
      EXPECT_EQ(m->damaged, whole.damaged) << "run " << i;
      EXPECT_EQ(m->missing, whole.missing) << "run " << i;
      EXPECT_EQ(m->errors, whole.errors) << "run " << i;
      EXPECT_EQ(m->unmatched, whole.unmatched) << "run " << i;
      EXPECT_EQ(m->frames_complete, whole.frames_complete) << "run " << i;
      EXPECT_EQ(m->fates, whole.fates) << "run " << i;
    }
  }
  const std::vector<AccessUnit> units = Units();
  NalMatcher matcher(kRef, units);
  EXPECT_EQ(matcher.Finish().missing, kRef.size()) << "before any frame every unit is missing";
}

TEST(MatchNalUnits, LostFrameIsSkippedByItsSlicesNotByItsDelimiter) {
  // The middle frame is lost whole; the third frame's AUD equals the
  // second's and must still be tied to the third access unit.
  const MatchResult m = MatchNalUnits(kRef, Units(), {Frame({0, 1, 2, 3}), Frame({7, 8})});
  EXPECT_EQ(m.missing, 3u);
  EXPECT_EQ(m.frames_complete, 2u);
  EXPECT_EQ(m.fates[4], NalFate::kMissing);
  EXPECT_EQ(m.fates[7], NalFate::kIntact);
}

TEST(MatchNalUnits, PartialUnitIsDamagedInsertedParameterSetsAreExtras) {
  DeliveredFrame idr = Frame({0, 1, 2, 1, 2, 3});  // the payloader repeated SPS and PPS
  DeliveredFrame p = Frame({4, 5});
  p.push_back(DeliveredNal{Bytes{0x41, 0x1B}, false});  // P2 cut after its second byte
  const MatchResult m = MatchNalUnits(kRef, Units(), {idr, p, Frame({7, 8})});
  EXPECT_EQ(m.extras, 2u);
  EXPECT_EQ(m.damaged, 1u);
  EXPECT_EQ(m.fates[6], NalFate::kDamaged);
  EXPECT_EQ(m.errors, 0u) << "an incomplete unit marked incomplete is no error";
  EXPECT_EQ(m.frames_complete, 2u);
}

// The right bytes are not enough: a unit the session marked partial (its
// end missed, say) is damaged, even a parameter set the input holds, and
// its access unit is not complete.
TEST(MatchNalUnits, RightBytesMarkedPartialAreDamaged) {
  DeliveredFrame idr = Frame({0, 1, 2, 3});
  idr[1].complete = false;  // SPS
  idr[3].complete = false;  // IDR slice
  const MatchResult m = MatchNalUnits(kRef, Units(), {idr, Frame({4, 5, 6}), Frame({7, 8})});
  EXPECT_EQ(m.fates[1], NalFate::kDamaged);
  EXPECT_EQ(m.fates[3], NalFate::kDamaged);
  EXPECT_EQ(m.intact, kRef.size() - 2);
  EXPECT_EQ(m.damaged, 2u);
  EXPECT_EQ(m.errors + m.missing + m.extras + m.unmatched, 0u);
  EXPECT_EQ(m.frames_complete, 2u);
}

TEST(MatchNalUnits, CompleteButDifferentIsAnError) {
  DeliveredFrame p = Frame({4, 5});
  p.push_back(DeliveredNal{Bytes{0x41, 0x1B, 9}, true});  // same header and length, other byte
  p.push_back(DeliveredNal{Bytes{0x41, 0x11, 0x22, 0x33, 0x44}, true});  // like nothing
  const MatchResult m = MatchNalUnits(kRef, Units(), {Frame({0, 1, 2, 3}), p});
  EXPECT_EQ(m.errors, 2u);
  EXPECT_EQ(m.damaged, 1u);
  EXPECT_EQ(m.unmatched, 1u);
  EXPECT_EQ(m.missing, 2u);
}

TEST(MatchNalUnits, AFrameLikeNothingOfTheStreamTakesNoAccessUnit) {
  // Frames of a spoofer of the stream's SSRC (random units, one frame per
  // packet) come between the stream's: the stream's frames still find
  // their access units, and the spoofer's units are unmatched.
  const DeliveredFrame spoof = {DeliveredNal{Bytes{0x41, 0x55, 0x66, 0x77, 0x88, 0x99}, true},
                                DeliveredNal{Bytes{0x27, 0x01}, true}};
  std::vector<DeliveredFrame> run = {Frame({0, 1, 2, 3})};
  for (int i = 0; i < 70; ++i) run.push_back(spoof);  // more than the 64-unit window
  run.push_back(Frame({4, 5, 6}));
  run.push_back(spoof);
  run.push_back(Frame({7, 8}));
  const MatchResult m = MatchNalUnits(kRef, Units(), run);
  EXPECT_EQ(m.intact, kRef.size());
  EXPECT_EQ(m.frames_complete, 3u);
  EXPECT_EQ(m.unmatched, 2u * 71);
  EXPECT_EQ(m.errors, 2u * 71);
  EXPECT_EQ(m.damaged + m.missing + m.extras, 0u);
  // A frame that only lost its slices still takes its access unit.
  const MatchResult lost = MatchNalUnits(kRef, Units(), {Frame({0, 1, 2, 3}), Frame({4}), Frame({7, 8})});
  EXPECT_EQ(lost.fates[4], NalFate::kIntact);
  EXPECT_EQ(lost.missing, 2u);
  EXPECT_EQ(lost.unmatched, 0u);
}

// An IDR frame whose slices were all lost, after a P frame lost whole:
// what arrives of it, its delimiter and parameter sets, belongs to the IDR
// access unit and not to the lost one next in line, whose delimiter differs.
// [AUD-P P1] [AUD-P P2] [AUD-I SPS PPS IDR] [AUD-P P3]
const std::vector<Bytes> kIdrAfterLoss = {{0x09, 0x30}, {0x41, 0x9A, 7}, {0x09, 0x30}, {0x41, 0x9B, 8},
                                          {0x09, 0x10}, {0x67, 1, 2},    {0x68, 3},    {0x65, 0x88, 1, 2, 3},
                                          {0x09, 0x30}, {0x41, 0x9C, 9, 9}};

DeliveredFrame FrameOf(const std::vector<Bytes>& ref, std::initializer_list<size_t> idx) {
  DeliveredFrame f;
  for (size_t i : idx) f.push_back(DeliveredNal{ref[i], true});
  return f;
}

TEST(MatchNalUnits, SlicelessFrameIsTiedByItsOwnUnitsNotByItsPlaceInLine) {
  const std::vector<AccessUnit> units = GroupAccessUnits(kIdrAfterLoss);
  ASSERT_EQ(units.size(), 4u);
  const MatchResult m = MatchNalUnits(
      kIdrAfterLoss, units,
      {FrameOf(kIdrAfterLoss, {0, 1}), FrameOf(kIdrAfterLoss, {4, 5, 6}), FrameOf(kIdrAfterLoss, {8, 9})});
  EXPECT_EQ(m.errors, 0u) << "identical units delivered complete are no error";
  for (size_t i : {4, 5, 6}) EXPECT_EQ(m.fates[i], NalFate::kIntact) << "unit " << i;
  for (size_t i : {2, 3, 7}) EXPECT_EQ(m.fates[i], NalFate::kMissing) << "unit " << i;
  EXPECT_EQ(m.intact, 7u);
  EXPECT_EQ(m.frames_complete, 2u);
  EXPECT_EQ(m.extras + m.damaged + m.unmatched, 0u);

  // A delimiter no access unit holds still ties nowhere and is still an error.
  DeliveredFrame altered = FrameOf(kIdrAfterLoss, {4, 5, 6});
  altered[0].bytes = Bytes{0x09, 0x50};
  const MatchResult bad =
      MatchNalUnits(kIdrAfterLoss, units, {FrameOf(kIdrAfterLoss, {0, 1}), altered, FrameOf(kIdrAfterLoss, {8, 9})});
  EXPECT_EQ(bad.errors, 1u);
}

}  // namespace
}  // namespace hostkit
