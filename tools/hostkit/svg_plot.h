// A line chart as a standalone SVG document, for the sweep: series of
// (x, y) points on linear axes from 0 (or a logarithmic y axis), solid or
// dashed, with a legend. Points outside the axes are drawn at their edge.
#ifndef TEVRTP_HOSTKIT_SVG_PLOT_H
#define TEVRTP_HOSTKIT_SVG_PLOT_H

#include <string>
#include <vector>

namespace hostkit {

struct PlotSeries {
  std::string label;
  std::string color;  // any SVG colour
  std::string dash;  // an SVG stroke-dasharray such as "6,4"; empty: solid
  bool markers = true;
  std::vector<std::pair<double, double>> points;
};

struct PlotSpec {
  std::string title;
  std::string x_label;
  std::string y_label;
  double x_max = 1.0;
  double y_max = 1.0;
  // Logarithmic y axis over whole decades, from the one holding the
  // smallest positive y (at most five below the top) to the one holding
  // y_max; smaller values and y = 0 sit on its floor.
  bool log_y = false;
  std::vector<PlotSeries> series;
};

std::string RenderSvg(const PlotSpec& chart);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SVG_PLOT_H
