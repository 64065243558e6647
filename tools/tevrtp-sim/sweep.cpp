#include "sweep.h"

#include <cstdio>
#include <vector>

#include "annexb.h"
#include "json_writer.h"
#include "progress.h"
#include "residual_bound.h"
#include "svg_plot.h"
#include "cost_sweep.h"
#include "sweep_scheme.h"
#include "sweep_totals.h"

namespace tevrtp_sim {
namespace {

struct SweepPoint {
  double loss = 0;            // configured rate
  double channel = 0;         // measured channel loss of media packets, %
  double residual = 0;        // measured at the sink, %
  double bound = 0;           // ideal decoder at the sink, same losses, %
  double unrebuildable = 0;   // ideal decoder, packet level, same losses, %
  double analytic = 0;        // nominal (K, M) code, independent loss, %
  double analytic_blocks = 0; // the same for the block sizes actually sent, %
  double overhead = 0;        // FEC packets per media packet, %
  double total = 0;           // FEC and resent packets per media packet, %
};

struct SchemeRun {
  SweepScheme scheme;
  std::vector<SweepPoint> points;
};

// The schemes of the loss sweep: the fixed ones at one overhead budget
// (20 % by default: xor:5 and rs:10,2), and rs:auto held to the same
// budget, alone and with retransmission.
constexpr double kSweepBudget = 0.2;

// The order here is the row order of the table and the JSON, and it also picks each scheme's
// colour in MakePlot. That palette has five entries, so a sixth scheme would share the first one's
// colour.
std::vector<SchemeRun> LossSweepSchemes(const CommandLine& cmd) {
  const hostkit::FecScheme automatic{hostkit::FecScheme::Kind::kRs, 10, 4, true};
  // The first three keep SweepScheme's defaults for span, retransmission, target and budget. The
  // rs:auto entries take their target from the command line but their budget from kSweepBudget, so
  // cmd.sim.budget has no effect on this sweep.
  return {{SweepScheme{"none", hostkit::FecScheme{}}, {}},
          {SweepScheme{hostkit::FecSchemeName(cmd.sweep.xor_fec), cmd.sweep.xor_fec}, {}},
          {SweepScheme{hostkit::FecSchemeName(cmd.sweep.rs_fec), cmd.sweep.rs_fec}, {}},
          {SweepScheme{"rs:auto", automatic, 0, false, cmd.sim.target, kSweepBudget}, {}},
          {SweepScheme{"rs:auto+nack", automatic, 0, true, cmd.sim.target, kSweepBudget}, {}}};
}

// 3 of 200 gives 1.5; an empty total gives 0 instead of dividing by zero.
double Pct(double part, int64_t whole) { return whole > 0 ? 100.0 * part / static_cast<double>(whole) : 0; }

// The counts are summed over the seeds before the division, so longer runs weigh more than in a
// mean of per-seed percentages. With 1000 media, 200 parity and 30 resent packets, overhead is 20
// and total is 23.
SweepPoint MakePoint(const Totals& t, const hostkit::FecScheme& fec, double p) {
  SweepPoint s;
  s.loss = p;
  s.channel = Pct(static_cast<double>(t.lost), t.media);
  s.residual = Pct(static_cast<double>(t.residual), t.media);
  s.bound = Pct(static_cast<double>(t.bound), t.media);
  s.unrebuildable = Pct(static_cast<double>(t.unrebuildable), t.media);
  // Without FEC a lost packet stays lost, so the figure is the loss rate itself: p = 0.05 gives 5.
  // For rs:auto it still uses the nominal k and m, which is why MakePlot leaves that curve out
  // although the table and the JSON carry it.
  s.analytic = 100.0 * (fec.kind == hostkit::FecScheme::Kind::kNone ? p : hostkit::AnalyticResidual(fec.k, fec.m, p));
  // block_analytic is already an expected number of packets, weighted by block size, so it is
  // divided like the counts.
  s.analytic_blocks = Pct(t.block_analytic, t.media);
  s.overhead = Pct(static_cast<double>(t.parity), t.media);
  s.total = Pct(static_cast<double>(t.parity + t.resent), t.media);
  return s;
}

// The column widths of the heading repeat those of the row format, so a change to one has to be
// made in both.
void PrintTable(const std::vector<SchemeRun>& runs) {
  std::printf("%-12s %6s %9s %10s %8s %10s %10s %10s %10s %8s\n", "fec", "loss", "channel%", "residual%",
              "bound%", "unrebuilt%", "analytic%", "blocks%", "overhead%", "total%");
  for (const SchemeRun& run : runs) {
    for (const SweepPoint& p : run.points) {
      std::printf("%-12s %6.3f %9.3f %10.3f %8.3f %10.3f %10.3f %10.3f %10.2f %8.2f\n", run.scheme.label.c_str(),
                  p.loss, p.channel, p.residual, p.bound, p.unrebuildable, p.analytic, p.analytic_blocks,
                  p.overhead, p.total);
    }
  }
}

// A fixed FEC scheme gets three series, a fixed one without FEC two, and an adaptive or
// retransmitting one only its measured series. Series of one scheme share a colour and differ by
// dash and markers.
hostkit::PlotSpec MakePlot(const std::vector<SchemeRun>& runs, const CommandLine& cmd) {
  static const char* const kColors[] = {"#555555", "#1f77b4", "#d62728", "#2ca02c", "#9467bd"};
  hostkit::PlotSpec chart;
  chart.title = cmd.sim.channel.burst > 0
                   ? "Residual loss over a Gilbert-Elliott channel (mean burst " +
                         hostkit::ShortNumber(cmd.sim.channel.burst) + ")"
                   : "Residual loss over a channel with independent packet loss";
  chart.x_label = "channel packet loss (%)";
  chart.y_label = cmd.sweep.log_residual ? "residual media packet loss (%, logarithmic)"
                                         : "residual media packet loss (%)";
  chart.log_y = cmd.sweep.log_residual;
  // Both axes end at the highest swept rate, so on a linear chart the y = x line runs from corner
  // to corner.
  chart.x_max = 100.0 * cmd.sweep.max_loss;
  chart.y_max = 100.0 * cmd.sweep.max_loss;
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string name = runs[i].scheme.label;
    const bool fec = runs[i].scheme.fec.kind != hostkit::FecScheme::Kind::kNone;
    const bool fixed = runs[i].scheme.fixed();
    hostkit::PlotSeries measured, analytic, blocks;
    measured.label = name + " measured";
    analytic.label = name + (fec ? " ideal code, independent" : " (y = x)");
    blocks.label = name + " ideal, blocks as sent, indep.";
    measured.color = analytic.color = blocks.color = kColors[i % 5];
    analytic.dash = "6,4";
    blocks.dash = "2,3";
    analytic.markers = blocks.markers = false;
    for (const SweepPoint& p : runs[i].points) {
      measured.points.emplace_back(100.0 * p.loss, p.residual);
      analytic.points.emplace_back(100.0 * p.loss, p.analytic);
      blocks.points.emplace_back(100.0 * p.loss, p.analytic_blocks);
    }
    // The ideal curves are not drawn for these schemes, so the label names the budget they were
    // held to: 0.2 shows as 20 %.
    if (!fixed) measured.label = name + " measured (budget " + hostkit::ShortNumber(100 * kSweepBudget) + " %)";
    chart.series.push_back(measured);
    if (fixed) chart.series.push_back(analytic);
    // With no FEC blocks this figure comes out as p again and would only cover the y = x line.
    if (fec && fixed) chart.series.push_back(blocks);
  }
  return chart;
}

// The array is flat: each record repeats its scheme label, and loss stays a fraction beside the
// percent fields.
std::string SweepJson(const std::vector<SchemeRun>& runs, int seeds) {
  hostkit::Json points = hostkit::Json::array();
  for (const SchemeRun& run : runs) {
    for (const SweepPoint& p : run.points) {
      points.push_back({{"fec", run.scheme.label},
                        {"loss", hostkit::Figure(p.loss)},
                        {"channel_loss_percent", hostkit::Figure(p.channel)},
                        {"residual_percent", hostkit::Figure(p.residual)},
                        {"bound_residual_percent", hostkit::Figure(p.bound)},
                        {"unrebuildable_percent", hostkit::Figure(p.unrebuildable)},
                        {"analytic_percent", hostkit::Figure(p.analytic)},
                        {"analytic_block_sizes_percent", hostkit::Figure(p.analytic_blocks)},
                        {"overhead_percent", hostkit::Figure(p.overhead)},
                        {"total_overhead_percent", hostkit::Figure(p.total)}});
    }
  }
  return hostkit::DumpJson({{"seeds_per_point", seeds}, {"sweep", std::move(points)}});
}

}  // namespace

