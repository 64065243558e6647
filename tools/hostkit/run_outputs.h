// The files a run writes, claimed before the run starts: a path that cannot
// be written is refused before any work is done, instead of after a whole
// simulation or a reception that cannot be repeated. Their content is
// written once the run has its results.
#ifndef TEVRTP_HOSTKIT_RUN_OUTPUTS_H
#define TEVRTP_HOSTKIT_RUN_OUTPUTS_H

#include <string>
#include <vector>

#include "annexb.h"

namespace hostkit {

// The outputs of one run, under names that do not look like results until
// the run has its results: each path is claimed as a temporary file beside
// it (".NAME.part-PID", in the same directory so that the rename cannot
// cross file systems), and Publish writes it and renames it into place in
// one step. A run that fails, is refused or is killed before Publish
// leaves no file under a claimed name; the destructor removes whatever
// temporary file was not published.
class RunOutputs {
 public:
  RunOutputs() = default;
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Claims every non-empty path, before any work. False with a message
  // naming the first path that cannot be written; nothing stays claimed.
  // A temporary file is created for its owner only, so that an output
  // holding a key is never readable by others, not even for a moment.
  bool Claim(const std::vector<std::string>& paths, std::string& error);
  // Writes data under path's temporary name and renames it to path (an
  // existing file there is replaced). owner_only keeps the file for its
  // owner; otherwise it gets the mode the umask gives new files. An empty
  // path is nothing to write. False with a message otherwise.
  bool Publish(const std::string& path, const Bytes& data, std::string& error, bool owner_only = false);

  // For an output written as the run goes, not held in memory: Open starts
  // path's temporary file afresh and keeps it open, Append adds to it, and
  // PublishWritten closes it and renames it into place. A run that ends
  // without PublishWritten leaves nothing under path, as with Publish.
  // False with a message naming path; after a failed Append the file is
  // closed and nothing more is written.
  bool Open(const std::string& path, std::string& error);
  bool Append(const std::string& path, const Bytes& data, std::string& error);
  bool PublishWritten(const std::string& path, std::string& error);

  // The temporary name of a claimed path; empty when it is not claimed.
  std::string TemporaryName(const std::string& path) const;

 private:
  struct Claimed {
    std::string path;
    std::string temporary;
    bool published = false;
    int fd = -1;  // open between Open and PublishWritten
  };
  Claimed* Find(const std::string& path);
  bool Rename(Claimed& c, bool owner_only, std::string& error);
  void Abandon();
  std::vector<Claimed> claimed_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_RUN_OUTPUTS_H
