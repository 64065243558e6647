// Comparing delivered units with the input, the report and option parsing.
#include <gtest/gtest.h>

#include "nal_match.h"
#include "options.h"
#include "report.h"
#include "svg_plot.h"

namespace hostkit {
namespace {

// Three access units: [AUD SPS PPS IDR], [AUD P1 P2], [AUD P3].
const std::vector<Bytes> kRef = {{0x09, 0x10}, {0x67, 1, 2}, {0x68, 3},      {0x65, 0x88, 1, 2, 3},
                                 {0x09, 0x30}, {0x41, 0x9A, 7}, {0x41, 0x1B, 8}, {0x09, 0x30},
                                 {0x41, 0x9C, 9, 9}};

// Indices into kRef by unit: 0 to 3, 4 to 6 and 7 to 8. The tests below name NAL units by these
// positions.
std::vector<AccessUnit> Units() { return GroupAccessUnits(kRef); }

// Builds a delivered frame from copies of kRef entries, all marked complete. Leaving an index out
// plays a loss and repeating one plays a duplicate; the index isn't checked, so it must stay below
// 9.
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
  // Units 4, 5 and 6. The delimiter counts as missing too, although a unit with the same bytes
  // arrived in the next frame.
  EXPECT_EQ(m.missing, 3u);
  EXPECT_EQ(m.frames_complete, 2u);
  // Fates are indexed by position in kRef. Entries 4 and 7 are byte-identical, so only this pair
  // of checks shows which of the two delimiters was credited with the delivery.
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
  // The first and third frames. The two repeated parameter sets do not cost the first frame its
  // completeness; the cut P2 does cost the second.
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
  // Both pushed units claim to be complete, so both are errors. They are also sorted by
  // resemblance: the first is tied to P2 and counts as damaged, the second resembles no reference
  // unit and counts as unmatched.
  EXPECT_EQ(m.errors, 2u);
  EXPECT_EQ(m.damaged, 1u);
  EXPECT_EQ(m.unmatched, 1u);
  // The third access unit, entries 7 and 8, for which no frame was delivered.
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

// The options of a small program: a number, a whole number, a flag and a
// value that only the flag gives a meaning to.
struct Declared {
  double loss = 0;
  int64_t mtu = 1200;
  bool sweep = false;
  std::string plot = "p.svg";

