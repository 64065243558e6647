// tevrtp.dll loaded, used and unloaded at run time by a host that resolves
// its entry points by name and links nothing of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "capture_reader.h"
#include "tev_rtp_session.h"

namespace {

using tevrtp_windows_test::CaptureReader;
using tevrtp_windows_test::DirectoryOf;
using tevrtp_windows_test::EntryOf;
using tevrtp_windows_test::FindCaptureReader;

using CreateSession = void (*)(ITevRTPSession**, ITevRTPSessionSink*, unsigned int, int);
using DestroySession = void (*)(ITevRTPSession*);

const char kVersionLine[] = "TEV Warning: [TevRtp]: CreateTevRTPSession rtp version isn't support, version = 3";

std::string DllPath() { return DirectoryOf(nullptr) + "\\tevrtp.dll"; }

// Creates a session of RTP version 3 (refused, with one warning line) and
// one of version 2 (made and destroyed) through the loaded DLL.
void UseSessions(HMODULE dll) {
  auto create = EntryOf<CreateSession>(dll, "CreateTevRTPSession");
  auto destroy = EntryOf<DestroySession>(dll, "DestroyTevRTPSession");
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  ITevRTPSession* refused = reinterpret_cast<ITevRTPSession*>(&refused);
  create(&refused, nullptr, 1, 3);
  EXPECT_EQ(refused, nullptr);
  ITevRTPSession* session = nullptr;
  create(&session, nullptr, 7, 2);
  ASSERT_NE(session, nullptr);
  destroy(session);
}

TEST(TevrtpDllLoading, TraceLibraryIsLoadedAtFirstUseAndOutlivesTheDll) {
  ASSERT_EQ(GetModuleHandleA("tevrtp.dll"), nullptr);
  ASSERT_EQ(GetModuleHandleA("dozevuvi.dll"), nullptr);

  HMODULE dll = LoadLibraryA(DllPath().c_str());
  ASSERT_NE(dll, nullptr);
  // Loading alone traces nothing, so the trace library is not there yet.
  EXPECT_EQ(GetModuleHandleA("dozevuvi.dll"), nullptr);

  UseSessions(dll);
  CaptureReader capture = FindCaptureReader();
  ASSERT_TRUE(capture.ok()) << "the first line did not load the trace library";
  EXPECT_EQ(DirectoryOf(capture.module), DirectoryOf(nullptr));
  ASSERT_GE(capture.count(), 1);
  EXPECT_EQ(capture.level(0), 1);
  EXPECT_STREQ(capture.text(0), kVersionLine);
  capture.clear();

  ASSERT_TRUE(FreeLibrary(dll));
  EXPECT_EQ(GetModuleHandleA("tevrtp.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA("dozevuvi.dll"), capture.module);
}

TEST(TevrtpDllLoading, ReloadedDllStartsAfreshAndTracesAgain) {
  for (int round = 0; round < 3; ++round) {
    HMODULE dll = LoadLibraryA(DllPath().c_str());
    ASSERT_NE(dll, nullptr) << round;
    UseSessions(dll);
    CaptureReader capture = FindCaptureReader();
    ASSERT_TRUE(capture.ok()) << round;
    ASSERT_GE(capture.count(), 1) << round;
    EXPECT_STREQ(capture.text(0), kVersionLine) << round;
    capture.clear();
    ASSERT_TRUE(FreeLibrary(dll)) << round;
    EXPECT_EQ(GetModuleHandleA("tevrtp.dll"), nullptr) << round;
  }
}

}  // namespace
