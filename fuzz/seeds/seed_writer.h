// Writes seed files into <root>/<target>/<name>, creating directories.
#ifndef TEVRTP_FUZZ_SEEDS_SEED_WRITER_H
#define TEVRTP_FUZZ_SEEDS_SEED_WRITER_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tevrtp_fuzz {

// Stores each seed as a binary file below one root and remembers whether a write failed. ok_
// starts true and is only ever set to false, so one ok() check after several Write calls still
// reports an earlier failure.
class SeedWriter {
 public:
  explicit SeedWriter(std::string root) : root_(std::move(root)) {}

  void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path dir = std::filesystem::path(root_) / target;
    std::error_code ec;
    // The error_code overload does not throw; a directory that could not be made shows up as a
    // failed open below.
    std::filesystem::create_directories(dir, ec);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // An empty seed counts as a failure too, although its file has already been created.
    if (!out || bytes.empty()) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  std::string root_;
  bool ok_ = true;
};

#ifdef TEVRTP_SEEDS_WITH_SESSION
void WriteReceiveSeeds(SeedWriter& w);
#endif

}  // namespace tevrtp_fuzz

#endif  // TEVRTP_FUZZ_SEEDS_SEED_WRITER_H
