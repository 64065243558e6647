#include "annexb.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>

namespace hostkit {
namespace {

// Position of the next 00 00 01 at or after from, or size when none.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; size >= 3 && i <= size - 3; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return size;
}

}  // namespace

std::vector<Bytes> SplitAnnexB(const uint8_t* data, size_t size) {
  std::vector<Bytes> nals;
  if (data == nullptr) return nals;
  size_t code = FindStartCode(data, size, 0);
  while (code < size) {
    const size_t begin = code + 3;
    const size_t next = FindStartCode(data, size, begin);
    size_t end = next;
    // A NAL unit never ends in a zero byte (rbsp_trailing_bits end in a 1),
    // so zeros before the next code are padding or a 4-byte code's lead.
    while (end > begin && data[end - 1] == 0) --end;
    if (end > begin) nals.emplace_back(data + begin, data + end);
    code = next;
  }
  return nals;
}

Bytes JoinAnnexB(const std::vector<Bytes>& nals) {
  static const uint8_t kStartCode[4] = {0, 0, 0, 1};
  Bytes out;
  for (const Bytes& nal : nals) {
    out.insert(out.end(), kStartCode, kStartCode + 4);
    out.insert(out.end(), nal.begin(), nal.end());
  }
  return out;
}

bool ReadWholeFile(const std::string& path, Bytes& out, std::string& error, size_t max_bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot open input file '" + path + "': " + std::strerror(errno);
    return false;
  }
  out.clear();
  unsigned char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
    if (n > max_bytes - out.size()) {
      std::fclose(f);
      out.clear();
      error = "input file '" + path + "' is larger than " + std::to_string(max_bytes) + " bytes";
      return false;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  // A directory opens but cannot be read (EISDIR); say so rather than
  // calling it an empty stream.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) {
    error = "cannot read input file '" + path + "': " + std::strerror(err);
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const Bytes& data, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot open output file '" + path + "': " + std::strerror(errno);
    return false;
  }
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) {
    error = "cannot write output file '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace hostkit
