// The SRTP options that tevrtp-send and tevrtp-recv share, and the steps
// from them to a working SrtpSession. Without --srtp-key-file a program
// runs in the clear: SRTP is asked for, never assumed.
#ifndef TEVRTP_HOSTKIT_SRTP_OPTIONS_H
#define TEVRTP_HOSTKIT_SRTP_OPTIONS_H

#include <memory>
#include <string>

#include "options.h"
#include "report.h"
#include "srtp_key.h"
#include "srtp_session.h"

namespace hostkit {

struct SrtpSettings {
  std::string key_file;
  std::string suite_name = SrtpSuiteName(SrtpSuite::kAesCm128HmacSha1_80);
  SrtpSuite suite = SrtpSuite::kAesCm128HmacSha1_80;
  bool enabled() const { return !key_file.empty(); }
};

// --srtp-key-file FILE and --srtp-suite NAME (only with a key file).
void DeclareSrtpOptions(ProgramOptions& o, SrtpSettings& s);
// After parsing: the suite name to its value. False with a usage message.
bool CheckSrtpSettings(SrtpSettings& s, std::string& error);

// Loads the key and opens the session when a key file was given (srtp
// stays null otherwise). A key file others may read draws a warning on
// standard error under the program's name. False with a message.
bool LoadSrtpKey(const SrtpSettings& s, const std::string& program, SrtpKey& key, std::string& error);
bool OpenSrtp(const SrtpSettings& s, const SrtpKey& key, std::unique_ptr<SrtpSession>& srtp,
              std::string& error);

// The report section; empty (the run in the clear) without a session.
SrtpFigures SrtpReport(const SrtpSession* srtp);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SRTP_OPTIONS_H
