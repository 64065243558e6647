#include "sim_options.h"

#include "input_stream.h"
#include "options.h"

namespace tevrtp_sim {
namespace {

hostkit::Options MakeOptions() {
  return hostkit::Options({
      {"input", true, "H.264 Annex-B file (default: the bundled sample)"},
      {"output", true, "write the delivered NAL units as an Annex-B file"},
      {"json", true, "write the report as JSON to this file"},
      {"mtu", true, "RTP payload bytes per packet, 64 to 8000 (default 1200)"},
      {"fps", true, "frame rate for RTP timestamps, 1 to 240 (default 25)"},
      {"fec", true, "none | xor:G (G 1..24) | rs:K,M (K,M >= 1, K+M <= 256) (default none)"},
      {"loss", true, "average packet loss probability, 0 to 0.9 (default 0)"},
      {"burst", true, "mean loss burst length in packets (Gilbert-Elliott), 1 to 1000 (default: independent losses)"},
      {"reorder", true, "probability that a packet is held back up to 10 ms, 0 to 1 (default 0)"},
      {"jitter", true, "arrival jitter in ms, uniform, 0 to 1000 (default 0)"},
      {"delay", true, "one-way base delay in ms, 0 to 1000 (default 20)"},
      {"latency", true, "receiver deadline per frame in ms after its send time, 1 to 4000 (default 200)"},
      {"seed", true, "random seed, 0 to 2^63 (default 1)"},
      {"sweep", false, "run a range of loss rates for none, XOR and RS and plot residual loss"},
      {"sweep-max", true, "highest loss rate of the sweep, 0.01 to 0.9 (default 0.2)"},
      {"sweep-points", true, "loss rates in the sweep, 2 to 101 (default 11)"},
      {"sweep-seeds", true, "runs per loss rate with consecutive seeds, 1 to 1000 (default 20)"},
      {"plot", true, "SVG file of the sweep plot (default tevrtp-sweep.svg)"},
      {"help", false, "show this text"},
  });
}

bool ReadSweep(const hostkit::Options& o, CommandLine& out, std::string& error) {
  int64_t points = 0, seeds = 0;
  out.sweep.enabled = o.Has("sweep");
  if (!o.Double("sweep-max", 0.01, 0.9, 0.2, out.sweep.max_loss, error) ||
      !o.Int("sweep-points", 2, 101, 11, points, error) ||
      !o.Int("sweep-seeds", 1, 1000, 20, seeds, error)) {
    return false;
  }
  out.sweep.points = static_cast<int>(points);
  out.sweep.seeds = static_cast<int>(seeds);
  out.sweep.plot = o.Text("plot", out.sweep.plot);
  if (out.sim.fec.kind == hostkit::FecScheme::Kind::kXor) out.sweep.xor_fec = out.sim.fec;
  if (out.sim.fec.kind == hostkit::FecScheme::Kind::kRs) out.sweep.rs_fec = out.sim.fec;
  return true;
}

bool ReadChannel(const hostkit::Options& o, hostkit::ChannelConfig& ch, std::string& error) {
  if (!o.Double("loss", 0.0, 0.9, 0.0, ch.loss, error) ||
      !o.Double("reorder", 0.0, 1.0, 0.0, ch.reorder, error) ||
      !o.Double("jitter", 0.0, 1000.0, 0.0, ch.jitter_ms, error) ||
      !o.Double("delay", 0.0, 1000.0, 20.0, ch.delay_ms, error)) {
    return false;
  }
  if (o.Has("burst")) {
    if (!o.Double("burst", 1.0, 1000.0, 0.0, ch.burst, error)) return false;
  }
  return hostkit::ValidateChannel(ch, error);
}

}  // namespace

std::string UsageText() {
  return MakeOptions().Usage(
      "tevrtp-sim",
      "Sends an H.264 stream through a sender and a receiver session of tevrtp over a simulated\n"
      "lossy network and reports what arrived, what FEC rebuilt and what was lost.");
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  hostkit::Options o = MakeOptions();
  if (!o.Parse(argc, argv, error)) return false;
  out.help = o.Has("help");
  out.input = o.Text("input", hostkit::BundledSamplePath());
  out.output = o.Text("output", "");
  out.json = o.Text("json", "");
  int64_t mtu = 0, seed = 0;
  if (!o.Int("mtu", 64, 8000, 1200, mtu, error) ||
      !o.Double("fps", 1.0, 240.0, 25.0, out.sim.fps, error) ||
      !o.Double("latency", 1.0, 4000.0, 200.0, out.sim.latency_ms, error) ||
      !o.Int("seed", 0, INT64_MAX, 1, seed, error)) {
    return false;
  }
  out.sim.mtu = static_cast<size_t>(mtu);
  out.sim.seed = static_cast<uint64_t>(seed);
  if (!hostkit::ParseFecScheme(o.Text("fec", "none"), out.sim.fec, error)) return false;
  return ReadChannel(o, out.sim.channel, error) && ReadSweep(o, out, error);
}

}  // namespace tevrtp_sim
