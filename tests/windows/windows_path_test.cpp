// Cutting an ANSI path at its last backslash, one multibyte character at a
// time. Code page 932 (Japanese) has double-byte characters whose second
// byte is 0x5C; 1252 has none.
#include "windows_path.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using tevrtp::platform::kNoSeparator;
using tevrtp::platform::LastSeparatorOffset;

constexpr unsigned int kJapanese = 932;
constexpr unsigned int kWestern = 1252;

TEST(LastSeparatorOffset, FindsTheLastBackslash) {
  EXPECT_EQ(LastSeparatorOffset("C:\\dir\\app.exe", kWestern), 6u);
  EXPECT_EQ(LastSeparatorOffset("C:\\app.exe", kWestern), 2u);
  EXPECT_EQ(LastSeparatorOffset("\\\\server\\share\\bin\\app.exe", CP_ACP), 18u);
}

TEST(LastSeparatorOffset, PathWithoutBackslashHasNone) {
  EXPECT_EQ(LastSeparatorOffset("app.exe", kWestern), kNoSeparator);
  EXPECT_EQ(LastSeparatorOffset("", kWestern), kNoSeparator);
  EXPECT_EQ(LastSeparatorOffset(nullptr, kWestern), kNoSeparator);
}

TEST(LastSeparatorOffset, TrailByteOfADoubleByteCharacterIsNoSeparator) {
  ASSERT_TRUE(IsDBCSLeadByteEx(kJapanese, 0x95)) << "code page 932 not available";
  // "C:\ab\" then the character 0x95 0x5C, then ".exe".
  const char path[] = "C:\\ab\\\x95\x5c.exe";
  EXPECT_EQ(LastSeparatorOffset(path, kJapanese), 5u);
  // A single-byte code page reads the same bytes as two characters.
  EXPECT_EQ(LastSeparatorOffset(path, kWestern), 7u);
}

TEST(LastSeparatorOffset, ConsecutiveDoubleByteCharactersAreWalkedWhole) {
  ASSERT_TRUE(IsDBCSLeadByteEx(kJapanese, 0x95)) << "code page 932 not available";
  const char path[] = "C:\\\x95\x5c\x95\x5c";
  EXPECT_EQ(LastSeparatorOffset(path, kJapanese), 2u);
}

TEST(LastSeparatorOffset, LeadByteBeforeTheTerminatorEndsTheWalk) {
  ASSERT_TRUE(IsDBCSLeadByteEx(kJapanese, 0x95)) << "code page 932 not available";
  // The path ends in a cut-off character; the bytes behind its terminator
  // (a backslash among them) are no part of it.
  const char buffer[] = {'C', ':', '\\', 'd', '\\', '\x95', '\0', '\\', 'x', '\0'};
  EXPECT_EQ(LastSeparatorOffset(buffer, kJapanese), 4u);
}

}  // namespace
