// The programs' option parsing: values, flags, defaults, help lines and
// the refusals that name the problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace hostkit {
namespace {

// The options of a small program: a number, a whole number, a flag and a
// value that only the flag gives a meaning to.
struct Declared {
  double loss = 0;
  int64_t mtu = 1200;
  bool sweep = false;
  std::string plot = "p.svg";

  explicit Declared(ProgramOptions& o) {
    o.Number("loss", loss, 0, 0.9, "loss rate");
    o.Whole("mtu", mtu, 64, 8000, "payload bytes");
    CLI::Option* flag = o.Flag("sweep", sweep, "sweep");
    ProgramOptions::Needs(o.Text("plot", plot, "plot file"), flag);
  }
};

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

struct BadArgs {
  const char* name;
  std::vector<const char*> argv;
  const char* message;
};

class OptionsRefusalTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(OptionsRefusalTest, NamesTheProblem) {
  ProgramOptions o("prog", "a test program");
  Declared d(o);
  std::string error;
  EXPECT_EQ(ParseArgs(o, GetParam().argv, error), ProgramOptions::Outcome::kRefused);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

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

}  // namespace
}  // namespace hostkit
