// tevrtp-sim: the library end to end in one process. A sender session
// packetizes and protects an H.264 or H.265 stream, a simulated network loses,
// delays and reorders the packets, a receiver session rebuilds and
// delivers, and the report compares what came out with what went in.
//
// Exit status: 0 after a run, 1 for an input that is not a byte stream of
// --codec, 2 for a bad option, 3 when an output cannot be written or the
// library refuses something, 4 when a unit delivered as complete differs
// from the one sent (a library fault: the report is still printed).
#include <cstdio>
#include <string>
#include <vector>

#include "input_stream.h"
#include "report.h"
#include "run_outputs.h"
#include "sim_options.h"
#include "simulation.h"
#include "sweep.h"

namespace {

constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRun = 3;
constexpr int kExitFault = 4;

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "tevrtp-sim: %s\n", message.c_str());
  return code;
}

bool WriteText(hostkit::RunOutputs& out, const std::string& path, const std::string& text, std::string& error) {
  return out.Publish(path, hostkit::Bytes(text.begin(), text.end()), error);
}

int FaultStatus(int64_t faults) {
  if (faults == 0) return 0;
  return Fail(kExitFault, std::to_string(faults) +
                              " delivered NAL units were marked complete but differ from the input: a library fault");
}

}  // namespace

int main(int argc, char** argv) {
  tevrtp_sim::CommandLine cmd;
  std::string error;
  if (!tevrtp_sim::ParseCommandLine(argc, argv, cmd, error)) return Fail(kExitUsage, error);
  if (cmd.help) return 0;
  hostkit::InputStream stream;
  if (!hostkit::LoadInputStream(cmd.input, stream, error, cmd.codec)) return Fail(kExitInput, error);
  const std::vector<std::string> outputs =
      cmd.sweep.enabled ? std::vector<std::string>{cmd.sweep.plot, cmd.json}
                        : std::vector<std::string>{cmd.output, cmd.json};
  hostkit::RunOutputs out;
  if (!out.Claim(outputs, error)) return Fail(kExitRun, error);
  if (cmd.sweep.enabled) {
    int64_t faults = 0;
    return tevrtp_sim::RunSweep(cmd, stream, out, faults, error) ? FaultStatus(faults) : Fail(kExitRun, error);
  }
  tevrtp_sim::SimResult result;
  if (!tevrtp_sim::RunSimulation(cmd.sim, stream, result, error)) return Fail(kExitRun, error);
  std::fputs(hostkit::FormatReportText(result.report).c_str(), stdout);
  if (!cmd.output.empty() && !out.Publish(cmd.output, result.output, error)) {
    return Fail(kExitRun, error);
  }
  if (!cmd.json.empty() && !WriteText(out, cmd.json, hostkit::FormatReportJson(result.report), error)) {
    return Fail(kExitRun, error);
  }
  return FaultStatus(result.report.nal_errors.value_or(0));
}