  // Binds the options to this object's fields: parsing writes into them, so the object must
  // outlive the Parse call. The initial field values double as the defaults shown in the usage
  // text.
  explicit Declared(ProgramOptions& o) {
    o.Number("loss", loss, 0, 0.9, "loss rate");
    o.Whole("mtu", mtu, 64, 8000, "payload bytes");
    CLI::Option* flag = o.Flag("sweep", sweep, "sweep");
    ProgramOptions::Needs(o.Text("plot", plot, "plot file"), flag);
  }
};

// Takes args by value because it puts a program name in front, the place argv[0] has in a real
// command line. Callers list only the arguments proper.
ProgramOptions::Outcome ParseArgs(ProgramOptions& o, std::vector<const char*> args, std::string& error) {
  args.insert(args.begin(), "prog");
  return o.Parse(static_cast<int>(args.size()), args.data(), error);
}

TEST(Options, ParsesValuesFlagsAndKeepsDefaults) {
  ProgramOptions o("prog", "a test program");
  Declared d(o);
  std::string error;
  ASSERT_EQ(ParseArgs(o, {"--loss", "0.05", "--sweep", "--mtu=900"}, error), ProgramOptions::Outcome::kRun)
      << error;
  EXPECT_EQ(d.loss, 0.05);
  EXPECT_EQ(d.mtu, 900);
  EXPECT_TRUE(d.sweep);
  EXPECT_EQ(d.plot, "p.svg");
  // Given tells an option on the command line from one that merely holds its default: plot has a
  // value here but was not given.
  EXPECT_TRUE(o.Given("mtu"));
  EXPECT_FALSE(o.Given("plot"));
}

TEST(Options, HelpLineCarriesTheRangeAndDefaultOfTheCheck) {
  ProgramOptions o("prog", "a test program");
  Declared d(o);
  const std::string usage = o.Usage();
  EXPECT_NE(usage.find("payload bytes, 64 to 8000 (default 1200)"), std::string::npos) << usage;
  EXPECT_NE(usage.find("loss rate, 0 to 0.9 (default 0)"), std::string::npos) << usage;
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores; message needs to be only a part of the error text.
struct BadArgs {
  const char* name;
  std::vector<const char*> argv;
  const char* message;
};

class OptionsRefusalTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(OptionsRefusalTest, NamesTheProblem) {
  ProgramOptions o("prog", "a test program");
  // Never read afterwards, yet needed: its constructor registers the options that the arguments
  // are checked against.
  Declared d(o);
  std::string error;
  EXPECT_EQ(ParseArgs(o, GetParam().argv, error), ProgramOptions::Outcome::kRefused);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Some cases sit on an edge: 63 is one below the lowest mtu, 1e3 would be 1000 and in range but is
// not written as a whole number, and nan compares false with both limits, so a test for "too small
// or too large" alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsRefusalTest,
    ::testing::Values(BadArgs{"unknown", {"--nope"}, "--nope"}, BadArgs{"no_value", {"--loss"}, "--loss"},
                      BadArgs{"twice", {"--loss", "0.1", "--loss", "0.2"}, "--loss"},
                      BadArgs{"stray", {"stray"}, "stray"},
                      BadArgs{"not_a_number", {"--loss", "abc"}, "--loss: must be a number from 0 to 0.9, got 'abc'"},
                      BadArgs{"above_range", {"--loss", "0.95"}, "from 0 to 0.9"},
                      BadArgs{"nan", {"--loss", "nan"}, "from 0 to 0.9"},
                      BadArgs{"empty", {"--loss", ""}, "from 0 to 0.9"},
                      BadArgs{"below_whole_range", {"--mtu", "63"},
                              "--mtu: must be a whole number from 64 to 8000, got '63'"},
                      BadArgs{"not_whole", {"--mtu", "1e3"}, "whole number"},
                      BadArgs{"needs_its_flag", {"--plot", "x.svg"}, "--plot requires --sweep"}),
    [](const ::testing::TestParamInfo<BadArgs>& i) { return std::string(i.param.name); });

TEST(Report, TextAndJsonCarryTheFigures) {
  RunReport r;
  r.program = "tevrtp-sim";
  r.media_sent = 200;
  r.fec_sent = 50;
  r.media_lost = 10;
  r.rebuilt = 8;
  r.residual = 2;
  r.bound = 2;
  r.nal_errors = 0;
  // 50 FEC packets over 200 media packets make 25 %, and 2 residual losses over 200 make 1 %. The
  // fallback of -1 turns an absent figure into a failed comparison.
  EXPECT_DOUBLE_EQ(OverheadPercent(r).value_or(-1), 25.0);
  EXPECT_DOUBLE_EQ(ResidualPercent(r).value_or(-1), 1.0);
  // Setting bound does not supply this figure; it stays absent rather than becoming 0.
  EXPECT_FALSE(BoundPacketsPercent(r).has_value());
  const std::string text = FormatReportText(r);
  EXPECT_NE(text.find("25.00 %"), std::string::npos) << text;
  EXPECT_NE(text.find("2 (1.00 %)"), std::string::npos) << text;
  const std::string json = FormatReportJson(r);
  EXPECT_NE(json.find("\"residual_lost\": 2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fec_lost\": null"), std::string::npos) << "unknown figures are null";
}

TEST(Report, SaysHowManyFecChoicesTheLibraryNoLongerKeeps) {
  RunReport r;
  r.program = "tevrtp-send";
  r.fec_choices = {FecChoice{1000, 10, 2, 1, 0.01, 1.0}, FecChoice{2000, 10, 0, 1, 0.0, 1.0}};
  r.fec_choices_dropped = 4094;
  const std::string text = FormatReportText(r);
  EXPECT_NE(text.find("FEC choices over time (rs:auto)\n  (4094 earlier choices not kept, the latest 2 follow)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(FormatReportJson(r).find("\"fec_choices_dropped\": 4094"), std::string::npos) << FormatReportJson(r);
  r.fec_choices_dropped = 0;
  EXPECT_EQ(FormatReportText(r).find("not kept"), std::string::npos) << "nothing dropped, nothing said";
  EXPECT_NE(FormatReportJson(r).find("\"fec_choices_dropped\": 0"), std::string::npos) << FormatReportJson(r);
}

}  // namespace
}  // namespace hostkit

namespace hostkit {
namespace {

TEST(RenderSvg, DrawsEverySeriesWithItsLegendAndEscapesText) {
  PlotSpec chart;
  chart.title = "loss <&> residual";
  chart.x_max = 20;
  chart.y_max = 10;
  // The last point, y = 40, lies far above y_max = 10 to exercise the clamping checked at the end.
  chart.series.push_back(PlotSeries{"measured", "#ff0000", "", true, {{0, 0}, {10, 5}, {20, 40}}});
  chart.series.push_back(PlotSeries{"ideal", "#0000ff", "6,4", false, {{0, 0}, {20, 10}}});
  const std::string svg = RenderSvg(chart);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_NE(svg.find("loss &lt;&amp;&gt; residual"), std::string::npos);
  EXPECT_EQ(svg.find("<&>"), std::string::npos);
  EXPECT_NE(svg.find(">measured</text>"), std::string::npos);
  EXPECT_NE(svg.find(">ideal</text>"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray='6,4'"), std::string::npos);
  size_t circles = 0;
  for (size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++circles;
  EXPECT_EQ(circles, 3u) << "markers only for the series that asks for them";
  // The point above the y range is drawn on the top edge (y = 40 px).
  EXPECT_NE(svg.find("L560.00,40.00"), std::string::npos) << svg;
}

// Collects the text of each end-anchored element in document order, with a space after each one,
// the last included. The tag pattern holds no '<', so the first one found from its start closes
// the label.
std::string YLabels(const std::string& svg) {
  std::string labels;
  const std::string tag = "text-anchor='end'>";
  for (size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1)) {
    labels += svg.substr(at + tag.size(), svg.find('<', at) - at - tag.size()) + " ";
  }
  return labels;
}

TEST(RenderSvg, LogarithmicAxisRunsOverDecadesAndPutsZeroOnItsFloor) {
  PlotSpec chart;
  chart.x_max = 4;
  chart.y_max = 10;
  chart.log_y = true;
  chart.series.push_back(PlotSeries{"rs", "#ff0000", "", false, {{1, 0.05}, {2, 0.1}, {3, 5}, {4, 0}}});
  const std::string svg = RenderSvg(chart);
  // The smallest positive value, 0.05, is rounded down to the decade 0.01; zero has no logarithm
  // and does not take part.
  EXPECT_EQ(YLabels(svg), "0.01 0.1 1 10 ");
  // The plot runs from y = 420 at the floor to y = 40 at the top. 0.1 is one decade of three above
  // 0.01: 420 - 380 / 3 = 293.33.
  EXPECT_NE(svg.find("L315.00,293.33"), std::string::npos) << "0.1 one third up three decades: " << svg;
  EXPECT_NE(svg.find("L560.00,420.00"), std::string::npos) << "0 on the floor: " << svg;

  // Reaching down to 1e-9 would take ten decades below 10, so the floor is held at 0.0001 instead.
  chart.series[0].points = {{1, 1e-9}, {2, 1}};
  EXPECT_EQ(YLabels(RenderSvg(chart)), "0.0001 0.001 0.01 0.1 1 10 ") << "five decades at most";
}

}  // namespace
}  // namespace hostkit
