#include "cost_sweep.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "block_span.h"
#include "frame_packets.h"
#include "json_writer.h"
#include "progress.h"
#include "svg_plot.h"
#include "sweep_scheme.h"
#include "sweep_totals.h"
#include "tev_repair.h"

namespace tevrtp_sim {
namespace {

// Every figure is a percentage of the media packets pooled over all seeds. RunPoint fills the
// struct by position, so the order of the fields matters.
struct CostPoint {
  std::string setting;
  double overhead = 0;  // FEC packets per media packet, %
  double total = 0;     // FEC and resent packets per media packet, %
  double residual = 0;  // %
  double bound = 0;     // ideal decoder, same losses, %
};

// One curve of the plot. RunCostSweep appends one point per setting in the same order, so
// points[i] belongs to settings[i] once the sweep is done.
struct Family {
  std::string name;
  std::string color;
  std::vector<SweepScheme> settings;
  std::vector<CostPoint> points;
};

hostkit::FecScheme Rs(int k, int m) { return hostkit::FecScheme{hostkit::FecScheme::Kind::kRs, k, m}; }

std::vector<Family> Families(const CommandLine& cmd) {
  std::vector<Family> f = {{"xor, blocks over frames", "#1f77b4", {}, {}},
                           {"rs:10,M, per-frame blocks", "#ff7f0e", {}, {}},
                           {"rs:30,M, blocks over frames", "#d62728", {}, {}},
                           {"rs:auto", "#2ca02c", {}, {}},
                           {"rs:auto + NACK/RTX", "#9467bd", {}, {}}};
  // With one parity packet per group of g, full groups cost 1/g: about 4.2 % for g = 24 and 50 %
  // for g = 2.
  for (int g : {24, 12, 8, 6, 5, 4, 3, 2}) {
    f[0].settings.push_back({"xor:" + std::to_string(g), hostkit::FecScheme{hostkit::FecScheme::Kind::kXor, g, 1}});
  }
  for (int m : {1, 2, 3, 4, 5, 6}) f[1].settings.push_back({"rs:10," + std::to_string(m), Rs(10, m), 1});
  for (int m : {2, 3, 4, 6, 8, 10, 12, 15}) f[2].settings.push_back({"rs:30," + std::to_string(m), Rs(30, m)});
  // Both adaptive families share this scheme; their settings differ only in the flag before the
  // target and in the targets themselves.
  hostkit::FecScheme automatic = Rs(10, 4);
  automatic.adaptive = true;
  for (double t : {5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05}) {
    // The label shows the target in percent while the setting holds a fraction: 0.05 % is stored
    // as 0.0005.
    f[3].settings.push_back({"target " + hostkit::ShortNumber(t) + " %", automatic, 0, false, t / 100});
  }
  for (double t : {1.0, 0.1, 0.01}) {
    f[4].settings.push_back({"target " + hostkit::ShortNumber(t) + " %", automatic, 0, true, t / 100});
  }
  (void)cmd;
  return f;
}

// Fills out only when every seed has run; on failure it stays untouched, though faults keeps what
// earlier seeds added.
bool RunPoint(const CommandLine& cmd, const SweepScheme& s, hostkit::InputStream& stream, CostPoint& out,
              int64_t& faults, std::string& error) {
  Totals t;
  for (int i = 0; i < cmd.sweep.seeds; ++i) {
    SimConfig config = s.Apply(cmd.sim);
    // Set after Apply, so the sweep's loss rate replaces the one from the simulator options.
    config.channel.loss = cmd.sweep.cost_loss;
    // Consecutive seeds from the same base serve every setting, so points differ by scheme and not
    // by choice of seeds.
    config.seed = cmd.sim.seed + static_cast<uint64_t>(i);
    SimResult result;
    if (!RunSimulation(config, stream, result, error)) return false;
    t.Add(result, s.fec, cmd.sweep.cost_loss);
    faults += result.report.nal_errors.value_or(0);
  }
  // Dividing summed counts weights each run by its media packets, unlike a mean of per-run
  // percentages. With no media at all the divisor becomes 1, which avoids a division by zero.
  const double whole = t.media > 0 ? static_cast<double>(t.media) : 1.0;
  out = CostPoint{s.label, 100.0 * t.parity / whole, 100.0 * (t.parity + t.resent) / whole,
                  100.0 * t.residual / whole, 100.0 * t.bound / whole};
  return true;
}

// An ideal (k, m) code over the Gilbert-Elliott channel, k the packets of
// as many frames as the deadline lets one block run over, by the loss
// model the library's FEC plans are chosen with.
bool IdealBound(const CommandLine& cmd, const hostkit::InputStream& stream, hostkit::PlotSeries& s,
                std::string& error) {
  const int span = EffectiveSpan(cmd.sim);
  const double ppf = hostkit::PacketsPerFrame(stream.nals, stream.units, cmd.sim.mtu, stream.codec);
  const int k = std::clamp(static_cast<int>(ppf * span + 0.5), 1, 128);
  const double burst = cmd.sim.channel.burst > 0 ? cmd.sim.channel.burst : 1.0;
  s.label = "ideal code, blocks of " + std::to_string(k) + " (model)";
  s.color = "#555555";
  s.dash = "6,4";
  s.markers = false;
  std::vector<double> d(static_cast<size_t>(2 * k) + 1);
  for (int m = 0; m <= k; ++m) {
    if (TevRepairLossCountDistribution(cmd.sweep.cost_loss, burst, k + m, d.data(), static_cast<int>(d.size())) != 0) {
      error = "the loss model refused loss " + hostkit::ShortNumber(cmd.sweep.cost_loss) + ", burst " +
              hostkit::ShortNumber(burst);
      return false;
    }
    double lost = 0;
    for (int x = m + 1; x <= k + m; ++x) lost += static_cast<double>(x) * d[static_cast<size_t>(x)];
    s.points.emplace_back(100.0 * m / k, 100.0 * lost / (k + m));
  }
  return true;
}

hostkit::PlotSpec MakePlot(const CommandLine& cmd, const std::vector<Family>& families, hostkit::PlotSeries ideal) {
  hostkit::PlotSpec chart;
  chart.title = "Residual loss against overhead, " + hostkit::ShortNumber(100 * cmd.sweep.cost_loss) + " % loss" +
                (cmd.sim.channel.burst > 0 ? ", mean burst " + hostkit::ShortNumber(cmd.sim.channel.burst) : "");
  chart.x_label = "total overhead: FEC and resent packets over media packets (%)";
  chart.y_label = cmd.sweep.log_residual ? "residual media packet loss (%, logarithmic)" : "residual media packet loss (%)";
  chart.log_y = cmd.sweep.log_residual;
  chart.x_max = 100;
  // The top of the axis is the channel's own loss rate, which is the residual without any repair.
  chart.y_max = 100 * cmd.sweep.cost_loss;
  for (const Family& f : families) {
    hostkit::PlotSeries s;
    s.label = f.name;
    s.color = f.color;
    // Plots total, not overhead, so that resent packets count as cost too.
    for (const CostPoint& p : f.points) s.points.emplace_back(p.total, p.residual);
    // Orders the points by overhead, since the settings are not listed that way: falling group
    // sizes raise the cost, while the adaptive targets give no fixed order.
    std::sort(s.points.begin(), s.points.end());
    chart.series.push_back(s);
  }
  chart.series.push_back(std::move(ideal));
  return chart;
}

void PrintTable(const std::vector<Family>& families) {
  std::printf("%-28s %-14s %9s %8s %10s %8s\n", "scheme", "setting", "overhead%", "total%", "residual%", "bound%");
  for (const Family& f : families) {
    for (const CostPoint& p : f.points) {
      // Residual and bound get a third decimal because small targets can leave values that two
      // would show as 0.00.
      std::printf("%-28s %-14s %9.2f %8.2f %10.3f %8.3f\n", f.name.c_str(), p.setting.c_str(), p.overhead, p.total,
                  p.residual, p.bound);
    }
  }
}

// Writes one flat array in which "scheme" tells the families apart. The point figures are
// percentages, but "loss" is a fraction, so 5 % appears as 0.05.
std::string CostJson(const CommandLine& cmd, const std::vector<Family>& families) {
  hostkit::Json points = hostkit::Json::array();
  for (const Family& f : families) {
    for (const CostPoint& p : f.points) {
      points.push_back({{"scheme", f.name},
                        {"setting", p.setting},
                        {"overhead_percent", hostkit::Figure(p.overhead)},
                        {"total_overhead_percent", hostkit::Figure(p.total)},
                        {"residual_loss_percent", hostkit::Figure(p.residual)},
                        {"bound_residual_percent", hostkit::Figure(p.bound)}});
    }
  }
  return hostkit::DumpJson({{"seeds_per_point", cmd.sweep.seeds},
                            {"loss", hostkit::Figure(cmd.sweep.cost_loss)},
                            {"cost_sweep", std::move(points)}});
}

}  // namespace

bool RunCostSweep(const CommandLine& cmd, hostkit::InputStream& stream, hostkit::RunOutputs& out, int64_t& faults,
              std::string& error) {
  hostkit::ChannelConfig ch = cmd.sim.channel;
  ch.loss = cmd.sweep.cost_loss;
  if (!hostkit::ValidateChannel(ch, error)) return false;
  std::vector<Family> families = Families(cmd);
  int steps = 0;
  for (const Family& f : families) steps += static_cast<int>(f.settings.size());
  hostkit::ProgressBar bar("cost sweep", steps);
  for (Family& f : families) {
    for (const SweepScheme& s : f.settings) {
      CostPoint p;
      if (!RunPoint(cmd, s, stream, p, faults, error)) return false;
      f.points.push_back(p);
      bar.Step(f.name + " " + s.label);
    }
  }
  PrintTable(families);
  hostkit::PlotSeries ideal;
  if (!IdealBound(cmd, stream, ideal, error)) return false;
  const std::string svg = hostkit::RenderSvg(MakePlot(cmd, families, std::move(ideal)));
  if (!out.Publish(cmd.sweep.plot, hostkit::Bytes(svg.begin(), svg.end()), error)) return false;
  std::printf("%d runs per point; plot written to %s\n", cmd.sweep.seeds, cmd.sweep.plot.c_str());
  if (cmd.json.empty()) return true;
  const std::string json = CostJson(cmd, families);
  return out.Publish(cmd.json, hostkit::Bytes(json.begin(), json.end()), error);
}

}  // namespace tevrtp_sim
