// A peer's text in the report: escaped for the terminal, valid in JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "peer_text.h"
#include "report.h"

namespace hostkit {
namespace {

struct TextCase {
  const char* name;
  std::string bytes;
  std::string printable;
  std::string utf8;
};

const TextCase kCases[] = {
    {"plain", "receiver@host", "receiver@host", "receiver@host"},
    {"terminal escape and newline", "a\x1b[2Jb\nc", "a\\x1b[2Jb\\x0ac", "a\x1b[2Jb\nc"},
    {"DEL and backslash", std::string("x\x7f\\y"), "x\\x7f\\x5cy", std::string("x\x7f\\y")},
    {"two- and four-byte characters", "caf\xc3\xa9 \xf0\x9f\x8e\xa5", "caf\xc3\xa9 \xf0\x9f\x8e\xa5",
     "caf\xc3\xa9 \xf0\x9f\x8e\xa5"},
    {"C1 control in UTF-8", "a\xc2\x9b" "b", "a\\xc2\\x9bb", "a\xc2\x9b" "b"},
    {"stray continuation and 0xff", "\x80x\xff", "\\x80x\\xff", "\xef\xbf\xbdx\xef\xbf\xbd"},
    {"overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80",
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"sequence cut at the end", "ok\xe2\x82", "ok\\xe2\\x82", "ok\xef\xbf\xbd\xef\xbf\xbd"},
    {"NUL inside", std::string("a\0b", 3), "a\\x00b", std::string("a\0b", 3)},
};

TEST(PeerText, EscapedForTheTerminalAndValidForJson) {
  for (const TextCase& c : kCases) {
    EXPECT_EQ(PrintableText(c.bytes), c.printable) << c.name;
    EXPECT_EQ(ValidUtf8(c.bytes), c.utf8) << c.name;
  }
}

TEST(PeerText, EveryByteValueLeavesPrintableAsciiOrValidUtf8) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    for (char ch : PrintableText(one)) {
      const auto u = static_cast<unsigned char>(ch);
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b;
      EXPECT_LT(u, 0x80u) << "byte " << b << " alone is no character";
    }
    EXPECT_NO_THROW((void)nlohmann::json(ValidUtf8(one)).dump()) << "byte " << b;
  }
}

TEST(PeerText, AReportWithAHostileCnameIsWrittenAndReadsBack) {
  RunReport r;
  r.program = "tevrtp-send";
  r.input = "in\xff.h264";  // a path is not always UTF-8 either
  r.rtcp.cname = "evil\x1b]0;pwned\x07\n\xfe\xff";
  const std::string text = FormatReportText(r);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_NE(text.find("evil\\x1b]0;pwned\\x07\\x0a\\xfe\\xff"), std::string::npos) << text;
  std::string json;
  ASSERT_NO_THROW(json = FormatReportJson(r));
  const nlohmann::json back = nlohmann::json::parse(json);
  EXPECT_EQ(back["rtcp"]["cname"], "evil\x1b]0;pwned\x07\n\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(back["input"], "in\xef\xbf\xbd.h264");
}

}  // namespace
}  // namespace hostkit
