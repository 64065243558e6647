// tevrtp-sim: the library end to end in one process. A sender session
// packetizes and protects an H.264 stream, a simulated network loses,
// delays and reorders the packets, a receiver session rebuilds and
// delivers, and the report compares what came out with what went in.
#include <cstdio>
#include <string>

#include "input_stream.h"
#include "report.h"
#include "sim_options.h"
#include "simulation.h"
#include "sweep.h"

namespace {

constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRun = 3;

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "tevrtp-sim: %s\n", message.c_str());
  return code;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  return hostkit::WriteWholeFile(path, hostkit::Bytes(text.begin(), text.end()), error);
}

}  // namespace

int main(int argc, char** argv) {
  tevrtp_sim::CommandLine cmd;
  std::string error;
  if (!tevrtp_sim::ParseCommandLine(argc, argv, cmd, error)) return Fail(kExitUsage, error);
  if (cmd.help) return 0;
  hostkit::InputStream stream;
  if (!hostkit::LoadInputStream(cmd.input, stream, error)) return Fail(kExitInput, error);
  if (cmd.sweep.enabled) {
    return tevrtp_sim::RunSweep(cmd, stream, error) ? 0 : Fail(kExitRun, error);
  }
  tevrtp_sim::SimResult result;
  if (!tevrtp_sim::RunSimulation(cmd.sim, stream, result, error)) return Fail(kExitRun, error);
  std::fputs(hostkit::FormatReportText(result.report).c_str(), stdout);
  if (!cmd.output.empty() && !hostkit::WriteWholeFile(cmd.output, result.output, error)) {
    return Fail(kExitRun, error);
  }
  if (!cmd.json.empty() && !WriteText(cmd.json, hostkit::FormatReportJson(result.report), error)) {
    return Fail(kExitRun, error);
  }
  return 0;
}
