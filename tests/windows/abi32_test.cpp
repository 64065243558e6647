// What follows from 32-bit Windows (ILP32, long of 32 bits) for the values
// the library prints and the objects a host shares with it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "captured_lines.h"
#include "rs_fec.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_packet.h"
#include "text_formator.h"

namespace {

static_assert(sizeof(void*) == 4, "the DLL is a 32-bit image");
static_assert(sizeof(long) == 4, "long is 32 bits on Windows");

class Abi32Formator : public ::testing::Test {
 protected:
  char buf[1024];
  CTextFormator f{buf, sizeof(buf)};
  std::string text() const { return f.GetText(); }
};

TEST_F(Abi32Formator, PointerPrintsTheWholeAddressInAtMostEightDigits) {
  int object = 0;
  const void* p = &object;
  f << p;
  char expected[16];
  std::snprintf(expected, sizeof(expected), "0x%x", static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(p)));
  EXPECT_EQ(text(), expected);
  EXPECT_LE(text().size(), 2u + 8u);
}

TEST_F(Abi32Formator, HighestAddressesPrintAllEightDigits) {
  f << reinterpret_cast<const void*>(std::uintptr_t{0xFFFFFFFFu}) << " "
    << reinterpret_cast<const void*>(std::uintptr_t{0x80000000u});
  EXPECT_EQ(text(), "0xffffffff 0x80000000");
}

TEST_F(Abi32Formator, LongValuesAreThirtyTwoBits) {
  f << LONG_MIN << " " << LONG_MAX << " " << ULONG_MAX << " " << CTextFormator::Manip{CTextFormator::hex}
    << 0xDEADBEEFul;
  EXPECT_EQ(text(), "-2147483648 2147483647 4294967295 deadbeef");
}

TEST_F(Abi32Formator, SixtyFourBitValuesStayWholeWithTheWindowsRuntime) {
  f << static_cast<long long>(LLONG_MIN) << " " << 9000000000LL << " " << 2.5;
  EXPECT_EQ(text(), "-9223372036854775808 9000000000 2.500000");
}

// Hosts index arrays of packet objects by sizeof: the table pointer and five
// 32-bit fields, and the derived packets add nothing.
TEST(Abi32Layout, PacketObjectsAreSixWords) {
  EXPECT_EQ(sizeof(CTevRtpPacket), 6u * 4u);
  EXPECT_EQ(sizeof(CRTPFECPacket), sizeof(CTevRtpPacket));
  EXPECT_EQ(sizeof(CRTPRSPacket), sizeof(CTevRtpPacket));
}

// With 32-bit addresses the model tag carries the whole matrix address: the
// pointer can be recovered from the tag, which a 64-bit build cannot do.
TEST(Abi32Layout, ReedSolomonTagHoldsTheWholeMatrixAddress) {
  rs_param_* a = CRsFec::CreateRsModel(3, 5);
  rs_param_* b = CRsFec::CreateRsModel(10, 14);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const std::uint32_t constant =
      a->tag ^ 3u ^ 5u ^ static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a->matrix));
  const std::uintptr_t recovered = b->tag ^ constant ^ 10u ^ 14u;
  EXPECT_EQ(reinterpret_cast<unsigned char*>(recovered), b->matrix);
  EXPECT_EQ(sizeof(rs_param_), 4u * 4u);
  CRsFec::DeleteRsModel(a);
  CRsFec::DeleteRsModel(b);
}

// A 32-bit process cannot hold two gigabytes in one block: the packet comes
// out empty, with one error line, and nothing is thrown into the host.
TEST(Abi32Memory, PacketsLargerThanTheAddressSpaceAreEmptyNotThrown) {
  ASSERT_TRUE(tevrtp_test::TraceCaptureAvailable());
  tevrtp_test::ClearTraceLines();
  CTevRtpPacket huge(INT_MAX);
  EXPECT_EQ(huge.get_buffer(), nullptr);
  EXPECT_EQ(huge.get_buffer_size(), 0);
  EXPECT_EQ(huge.get_version(), 0u);
  huge.set_payload_size(1);
  EXPECT_EQ(huge.get_packet_size(), 0);

  CTevRtpPacket small(16);
  unsigned char byte = 0x80;
  small.from_buffer(&byte, INT_MAX - 1);  // refused before any byte is read
  EXPECT_EQ(small.get_buffer_size(), 16);
  EXPECT_EQ(small.get_packet_size(), 0);
  EXPECT_EQ(tevrtp_test::TakeTraceTexts(),
            (std::vector<std::string>{"TEV Error: [TevRtp]: CTevRtpPacket out of memory, size = 2147483647",
                                      "TEV Error: [TevRtp]: CTevRtpPacket out of memory, size = 2147483646"}));
}

}  // namespace
