// The run report: its figures in text and JSON, unknown ones as null.
#include <gtest/gtest.h>

#include <string>

#include "report.h"

namespace hostkit {
namespace {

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
  EXPECT_DOUBLE_EQ(OverheadPercent(r).value_or(-1), 25.0);
  EXPECT_DOUBLE_EQ(ResidualPercent(r).value_or(-1), 1.0);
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
