// Runs Debian's tshark on a capture file and hands back the fields it
// dissected, frame by frame. tshark stays a black box: only its output is read.
#ifndef TEVRTP_TESTS_RTCP_TSHARK_RUNNER_H
#define TEVRTP_TESTS_RTCP_TSHARK_RUNNER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tevrtp_test {

// Field name -> every occurrence in the frame, in dissection order.
using TsharkFrame = std::map<std::string, std::vector<std::string>>;

struct TsharkRun {
  bool ok = false;  // tshark ran and exited with 0
  std::string error;
  std::vector<TsharkFrame> frames;
};

bool TsharkOnPath();

// Dissects udp.port==port as RTCP, with IP and UDP checksum validation on.
TsharkRun RunTsharkFields(const std::string& pcapPath, std::uint16_t port, const std::vector<std::string>& fields);

// The full text dissection (-V), for failure messages.
std::string TsharkVerbose(const std::string& pcapPath, std::uint16_t port);

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_RTCP_TSHARK_RUNNER_H
