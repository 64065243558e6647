#include "sim_options.h"

#include "block_span.h"
#include "input_stream.h"
#include "options.h"

namespace tevrtp_sim {
namespace {

constexpr const char* kSummary =
    "Sends an H.264 or H.265 stream through a sender and a receiver session of tevrtp over a simulated\n"
    "lossy network and reports what arrived, what FEC rebuilt and what was lost.";

// Returns --loss, which --sweep replaces.
CLI::Option* DeclareChannel(hostkit::ProgramOptions& o, hostkit::ChannelConfig& ch) {
  CLI::Option* loss = o.Number("loss", ch.loss, 0.0, 0.9, "average packet loss probability");
  // Left out, losses are independent. The range starts at 1 and has no number for that, so the
  // last argument says it in words.
  o.Number("burst", ch.burst, 1.0, 1000.0, "mean loss burst length in packets (Gilbert-Elliott)",
           "independent losses");
  o.Number("reorder", ch.reorder, 0.0, 1.0, "probability that a packet is held back up to 10 ms");
  o.Number("jitter", ch.jitter_ms, 0.0, 1000.0, "arrival jitter in ms, uniform");
  o.Number("delay", ch.delay_ms, 0.0, 1000.0, "one-way base delay in ms");
  return loss;
}

// A sweep sets the loss rate itself and writes no stream, so --loss and
// --output would do nothing beside it.
void DeclareSweep(hostkit::ProgramOptions& o, CommandLine& c, CLI::Option* loss, CLI::Option* output) {
  CLI::Option* sweep = o.Flag("sweep", c.sweep.enabled,
                              "run a range of loss rates for none, XOR and RS and plot residual loss");
  sweep->excludes(loss)->excludes(output);
  // Needs ties the first option to the second: a sweep setting without --sweep is refused instead
  // of being silently ignored.
  hostkit::ProgramOptions::Needs(o.Number("sweep-max", c.sweep.max_loss, 0.01, 0.9, "highest loss rate of the sweep"),
                                 sweep);
  hostkit::ProgramOptions::Needs(o.Whole("sweep-points", c.sweep.points, 2, 101, "loss rates in the sweep"), sweep);
  hostkit::ProgramOptions::Needs(
      o.Whole("sweep-seeds", c.sweep.seeds, 1, 1000, "runs per loss rate with consecutive seeds"), sweep);
  // The help text reads the plot field while options are being declared, before parsing can change
  // it, so it shows the default.
  hostkit::ProgramOptions::Needs(
      o.Text("plot", c.sweep.plot, "SVG file of the sweep plot (default " + c.sweep.plot + ")"), sweep);
  CLI::Option* cost = o.Flag("sweep-cost", c.sweep.cost,
                             "sweep the protection at one loss rate instead: residual loss against total overhead, "
                             "one curve per scheme");
  hostkit::ProgramOptions::Needs(cost, sweep);
  // Hangs on --sweep-cost, which itself needs --sweep, so this option asks for both.
  hostkit::ProgramOptions::Needs(o.Number("sweep-loss", c.sweep.cost_loss, 0.001, 0.5, "loss rate of --sweep-cost"),
                                 cost);
  hostkit::ProgramOptions::Needs(
      o.Flag("log", c.sweep.log_residual, "logarithmic residual-loss axis, where small residuals can be read"), sweep);
}

// Every option of tevrtp-sim, declared once.
void Declare(hostkit::ProgramOptions& o, CommandLine& c, std::string& fec, std::string& span, double& target,
             std::string& codec) {
  o.Text("codec", codec, "h264 (RFC 6184) | h265 (RFC 7798): the input's codec and the sessions' payload format "
                         "(default h264)");
  o.Text("input", c.input, "Annex-B file of --codec (default: the bundled sample of the codec)");
  CLI::Option* output = o.Text("output", c.output, "write the delivered NAL units as an Annex-B file");
  o.Text("json", c.json, "write the report as JSON to this file");
  o.Whole("mtu", c.sim.mtu, 64, 8000, "RTP payload bytes per packet");
  o.Number("fps", c.sim.fps, 1.0, 240.0, "frame rate for RTP timestamps");
  o.Text("fec", fec, "none | xor:G (G 1..24) | rs:K,M (K,M >= 1, K+M <= 256) | rs:auto (default none)");
  o.Text("fec-span", span,
         "frames one FEC block may run over, 1 to 64, or auto: as many as --latency, --delay and --fps allow "
         "(default auto)");
  o.Number("target", target, 0.001, 50, "rs:auto: residual loss in percent to aim at with the least overhead");
  o.Flag("nack", c.sim.nack,
         "the receiver NACKs (RFC 4585) what FEC cannot rebuild while a resend can still be in time; the "
         "sender resends as RFC 4588 RTX (payload type 99, its own SSRC)");
  CLI::Option* loss = DeclareChannel(o, c.sim.channel);
  o.Number("latency", c.sim.latency_ms, 1.0, 4000.0, "receiver deadline per frame in ms after its send time");
  o.Whole("seed", c.sim.seed, 0, INT64_MAX, "random seed");
  DeclareSweep(o, c, loss, output);
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  hostkit::ProgramOptions o("tevrtp-sim", kSummary);
  std::string fec = "none";
  std::string span = "auto";
  std::string codec = "h264";
  double target_percent = 0.1;
  Declare(o, out, fec, span, target_percent, codec);
  const hostkit::ProgramOptions::Outcome outcome = o.Parse(argc, argv, error);
  out.help = outcome == hostkit::ProgramOptions::Outcome::kHelp;
  if (outcome != hostkit::ProgramOptions::Outcome::kRun) return out.help;
  if (!hostkit::ParseCodecOption(codec, out.codec, error)) return false;
  if (!o.Given("input")) out.input = hostkit::BundledSamplePath(out.codec);
  // Bursts shape losses that --loss (or each point of a sweep) sets.
  if (o.Given("burst") && !o.Given("loss") && !out.sweep.enabled) {
    error = "--burst requires --loss or --sweep";
    return false;
  }
  if (!hostkit::ParseFecScheme(fec, out.sim.fec, error) || !hostkit::ParseSpan(span, out.sim.fec_span, error)) {
    return false;
  }
  if (o.Given("target") && !out.sim.fec.adaptive) {
    error = "--target sets the aim of --fec rs:auto";
    return false;
  }
  out.sim.target = target_percent / 100.0;
  if (out.sim.fec.kind == hostkit::FecScheme::Kind::kXor) out.sweep.xor_fec = out.sim.fec;
  if (out.sim.fec.kind == hostkit::FecScheme::Kind::kRs && !out.sim.fec.adaptive) out.sweep.rs_fec = out.sim.fec;
  return hostkit::ValidateChannel(out.sim.channel, error);
}

}  // namespace tevrtp_sim
