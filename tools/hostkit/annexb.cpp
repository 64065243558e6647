#include "annexb.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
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

enum class FileKind { kMissing, kRegular, kDirectory, kFifo, kCharDevice, kBlockDevice, kSocket, kOther };

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kDirectory:
      return "a directory";
    case FileKind::kFifo:
      return "a FIFO";
    case FileKind::kCharDevice:
      return "a character device";
    case FileKind::kBlockDevice:
      return "a block device";
    case FileKind::kSocket:
      return "a socket";
    default:
      return "not a file";
  }
}

#ifdef _WIN32
// No FIFOs to block on here; the kind comes from the file system.
std::FILE* OpenRegular(const std::string& path, FileKind& kind, uint64_t& size) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) {
    errno = ENOENT;
    kind = FileKind::kMissing;
    return nullptr;
  }
  if (!std::filesystem::is_regular_file(st)) {
    kind = std::filesystem::is_directory(st) ? FileKind::kDirectory : FileKind::kOther;
    return nullptr;
  }
  size = std::filesystem::file_size(path, ec);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  kind = f != nullptr ? FileKind::kRegular : FileKind::kMissing;
  return f;
}
#else
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode)) return FileKind::kCharDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

std::FILE* OpenRegular(const std::string& path, FileKind& kind, uint64_t& size) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int err = errno;
    if (fd >= 0) close(fd);
    errno = err;
    kind = FileKind::kMissing;
    return nullptr;
  }
  kind = KindOf(st.st_mode);
  if (kind != FileKind::kRegular) {
    close(fd);
    return nullptr;
  }
  size = static_cast<uint64_t>(st.st_size);
  // Reads of a regular file never block; the flag only mattered for open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) {
    close(fd);
    kind = FileKind::kMissing;
  }
  return f;
}
#endif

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
  out.clear();
  // Only a regular file has an end: a FIFO would block the program before
  // its first byte, a device or /proc file could run on for ever. Opened
  // without blocking and checked before a byte is read.
  const std::string limit =
      max_bytes == SIZE_MAX ? "" : " no larger than " + std::to_string(max_bytes) + " bytes";
  FileKind kind = FileKind::kRegular;
  uint64_t size = 0;
  std::FILE* f = OpenRegular(path, kind, size);
  if (f == nullptr && kind == FileKind::kMissing) {
    error = "cannot open input file '" + path + "': " + std::strerror(errno);
    return false;
  }
  if (f == nullptr) {
    error = "cannot read input file '" + path + "': " + KindName(kind) + ", not a regular file (only regular files" +
            limit + " are read)";
    return false;
  }
  if (size > max_bytes) {
    std::fclose(f);
    error = "input file '" + path + "' is larger than " + std::to_string(max_bytes) + " bytes";
    return false;
  }
  out.reserve(static_cast<size_t>(size));
  unsigned char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
    // The file may grow while it is read: the cap holds all the same.
    if (n > max_bytes - out.size()) {
      std::fclose(f);
      out.clear();
      error = "input file '" + path + "' is larger than " + std::to_string(max_bytes) + " bytes";
      return false;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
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
