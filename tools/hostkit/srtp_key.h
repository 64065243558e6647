// SRTP keying for the host programs: the crypto suites of RFC 4568 section
// 6.2 (and RFC 7714 for AES-GCM) that they offer, and a master key with its
// salt read from a key file in the RFC 4568 inline form. The key bytes are
// never put into a message: errors name the file and lengths only.
#ifndef TEVRTP_HOSTKIT_SRTP_KEY_H
#define TEVRTP_HOSTKIT_SRTP_KEY_H

#include <cstddef>
#include <string>

#include "annexb.h"

namespace hostkit {

enum class SrtpSuite { kAesCm128HmacSha1_80, kAesCm128HmacSha1_32, kAeadAes128Gcm };

// The suite's SDP name (AES_CM_128_HMAC_SHA1_80 ...), and its master key
// plus master salt length in bytes: 16 + 14 for AES-CM, 16 + 12 for GCM.
const char* SrtpSuiteName(SrtpSuite suite);
size_t SrtpKeySaltLength(SrtpSuite suite);
// False with a message listing the suites for an unknown name.
bool ParseSrtpSuite(const std::string& name, SrtpSuite& out, std::string& error);

// Master key and salt; the bytes are wiped when the object goes.
class SrtpKey {
 public:
  SrtpKey() = default;
  SrtpKey(SrtpSuite suite, Bytes key_salt) : suite_(suite), key_salt_(std::move(key_salt)) {}
  ~SrtpKey();
  SrtpKey(const SrtpKey&) = delete;
  SrtpKey& operator=(const SrtpKey&) = delete;
  SrtpKey(SrtpKey&& other) noexcept;
  SrtpKey& operator=(SrtpKey&& other) noexcept;

  SrtpSuite suite() const { return suite_; }
  const Bytes& key_salt() const { return key_salt_; }

 private:
  SrtpSuite suite_ = SrtpSuite::kAesCm128HmacSha1_80;
  Bytes key_salt_;
};

// "inline:<base64>" or the bare base64, surrounding white space ignored.
// The key lifetime and MKI parameters ("|2^31|1:4") are refused, since
// the programs never rekey. False with a message (no key bytes in it).
bool ParseSrtpInlineKey(const std::string& text, SrtpSuite suite, SrtpKey& out, std::string& error);

// Reads and parses the key file. A file that its group or others may read
// still loads, with a warning for the user in warning.
bool LoadSrtpKeyFile(const std::string& path, SrtpSuite suite, SrtpKey& out, std::string& warning,
                     std::string& error);

// Writes text to a file that only its owner may read (mode 0600, also
// when it existed before): for files that hold a key, such as an SDP file
// with a=crypto. False with a message naming the path.
bool WriteOwnerOnlyFile(const std::string& path, const std::string& text, std::string& error);

// The SDP attribute value of RFC 4568 section 9.1 for the key, tag 1:
// "1 AES_CM_128_HMAC_SHA1_80 inline:<base64>".
std::string SrtpCryptoAttribute(const SrtpKey& key);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SRTP_KEY_H
