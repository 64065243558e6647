// tevrtp.dll as a host uses it: linked through its import library, loaded
// from the program's directory, with the trace library beside the program.
#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "byte_order.h"
#include "capture_reader.h"
#include "rtp_fec_packet.h"
#include "tev_random.h"
#include "tev_rtp_packet.h"

namespace {

using tevrtp_windows_test::CaptureReader;
using tevrtp_windows_test::DirectoryOf;
using tevrtp_windows_test::FindCaptureReader;

TEST(TevrtpDll, IsLoadedFromTheProgramsDirectory) {
  HMODULE dll = GetModuleHandleA("tevrtp.dll");
  ASSERT_NE(dll, nullptr);
  EXPECT_EQ(DirectoryOf(dll), DirectoryOf(nullptr));
}

TEST(TevrtpDll, CLinkageFunctionsAreExportedByTheirPlainNames) {
  HMODULE dll = GetModuleHandleA("tevrtp.dll");
  ASSERT_NE(dll, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, "random32")), reinterpret_cast<void*>(&random32));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, "tev_swap")), reinterpret_cast<void*>(&tev_swap));
}

TEST(TevrtpDll, Random32FollowsTheWindowsRuntimesRand) {
  // The Windows C runtime's rand yields at most 0x7FFF; nothing widens it.
  for (int i = 0; i < 1000; ++i) {
    const unsigned int v = random32();
    ASSERT_NE(v, 0u);
    ASSERT_LE(v, 0x7FFFu);
  }
}

TEST(TevrtpDll, TevSwapReversesInPlace) {
  unsigned char bytes[4] = {1, 2, 3, 4};
  tev_swap(bytes, 4);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes[1], 3);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 1);
}

TEST(TevrtpDll, TraceLinesReachTheTraceLibraryBesideTheProgram) {
  CTevRtpPacket packet;
  packet.set_version(3);
  // The first line makes the DLL look for dozevuvi.dll beside this program.
  EXPECT_FALSE(packet.validate());
  CaptureReader capture = FindCaptureReader();
  ASSERT_TRUE(capture.ok()) << "tevrtp.dll did not load the capturing trace library";
  EXPECT_EQ(DirectoryOf(capture.module), DirectoryOf(nullptr));

  capture.clear();
  EXPECT_FALSE(packet.validate());
  ASSERT_EQ(capture.count(), 1);
  EXPECT_EQ(capture.level(0), 1);
  EXPECT_STREQ(capture.text(0), "TEV Warning: [TevRtp]: rtp_header_validation: v != 2");
  capture.clear();
}

TEST(TevrtpDll, PacketObjectsCrossTheDllBoundary) {
  // Built, copied and destroyed by the DLL's code on the host's objects.
  CTevRtpPacket* packets = new CTevRtpPacket[3];
  for (int i = 0; i < 3; ++i) {
    packets[i].set_sequence_number(static_cast<unsigned short>(100 + i));
    packets[i].set_payload_size(4);
  }
  CTevRtpPacket copy(packets[2]);
  EXPECT_EQ(copy.get_sequence_number(), 102u);
  EXPECT_EQ(copy.get_version(), 2u);
  EXPECT_TRUE(copy.validate());
  delete[] packets;
}

// Blocks in use on the C runtime's heap, which tevrtp.dll shares with this
// program (both use msvcrt.dll).
int BlocksInUse() {
  _HEAPINFO entry = {};
  int used = 0;
  while (_heapwalk(&entry) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) ++used;
  return used;
}

// Slot 0 as hosts of the Microsoft ABI call it: flags 1 for delete, 0 for a
// destructor call alone, 3 for delete[] of an array whose element count
// stands in the word before its first element.
TEST(TevrtpDll, TheDeletingDestructorSlotFollowsItsFlags) {
  const int before = BlocksInUse();
  CTevRtpPacket* one = new CTevRtpPacket(64);
  EXPECT_EQ(BlocksInUse(), before + 2);  // the object and its buffer
  EXPECT_EQ(one->TevrtpDeletingDestructor(1), one);
  EXPECT_EQ(BlocksInUse(), before);

  CTevRtpPacket* kept = new CRTPFECPacket(64);
  EXPECT_EQ(kept->TevrtpDeletingDestructor(0), kept);
  EXPECT_EQ(BlocksInUse(), before + 1);  // destroyed, not freed
  CTevRtpPacket::operator delete(kept);
  EXPECT_EQ(BlocksInUse(), before);

  void* block = CTevRtpPacket::operator new[](sizeof(std::size_t) + 3 * sizeof(CTevRtpPacket));
  ASSERT_NE(block, nullptr);
  *static_cast<std::size_t*>(block) = 3;
  CTevRtpPacket* first = reinterpret_cast<CTevRtpPacket*>(static_cast<std::size_t*>(block) + 1);
  ::new (static_cast<void*>(first)) CTevRtpPacket(32);
  ::new (static_cast<void*>(first + 1)) CRTPFECPacket(32);
  ::new (static_cast<void*>(first + 2)) CTevRtpPacket(32);
  EXPECT_EQ(BlocksInUse(), before + 4);
  EXPECT_EQ(first[1].get_header_size(), 12);
  EXPECT_EQ(first->TevrtpDeletingDestructor(3), block);
  EXPECT_EQ(BlocksInUse(), before);
}

}  // namespace
