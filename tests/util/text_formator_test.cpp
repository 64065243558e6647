#include "text_formator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class FormatorTest : public ::testing::Test {
 protected:
  char buf[1024];
  CTextFormator f{buf, sizeof(buf)};
  std::string text() const { return f.GetText(); }
};

TEST_F(FormatorTest, ValueFormsFollowTheirTypes) {
  f << static_cast<unsigned short>(65535) << "|" << -1 << "|" << 4294967295u << "|"
    << static_cast<short>(-2) << "|" << static_cast<unsigned char>(200) << "|" << -5L << "|"
    << 7UL << "|" << 1.5 << "|" << -9000000000LL;
  EXPECT_EQ(text(), "65535|-1|4294967295|-2|200|-5|7|1.500000|-9000000000");
}

TEST_F(FormatorTest, PointerPrintsLowercaseHexWithoutLeadingZeros) {
  f << reinterpret_cast<const void*>(std::uintptr_t{0x01A2B3C4}) << " " << static_cast<const void*>(nullptr);
  EXPECT_EQ(text(), "0x1a2b3c4 0x0");
}

// Sizes (size_t) and addresses of 64 bits: on 64-bit Windows long has 32
// bits, so neither may pass through it.
TEST_F(FormatorTest, SixtyFourBitUnsignedValuesAndAddressesStayWhole) {
  f << 18446744073709551615ULL << " " << CTextFormator::Manip{CTextFormator::hex} << 0x123456789abcdefULL << " "
    << std::uint64_t{5000000000};
  std::string expected = "18446744073709551615 123456789abcdef 5000000000";
  if (sizeof(void*) == 8) {
    f << " " << reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x7ff612345678ULL));
    expected += " 0x7ff612345678";
  }
  EXPECT_EQ(text(), expected);
}

TEST_F(FormatorTest, IntegerAfterPointerIsDecimalAgain) {
  f << reinterpret_cast<const void*>(std::uintptr_t{0xff}) << " " << 255;
  EXPECT_EQ(text(), "0xff 255");
}

TEST_F(FormatorTest, HexManipulatorAppliesToOneValue) {
  // The first 255 uses up the hex flag and the second prints in decimal. In the last pair dec
  // cancels the pending hex, otherwise 16 would print as 10.
  f << CTextFormator::Manip{CTextFormator::hex} << 255 << " " << 255 << " "
    << CTextFormator::Manip{CTextFormator::hex} << CTextFormator::Manip{CTextFormator::dec} << 16;
  EXPECT_EQ(text(), "ff 255 16");
}

TEST_F(FormatorTest, TextIsCutSoTheLastSixtyFourBytesStayZero) {
  std::string long_text(2000, 'a');
  f << long_text.c_str();
  // 1024 bytes less the 64 kept zero leave room for 960 characters.
  EXPECT_EQ(text(), std::string(960, 'a'));
  f << "more" << 12345;
  EXPECT_EQ(f.GetLength(), 960);
  // Reads the buffer itself, since text() stops at the first zero and would not show stray bytes
  // after it.
  for (int i = 960; i < 1024; ++i) ASSERT_EQ(buf[i], 0) << i;
}

TEST_F(FormatorTest, NullTextAppendsNothing) {
  f << static_cast<const char*>(nullptr) << "x";
  EXPECT_EQ(text(), "x");
}

TEST_F(FormatorTest, ResetClearsTextAndHexFlag) {
  f << "abc" << CTextFormator::Manip{CTextFormator::hex};
  f.Reset();
  // A hex flag that survived Reset would print this as a.
  f << 10;
  EXPECT_EQ(text(), "10");
}

}  // namespace
