#include "run_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace hostkit {
namespace {


// ".NAME.part-PID" beside path.
std::string TemporaryFor(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
#ifdef _WIN32
  const long pid = static_cast<long>(_getpid());
#else
  const long pid = static_cast<long>(getpid());
#endif
  return dir + "." + base + ".part-" + std::to_string(pid);
}

#ifdef _WIN32
int OpenNew(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE); }
int WriteSome(int fd, const uint8_t* data, size_t n) { return _write(fd, data, static_cast<unsigned>(n)); }
int CloseFd(int fd) { return _close(fd); }
bool SetMode(const std::string&, bool) { return true; }
#else
int OpenNew(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
}
ssize_t WriteSome(int fd, const uint8_t* data, size_t n) { return write(fd, data, n); }
int CloseFd(int fd) { return close(fd); }
// New files get 0666 less the umask, as any program's outputs do.
bool SetMode(const std::string& path, bool owner_only) {
  mode_t mode = S_IRUSR | S_IWUSR;
  if (!owner_only) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = static_cast<mode_t>(0666 & ~mask);
  }
  return chmod(path.c_str(), mode) == 0;
}
#endif

bool WriteTo(int fd, const Bytes& data) {
  for (size_t done = 0; done < data.size();) {
    const auto n = WriteSome(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(const std::string& path, const Bytes& data, std::string& error) {
  const int fd = OpenNew(path);
  bool ok = fd >= 0 && WriteTo(fd, data);
  const int err = errno;
  if (fd >= 0 && CloseFd(fd) != 0) ok = false;
  if (!ok) error = std::string(std::strerror(err));
  return ok;
}

}  // namespace

RunOutputs::~RunOutputs() { Abandon(); }

void RunOutputs::Abandon() {
  for (const Claimed& c : claimed_) {
    if (c.fd >= 0) CloseFd(c.fd);
    if (!c.published) std::remove(c.temporary.c_str());
  }
  claimed_.clear();
}

bool RunOutputs::Claim(const std::vector<std::string>& paths, std::string& error) {
  for (const std::string& path : paths) {
    if (path.empty() || !TemporaryName(path).empty()) continue;
    Claimed c{path, TemporaryFor(path), false};
    std::string why;
    if (!WriteAll(c.temporary, Bytes(), why)) {
      error = "cannot open output file '" + path + "': " + why;
      Abandon();
      return false;
    }
    claimed_.push_back(std::move(c));
  }
  return true;
}

std::string RunOutputs::TemporaryName(const std::string& path) const {
  for (const Claimed& c : claimed_) {
    if (c.path == path) return c.temporary;
  }
  return "";
}

RunOutputs::Claimed* RunOutputs::Find(const std::string& path) {
  for (Claimed& c : claimed_) {
    if (c.path == path && !c.published) return &c;
  }
  return nullptr;
}

bool RunOutputs::Rename(Claimed& c, bool owner_only, std::string& error) {
  if (!SetMode(c.temporary, owner_only)) {
    error = "cannot write output file '" + c.path + "': " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(c.temporary, c.path, ec);
  if (ec) {
    error = "cannot rename '" + c.temporary + "' to '" + c.path + "': " + ec.message();
    return false;
  }
  c.published = true;
  return true;
}

bool RunOutputs::Publish(const std::string& path, const Bytes& data, std::string& error, bool owner_only) {
  if (path.empty()) return true;
  Claimed* c = Find(path);
  if (c == nullptr || c->fd >= 0) {
    error = "output file '" + path + "' was not claimed before the run";
    return false;
  }
  std::string why;
  if (!WriteAll(c->temporary, data, why)) {
    error = "cannot write output file '" + path + "': " + why;
    return false;
  }
  return Rename(*c, owner_only, error);
}

bool RunOutputs::Open(const std::string& path, std::string& error) {
  Claimed* c = Find(path);
  if (c == nullptr || c->fd >= 0) {
    error = "output file '" + path + "' was not claimed before the run";
    return false;
  }
  c->fd = OpenNew(c->temporary);
  if (c->fd < 0) error = "cannot open output file '" + path + "': " + std::strerror(errno);
  return c->fd >= 0;
}

bool RunOutputs::Append(const std::string& path, const Bytes& data, std::string& error) {
  Claimed* c = Find(path);
  if (c == nullptr || c->fd < 0) {
    error = "output file '" + path + "' is not open";
    return false;
  }
  if (WriteTo(c->fd, data)) return true;
  error = "cannot write output file '" + path + "': " + std::strerror(errno);
  CloseFd(c->fd);
  c->fd = -1;
  return false;
}

bool RunOutputs::PublishWritten(const std::string& path, std::string& error) {
  Claimed* c = Find(path);
  if (c == nullptr || c->fd < 0) {
    error = "output file '" + path + "' is not open";
    return false;
  }
  const int fd = c->fd;
  c->fd = -1;
  if (CloseFd(fd) != 0) {
    error = "cannot write output file '" + path + "': " + std::strerror(errno);
    return false;
  }
  return Rename(*c, false, error);
}

}  // namespace hostkit
