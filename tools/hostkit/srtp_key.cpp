#include "srtp_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base64.h"
#include "run_outputs.h"

namespace hostkit {
namespace {

struct SuiteInfo {
  SrtpSuite suite;
  const char* name;
  size_t key_salt;
};

constexpr SuiteInfo kSuites[] = {
    {SrtpSuite::kAesCm128HmacSha1_80, "AES_CM_128_HMAC_SHA1_80", 30},
    {SrtpSuite::kAesCm128HmacSha1_32, "AES_CM_128_HMAC_SHA1_32", 30},
    {SrtpSuite::kAeadAes128Gcm, "AEAD_AES_128_GCM", 28},
};

const SuiteInfo& InfoOf(SrtpSuite suite) {
  for (const SuiteInfo& s : kSuites) {
    if (s.suite == suite) return s;
  }
  // Reached only by a value missing from kSuites, so a new suite needs its row there or it takes
  // the name and length of the first.
  return kSuites[0];
}

// The compiler may not drop these stores as dead: they go through volatile.
void Wipe(Bytes& bytes) {
  volatile uint8_t* p = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  // Must follow the loop, which takes its bound from size().
  bytes.clear();
}

std::string Trim(const std::string& text) {
  const char* space = " \t\r\n";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

const char* SrtpSuiteName(SrtpSuite suite) { return InfoOf(suite).name; }
size_t SrtpKeySaltLength(SrtpSuite suite) { return InfoOf(suite).key_salt; }

bool ParseSrtpSuite(const std::string& name, SrtpSuite& out, std::string& error) {
  std::string names;
  for (const SuiteInfo& s : kSuites) {
    if (name == s.name) {
      out = s.suite;
      return true;
    }
    names += names.empty() ? s.name : std::string(", ") + s.name;
  }
  error = "--srtp-suite must be one of " + names + ", got '" + name + "'";
  return false;
}

SrtpKey::~SrtpKey() { Wipe(key_salt_); }

SrtpKey::SrtpKey(SrtpKey&& other) noexcept : suite_(other.suite_), key_salt_(std::move(other.key_salt_)) {
  other.key_salt_.clear();
}

SrtpKey& SrtpKey::operator=(SrtpKey&& other) noexcept {
  if (this != &other) {
    // The old key has to be wiped before the move replaces its buffer, since the destructor will
    // see only the new one. Without the self-assignment test this would erase the key being
    // assigned.
    Wipe(key_salt_);
    suite_ = other.suite_;
    key_salt_ = std::move(other.key_salt_);
    other.key_salt_.clear();
  }
  return *this;
}

bool ParseSrtpInlineKey(const std::string& text, SrtpSuite suite, SrtpKey& out, std::string& error) {
  std::string body = Trim(text);
  const std::string prefix = "inline:";
  if (body.compare(0, prefix.size(), prefix) == 0) body.erase(0, prefix.size());
  // Tested before decoding, so that the user gets this message and not one about base64.
  if (body.find('|') != std::string::npos) {
    error = "key lifetime and MKI parameters are not supported; give only the inline key";
    return false;
  }
  Bytes bytes;
  if (!DecodeBase64(body, bytes)) {
    error = "the key is not valid base64";
    return false;
  }
  const size_t want = SrtpKeySaltLength(suite);
  // Text length does not tell the suites apart: 30 bytes and 28 bytes both take 40 base64
  // characters, the latter with two of padding. Only the decoded size shows a key meant for
  // another suite.
  if (bytes.size() != want) {
    error = "the key holds " + std::to_string(bytes.size()) + " bytes, " + SrtpSuiteName(suite) + " needs " +
            std::to_string(want) + " (master key and salt)";
    Wipe(bytes);
    return false;
  }
  out = SrtpKey(suite, std::move(bytes));
  return true;
}

bool LoadSrtpKeyFile(const std::string& path, SrtpSuite suite, SrtpKey& out, std::string& warning,
                     std::string& error) {
  // An inline key line is well under a hundred bytes; anything far larger
  // is not a key file, and /dev/zero would otherwise never end.
  constexpr size_t kMaxKeyFileBytes = 4096;
  Bytes raw;
  if (!ReadWholeFile(path, raw, error, kMaxKeyFileBytes)) return false;
  std::string text(raw.begin(), raw.end());
  Wipe(raw);
  const bool ok = ParseSrtpInlineKey(text, suite, out, error);
  std::fill(text.begin(), text.end(), '\0');
  if (!ok) {
    error = "key file " + path + ": " + error;
    return false;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    warning = "key file " + path + " can be read by other users; restrict it with chmod 600";
  }
  return true;
}

bool WriteOwnerOnlyFile(const std::string& path, const std::string& text, std::string& error) {
  // Through a temporary file of the owner's, renamed into place: the key is
  // never in a file others may read, not even one that existed before.
  RunOutputs out;
  return out.Claim({path}, error) && out.Publish(path, Bytes(text.begin(), text.end()), error, true);
}

std::string SrtpCryptoAttribute(const SrtpKey& key) {
  return std::string("1 ") + SrtpSuiteName(key.suite()) + " inline:" + Base64(key.key_salt());
}

}  // namespace hostkit
