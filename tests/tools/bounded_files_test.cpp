// Files the programs read and write: inputs with limits, outputs that do
// not look like results before they are.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <string>

#include "annexb.h"
#include "run_outputs.h"
#include "scratch_path.h"

namespace hostkit {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string Slurp(const std::string& path) {
  Bytes b;
  std::string error;
  EXPECT_TRUE(ReadWholeFile(path, b, error)) << error;
  return std::string(b.begin(), b.end());
}

TEST(ReadWholeFile, OnlyRegularFilesWithinTheCapAreRead) {
  const std::string dir = tevrtp_test::ScratchPath("bounded_dir");
  const std::string small = tevrtp_test::ScratchPath("bounded_small.bin");
  std::string error;
  ASSERT_TRUE(WriteWholeFile(small, Bytes(100, 7), error)) << error;
#ifdef _WIN32
  _mkdir(dir.c_str());
#else
  mkdir(dir.c_str(), 0700);
  const std::string fifo = tevrtp_test::ScratchPath("bounded_fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
  const struct {
    const char* name;
    std::string path;
    size_t cap;
    const char* error_part;  // nullptr: read
  } cases[] = {
      {"a regular file", small, 100, nullptr},
      {"one byte over the cap", small, 99, "is larger than 99 bytes"},
      {"a directory", dir, SIZE_MAX, "a directory, not a regular file"},
      {"missing", small + ".none", SIZE_MAX, "cannot open input file"},
#ifndef _WIN32
      {"a FIFO with no writer (would block for ever)", fifo, 4096, "a FIFO, not a regular file"},
      {"an endless device", "/dev/zero", 1 << 20, "a character device, not a regular file"},
#endif
  };
  for (const auto& c : cases) {
    Bytes out;
    error.clear();
    const bool ok = ReadWholeFile(c.path, out, error, c.cap);
    EXPECT_EQ(ok, c.error_part == nullptr) << c.name;
    if (c.error_part == nullptr) {
      EXPECT_EQ(out, Bytes(100, 7)) << c.name;
    } else {
      EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
      EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
      EXPECT_TRUE(out.empty()) << c.name;
    }
  }
#ifndef _WIN32
  std::remove(fifo.c_str());
  rmdir(dir.c_str());
#endif
  std::remove(small.c_str());
}

TEST(RunOutputs, NothingAppearsUnderAClaimedNameBeforeItIsPublished) {
  const std::string a = tevrtp_test::ScratchPath("outputs_a.json");
  const std::string b = tevrtp_test::ScratchPath("outputs_b.sdp");
  std::remove(a.c_str());
  std::remove(b.c_str());
  std::string error;
  std::string temp_a, temp_b;
  {
    RunOutputs out;
    ASSERT_TRUE(out.Claim({a, "", b}, error)) << error;
    temp_a = out.TemporaryName(a);
    temp_b = out.TemporaryName(b);
    ASSERT_FALSE(temp_a.empty());
    EXPECT_TRUE(Exists(temp_a)) << "the claim tests that the directory takes a file";
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    ASSERT_TRUE(out.Publish(a, Bytes{'{', '}'}, error)) << error;
    EXPECT_EQ(Slurp(a), "{}");
    EXPECT_FALSE(Exists(temp_a));
    EXPECT_FALSE(out.Publish(a + ".other", Bytes{1}, error)) << "only claimed paths are written";
  }  // b never published: a failed run
  EXPECT_FALSE(Exists(b));
  EXPECT_FALSE(Exists(temp_b)) << "the temporary file of an unpublished output is removed";
  EXPECT_EQ(Slurp(a), "{}") << "a published output stays";
  std::remove(a.c_str());
}

TEST(RunOutputs, AnExistingFileIsReplacedOnlyOnPublish) {
  const std::string path = tevrtp_test::ScratchPath("outputs_old.json");
  std::string error;
  ASSERT_TRUE(WriteWholeFile(path, Bytes{'o', 'l', 'd'}, error)) << error;
  {
    RunOutputs out;
    ASSERT_TRUE(out.Claim({path}, error)) << error;
    EXPECT_EQ(Slurp(path), "old");
  }
  EXPECT_EQ(Slurp(path), "old") << "a refused run leaves the last result as it was";
  {
    RunOutputs out;
    ASSERT_TRUE(out.Claim({path}, error)) << error;
    ASSERT_TRUE(out.Publish(path, Bytes{'n', 'e', 'w'}, error)) << error;
  }
  EXPECT_EQ(Slurp(path), "new");
  std::remove(path.c_str());
}

TEST(RunOutputs, AnOutputWrittenAsTheRunGoesAppearsWholeOnlyWhenPublished) {
  const std::string path = tevrtp_test::ScratchPath("outputs_stream.h264");
  const std::string dropped = tevrtp_test::ScratchPath("outputs_dropped.h264");
  std::remove(path.c_str());
  std::remove(dropped.c_str());
  std::string error, temp_dropped;
  {
    RunOutputs out;
    ASSERT_TRUE(out.Claim({path, dropped}, error)) << error;
    EXPECT_FALSE(out.Append(path, Bytes{1}, error)) << "only an opened output takes appends";
    ASSERT_TRUE(out.Open(path, error)) << error;
    ASSERT_TRUE(out.Open(dropped, error)) << error;
    EXPECT_FALSE(out.Open(path, error)) << "an output is opened once";
    ASSERT_TRUE(out.Append(path, Bytes{'a', 'b'}, error)) << error;
    ASSERT_TRUE(out.Append(path, Bytes{}, error)) << error;
    ASSERT_TRUE(out.Append(path, Bytes{'c'}, error)) << error;
    ASSERT_TRUE(out.Append(dropped, Bytes{'x'}, error)) << error;
    EXPECT_EQ(Slurp(out.TemporaryName(path)), "abc") << "each append is written at once, not held";
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(out.Publish(path, Bytes{'z'}, error)) << "an open output is published as written";
    ASSERT_TRUE(out.PublishWritten(path, error)) << error;
    EXPECT_FALSE(out.Append(path, Bytes{'d'}, error)) << "nothing is added once published";
    temp_dropped = out.TemporaryName(dropped);
  }  // dropped never published: a failed run
  EXPECT_EQ(Slurp(path), "abc");
  EXPECT_FALSE(Exists(dropped));
  EXPECT_FALSE(Exists(temp_dropped)) << "an open, unpublished output is closed and removed";
  std::remove(path.c_str());
}

TEST(RunOutputs, AClaimThatCannotBeWrittenLeavesNothingClaimed) {
  const std::string good = tevrtp_test::ScratchPath("outputs_good.txt");
  const std::string bad = tevrtp_test::ScratchPath("no/such/dir/x.json");
  RunOutputs out;
  std::string error;
  EXPECT_FALSE(out.Claim({good, bad}, error));
  EXPECT_NE(error.find("cannot open output file '" + bad + "'"), std::string::npos) << error;
  EXPECT_TRUE(out.TemporaryName(good).empty());
  EXPECT_FALSE(Exists(good));
}

#ifndef _WIN32
TEST(RunOutputs, OwnerOnlyOutputsAreNeverReadableByOthers) {
  const std::string key_sdp = tevrtp_test::ScratchPath("outputs_key.sdp");
  const std::string plain = tevrtp_test::ScratchPath("outputs_plain.sdp");
  const mode_t old_mask = umask(022);
  RunOutputs out;
  std::string error;
  ASSERT_TRUE(out.Claim({key_sdp, plain}, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(out.TemporaryName(key_sdp).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "not even the temporary file";
  ASSERT_TRUE(out.Publish(key_sdp, Bytes{'k'}, error, true)) << error;
  ASSERT_TRUE(out.Publish(plain, Bytes{'p'}, error)) << error;
  ASSERT_EQ(stat(key_sdp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "others' outputs get the umask's mode";
  umask(old_mask);
  std::remove(key_sdp.c_str());
  std::remove(plain.c_str());
}
#endif

}  // namespace
}  // namespace hostkit
