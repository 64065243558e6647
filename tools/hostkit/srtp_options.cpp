/*
 * Carries the SRTP options from the command line to an open session and its figures. The order is
 * DeclareSrtpOptions, parsing, CheckSrtpSettings, LoadSrtpKey, then OpenSrtp. An empty key_file
 * makes the last two succeed without doing anything, so callers need no separate branch for a run
 * in the clear.
 */
#include "srtp_options.h"

#include <cstdio>

namespace hostkit {

void DeclareSrtpOptions(ProgramOptions& o, SrtpSettings& s) {
  CLI::Option* key = o.Text("srtp-key-file", s.key_file,
                            "protect with SRTP/SRTCP: file with the RFC 4568 inline master key and salt "
                            "(base64; 30 bytes, 28 for AEAD_AES_128_GCM)");
  CLI::Option* suite = o.Text("srtp-suite", s.suite_name,
                              "AES_CM_128_HMAC_SHA1_80 | AES_CM_128_HMAC_SHA1_32 | AEAD_AES_128_GCM "
                              "(default AES_CM_128_HMAC_SHA1_80)");
  ProgramOptions::Needs(suite, key);
}

bool CheckSrtpSettings(SrtpSettings& s, std::string& error) {
  // Runs without a key file too; the default name then passes.
  return ParseSrtpSuite(s.suite_name, s.suite, error);
}

bool LoadSrtpKey(const SrtpSettings& s, const std::string& program, SrtpKey& key, std::string& error) {
  if (!s.enabled()) return true;
  std::string warning;
  if (!LoadSrtpKeyFile(s.key_file, s.suite, key, warning, error)) return false;
  if (!warning.empty()) std::fprintf(stderr, "%s: warning: %s\n", program.c_str(), warning.c_str());
  return true;
}

bool OpenSrtp(const SrtpSettings& s, const SrtpKey& key, std::unique_ptr<SrtpSession>& srtp,
              std::string& error) {
  if (!s.enabled()) return true;
  auto session = std::make_unique<SrtpSession>();
  // The session stays local until Open succeeds, so after a failure srtp still holds what it held
  // before.
  if (!session->Open(key, error)) return false;
  srtp = std::move(session);
  return true;
}

SrtpFigures SrtpReport(const SrtpSession* srtp) {
  SrtpFigures f;
  // A null session is valid input and yields default figures.
  if (srtp == nullptr) return f;
  const SrtpCounts& c = srtp->counts();
  f.suite = SrtpSuiteName(srtp->suite());
  f.protected_packets = c.protected_packets;
  f.protect_failures = c.protect_failures;
  f.unprotected = c.unprotected;
  f.tampered = c.tampered;
  f.wrong_key = c.wrong_key;
  f.replayed = c.replayed;
  f.malformed = c.malformed;
  return f;
}

}  // namespace hostkit
