// Where the running program lies, so that an installed program finds the
// files installed beside it (the sample under ../share/tevrtp).
#ifndef TEVRTP_HOSTKIT_EXECUTABLE_DIR_H
#define TEVRTP_HOSTKIT_EXECUTABLE_DIR_H

#include <string>

namespace hostkit {

// The directory of the running executable without a trailing separator;
// empty when the system does not say.
std::string ExecutableDirectory();

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_EXECUTABLE_DIR_H
