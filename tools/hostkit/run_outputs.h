// The files a run writes, claimed before the run starts: a path that cannot
// be written is refused before any work is done, instead of after a whole
// simulation or a reception that cannot be repeated. Their content is
// written (WriteWholeFile) once the run has its results.
#ifndef TEVRTP_HOSTKIT_RUN_OUTPUTS_H
#define TEVRTP_HOSTKIT_RUN_OUTPUTS_H

#include <string>
#include <vector>

namespace hostkit {

// Checks that each non-empty path can be opened for writing, without
// changing a file that exists. False with a message naming the first path
// that cannot; the empty files this call created are then removed again.
bool ClaimOutputFiles(const std::vector<std::string>& paths, std::string& error);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RUN_OUTPUTS_H