bool RunSweep(const CommandLine& cmd, hostkit::InputStream& stream, hostkit::RunOutputs& out, int64_t& faults,
              std::string& error) {
  if (cmd.sweep.cost) return RunCostSweep(cmd, stream, out, faults, error);
  std::vector<SchemeRun> runs = LossSweepSchemes(cmd);
  hostkit::ProgressBar bar("sweep", static_cast<int>(runs.size()) * cmd.sweep.points);
  for (SchemeRun& run : runs) {
    for (int i = 0; i < cmd.sweep.points; ++i) {
      const double p = cmd.sweep.max_loss * i / (cmd.sweep.points - 1);
      Totals totals;
      for (int s = 0; s < cmd.sweep.seeds; ++s) {
        SimConfig config = run.scheme.Apply(cmd.sim);
        config.channel.loss = p;
        config.seed = cmd.sim.seed + static_cast<uint64_t>(s);
        if (!hostkit::ValidateChannel(config.channel, error)) return false;
        SimResult result;
        if (!RunSimulation(config, stream, result, error)) return false;
        faults += result.report.nal_errors.value_or(0);
        totals.Add(result, run.scheme.fec, p);
      }
      run.points.push_back(MakePoint(totals, run.scheme.fec, p));
      bar.Step(run.scheme.label + " loss " + hostkit::ShortNumber(p));
    }
  }
  PrintTable(runs);
  const std::string svg = hostkit::RenderSvg(MakePlot(runs, cmd));
  if (!out.Publish(cmd.sweep.plot, hostkit::Bytes(svg.begin(), svg.end()), error)) return false;
  std::printf("%d runs per point; plot written to %s\n", cmd.sweep.seeds, cmd.sweep.plot.c_str());
  if (!cmd.json.empty()) {
    const std::string json = SweepJson(runs, cmd.sweep.seeds);
    if (!out.Publish(cmd.json, hostkit::Bytes(json.begin(), json.end()), error)) return false;
  }
  return true;
}

}  // namespace tevrtp_sim
