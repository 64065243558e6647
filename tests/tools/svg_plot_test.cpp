// The SVG charts of the sweeps: series, legends, escaped text and the
// logarithmic axis.
#include <gtest/gtest.h>

#include <string>

#include "svg_plot.h"

namespace hostkit {
namespace {

TEST(RenderSvg, DrawsEverySeriesWithItsLegendAndEscapesText) {
  PlotSpec chart;
  chart.title = "loss <&> residual";
  chart.x_max = 20;
  chart.y_max = 10;
  chart.series.push_back(PlotSeries{"measured", "#ff0000", "", true, {{0, 0}, {10, 5}, {20, 40}}});
  chart.series.push_back(PlotSeries{"ideal", "#0000ff", "6,4", false, {{0, 0}, {20, 10}}});
  const std::string svg = RenderSvg(chart);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_NE(svg.find("loss &lt;&amp;&gt; residual"), std::string::npos);
  EXPECT_EQ(svg.find("<&>"), std::string::npos);
  EXPECT_NE(svg.find(">measured</text>"), std::string::npos);
  EXPECT_NE(svg.find(">ideal</text>"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray='6,4'"), std::string::npos);
  size_t circles = 0;
  for (size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++circles;
  EXPECT_EQ(circles, 3u) << "markers only for the series that asks for them";
  // The point above the y range is drawn on the top edge (y = 40 px).
  EXPECT_NE(svg.find("L560.00,40.00"), std::string::npos) << svg;
}

std::string YLabels(const std::string& svg) {
  std::string labels;
  const std::string tag = "text-anchor='end'>";
  for (size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1)) {
    labels += svg.substr(at + tag.size(), svg.find('<', at) - at - tag.size()) + " ";
  }
  return labels;
}

TEST(RenderSvg, LogarithmicAxisRunsOverDecadesAndPutsZeroOnItsFloor) {
  PlotSpec chart;
  chart.x_max = 4;
  chart.y_max = 10;
  chart.log_y = true;
  chart.series.push_back(PlotSeries{"rs", "#ff0000", "", false, {{1, 0.05}, {2, 0.1}, {3, 5}, {4, 0}}});
  const std::string svg = RenderSvg(chart);
  EXPECT_EQ(YLabels(svg), "0.01 0.1 1 10 ");
  EXPECT_NE(svg.find("L315.00,293.33"), std::string::npos) << "0.1 one third up three decades: " << svg;
  EXPECT_NE(svg.find("L560.00,420.00"), std::string::npos) << "0 on the floor: " << svg;

  chart.series[0].points = {{1, 1e-9}, {2, 1}};
  EXPECT_EQ(YLabels(RenderSvg(chart)), "0.0001 0.001 0.01 0.1 1 10 ") << "five decades at most";
}

}  // namespace
}  // namespace hostkit
