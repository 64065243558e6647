#include "sweep.h"

#include <cstdio>
#include <vector>

#include "annexb.h"
#include "json_writer.h"
#include "progress.h"
#include "residual_bound.h"
#include "svg_plot.h"

namespace tevrtp_sim {
namespace {

struct SweepPoint {
  double loss = 0;          // configured rate
  double channel = 0;       // measured channel loss, %
  double residual = 0;      // measured residual, %
  double bound = 0;         // ideal decoder on the same losses, %
  double analytic = 0;      // closed form, %
  double overhead = 0;      // %
};

struct SchemeRun {
  hostkit::FecScheme fec;
  std::vector<SweepPoint> points;
};

double AnalyticPercent(const hostkit::FecScheme& f, double p) {
  return 100.0 * (f.kind == hostkit::FecScheme::Kind::kNone ? p : hostkit::AnalyticResidual(f.k, f.m, p));
}

void PrintTable(const std::vector<SchemeRun>& runs) {
  std::printf("%-10s %8s %9s %9s %9s %9s %9s\n", "fec", "loss", "channel%", "residual%", "bound%",
              "analytic%", "overhead%");
  for (const SchemeRun& run : runs) {
    for (const SweepPoint& p : run.points) {
      std::printf("%-10s %8.3f %9.3f %9.3f %9.3f %9.3f %9.2f\n", hostkit::FecSchemeName(run.fec).c_str(),
                  p.loss, p.channel, p.residual, p.bound, p.analytic, p.overhead);
    }
  }
}

hostkit::PlotSpec MakePlot(const std::vector<SchemeRun>& runs, const CommandLine& cmd) {
  static const char* const kColors[] = {"#444444", "#1f77b4", "#d62728"};
  hostkit::PlotSpec spec;
  spec.title = cmd.sim.channel.burst > 0 ? "Residual loss, Gilbert-Elliott channel (mean burst " +
                                               std::to_string(static_cast<int>(cmd.sim.channel.burst)) + ")"
                                         : "Residual loss, independent packet loss";
  spec.x_label = "channel packet loss (%)";
  spec.y_label = "residual media packet loss (%)";
  spec.x_max = 100.0 * cmd.sweep.max_loss;
  spec.y_max = 100.0 * cmd.sweep.max_loss;
  for (size_t i = 0; i < runs.size(); ++i) {
    hostkit::PlotSeries measured, analytic;
    measured.label = hostkit::FecSchemeName(runs[i].fec) + " measured";
    analytic.label = hostkit::FecSchemeName(runs[i].fec) + " ideal, independent";
    measured.color = analytic.color = kColors[i % 3];
    analytic.dashed = true;
    analytic.markers = false;
    for (const SweepPoint& p : runs[i].points) {
      measured.points.emplace_back(100.0 * p.loss, p.residual);
      analytic.points.emplace_back(100.0 * p.loss, p.analytic);
    }
    spec.series.push_back(measured);
    spec.series.push_back(analytic);
  }
  return spec;
}

std::string SweepJson(const std::vector<SchemeRun>& runs) {
  std::vector<std::string> items;
  for (const SchemeRun& run : runs) {
    for (const SweepPoint& p : run.points) {
      hostkit::JsonObject o;
      o.AddString("fec", hostkit::FecSchemeName(run.fec));
      o.Add("loss", hostkit::JsonNumber(p.loss)).Add("channel_loss_percent", hostkit::JsonNumber(p.channel));
      o.Add("residual_percent", hostkit::JsonNumber(p.residual));
      o.Add("bound_percent", hostkit::JsonNumber(p.bound));
      o.Add("analytic_percent", hostkit::JsonNumber(p.analytic));
      o.Add("overhead_percent", hostkit::JsonNumber(p.overhead));
      items.push_back(o.Str(2));
    }
  }
  return "{\n  \"sweep\": " + hostkit::JsonArray(items) + "\n}\n";
}

}  // namespace

bool RunSweep(const CommandLine& cmd, hostkit::InputStream& stream, std::string& error) {
  std::vector<SchemeRun> runs = {{hostkit::FecScheme{}, {}}, {cmd.sweep.xor_fec, {}}, {cmd.sweep.rs_fec, {}}};
  hostkit::ProgressBar bar("sweep", static_cast<int>(runs.size()) * cmd.sweep.points);
  for (SchemeRun& run : runs) {
    for (int i = 0; i < cmd.sweep.points; ++i) {
      SimConfig config = cmd.sim;
      config.fec = run.fec;
      config.channel.loss = cmd.sweep.max_loss * i / (cmd.sweep.points - 1);
      if (!hostkit::ValidateChannel(config.channel, error)) return false;
      SimResult result;
      if (!RunSimulation(config, stream, result, error)) return false;
      SweepPoint p;
      p.loss = config.channel.loss;
      p.channel = hostkit::ChannelLossPercent(result.report);
      p.residual = hostkit::ResidualPercent(result.report);
      p.bound = hostkit::BoundPercent(result.report);
      p.analytic = AnalyticPercent(run.fec, p.loss);
      p.overhead = hostkit::OverheadPercent(result.report);
      run.points.push_back(p);
      bar.Step(hostkit::FecSchemeName(run.fec));
    }
  }
  PrintTable(runs);
  const std::string svg = hostkit::RenderSvg(MakePlot(runs, cmd));
  if (!hostkit::WriteWholeFile(cmd.sweep.plot, hostkit::Bytes(svg.begin(), svg.end()), error)) return false;
  std::printf("plot written to %s\n", cmd.sweep.plot.c_str());
  if (!cmd.json.empty()) {
    const std::string json = SweepJson(runs);
    if (!hostkit::WriteWholeFile(cmd.json, hostkit::Bytes(json.begin(), json.end()), error)) return false;
  }
  return true;
}

}  // namespace tevrtp_sim
