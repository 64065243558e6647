/*
 * Turns a chart description into SVG text by string concatenation. RenderSvg builds one Frame from
 * the axis limits and the data, and the axes and the series then take their pixel positions from
 * it, so grid lines and curves stay aligned. The drawing order is background, axes, then series
 * with their legend rows, and later elements cover earlier ones. No state outlives a call.
 */
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hostkit {
namespace {

// Pixels. The margins leave a plot area of 820 - 70 - 260 = 490 by 480 - 40 - 60 = 380; the wide
// right margin holds the legend.
constexpr double kWidth = 820, kHeight = 480;
constexpr double kLeft = 70, kRight = 260, kTop = 40, kBottom = 60;
constexpr int kTicks = 5;
constexpr double kMaxDecades = 5;

// Pixel coordinates, two decimals: 325 becomes "325.00".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.2f", v);
  return buf;
}

// Tick values in their shortest form: 0.2 stays "0.2", 10000 stays "10000", and a million becomes
// "1e+06".
std::string Label(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

// For text between tags only: quotes pass unchanged, so the result does not suit an attribute
// value.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// Smallest positive y of all series, or 1 when none is positive.
double SmallestPositive(const PlotSpec& s) {
  double low = 0;
  for (const PlotSeries& series : s.series) {
    for (const auto& p : series.points) {
      // Zero serves as "none found yet", which works because only positive values are ever stored.
      if (p.second > 0 && (low == 0 || p.second < low)) low = p.second;
    }
  }
  return low > 0 ? low : 1;
}

// Maps data values to pixels for one chart. A limit of zero or less is replaced by 1, so the
// divisions by xm_ and ym_ never meet zero.
class Frame {
 public:
  explicit Frame(const PlotSpec& s)
      : xm_(s.x_max > 0 ? s.x_max : 1), ym_(s.y_max > 0 ? s.y_max : 1), log_(s.log_y) {
    if (log_) {
      top_ = std::ceil(std::log10(ym_));
      // Five decades at most: below that a sweep's counts are too small to mean much.
      floor_ = std::clamp(std::floor(std::log10(SmallestPositive(s))), top_ - kMaxDecades, top_ - 1);
    }
  }
  double X(double x) const { return kLeft + std::clamp(x / xm_, 0.0, 1.0) * PlotW(); }
  // SVG y grows downwards, hence the 1 - share: on a linear axis to 1, y = 0.25 lands at 40 + 0.75
  // * 380 = 325.
  double Y(double y) const { return kTop + (1 - std::clamp(YShare(y), 0.0, 1.0)) * PlotH(); }
  static double PlotW() { return kWidth - kLeft - kRight; }
  static double PlotH() { return kHeight - kTop - kBottom; }
  std::vector<double> XTicks() const { return Even(xm_); }
  // Decades on a logarithmic axis, even steps on a linear one.
  std::vector<double> YTicks() const {
    if (!log_) return Even(ym_);
    std::vector<double> t;
    // Both ends are whole numbers, so steps of 1 hit top_ exactly and each end gets a tick.
    for (double d = floor_; d <= top_; d += 1) t.push_back(std::pow(10.0, d));
    return t;
  }

 private:
  double YShare(double y) const {
    if (!log_) return y / ym_;
    // The logarithm of zero or a negative value is unusable, so such values go to the floor.
    return y > 0 ? (std::log10(y) - floor_) / (top_ - floor_) : 0.0;
  }
  static std::vector<double> Even(double max) {
    std::vector<double> t;
    // Includes both ends, which makes kTicks + 1 values: 0, 0.2, 0.4, 0.6, 0.8 and 1 for a maximum
    // of 1.
    for (int i = 0; i <= kTicks; ++i) t.push_back(max * i / kTicks);
    return t;
  }

  double xm_, ym_;
  bool log_;
  double floor_ = 0, top_ = 0;  // decades of the logarithmic axis
};

std::string Axes(const PlotSpec& s, const Frame& f) {
  std::string out;
  for (double xv : f.XTicks()) {
    out += "<line x1='" + Num(f.X(xv)) + "' y1='" + Num(kTop) + "' x2='" + Num(f.X(xv)) + "' y2='" +
           Num(kTop + Frame::PlotH()) + "' stroke='#ddd'/>\n";
    out += "<text x='" + Num(f.X(xv)) + "' y='" + Num(kTop + Frame::PlotH() + 18) +
           "' text-anchor='middle'>" + Label(xv) + "</text>\n";
  }
  for (double yv : f.YTicks()) {
    out += "<line x1='" + Num(kLeft) + "' y1='" + Num(f.Y(yv)) + "' x2='" + Num(kLeft + Frame::PlotW()) +
           "' y2='" + Num(f.Y(yv)) + "' stroke='#ddd'/>\n";
    // SVG places text by its baseline; 4 pixels down centres the label roughly on its grid line.
    out += "<text x='" + Num(kLeft - 6) + "' y='" + Num(f.Y(yv) + 4) + "' text-anchor='end'>" +
           Label(yv) + "</text>\n";
  }
  out += "<rect x='" + Num(kLeft) + "' y='" + Num(kTop) + "' width='" + Num(Frame::PlotW()) +
         "' height='" + Num(Frame::PlotH()) + "' fill='none' stroke='#333'/>\n";
  out += "<text x='" + Num(kLeft + Frame::PlotW() / 2) + "' y='" + Num(kHeight - 15) +
         "' text-anchor='middle'>" + Escape(s.x_label) + "</text>\n";
  out += "<text transform='translate(18," + Num(kTop + Frame::PlotH() / 2) +
         ") rotate(-90)' text-anchor='middle'>" + Escape(s.y_label) + "</text>\n";
  out += "<text x='" + Num(kWidth / 2) + "' y='24' text-anchor='middle' font-size='16'>" +
         Escape(s.title) + "</text>\n";
  return out;
}

std::string Series(const PlotSeries& s, const Frame& f, size_t index) {
  std::string out;
  std::string path;
  for (const auto& p : s.points) {
    // The first point moves the pen and the later ones draw lines to it, in the order given;
    // points are not sorted by x.
    path += (path.empty() ? "M" : " L") + Num(f.X(p.first)) + "," + Num(f.Y(p.second));
  }
  out += "<path d='" + path + "' fill='none' stroke='" + s.color + "' stroke-width='2'" +
         (s.dash.empty() ? "" : " stroke-dasharray='" + s.dash + "'") + "/>\n";
  if (s.markers) {
    for (const auto& p : s.points) {
      out += "<circle cx='" + Num(f.X(p.first)) + "' cy='" + Num(f.Y(p.second)) + "' r='3' fill='" +
             s.color + "'/>\n";
    }
  }
  // Legend rows are 20 pixels apart: index 0 has its baseline at 54, index 1 at 74. The sample
  // line repeats the curve's colour and dash.
  const double ly = kTop + 14 + 20.0 * static_cast<double>(index);
  const double lx = kWidth - kRight + 12;
  out += "<line x1='" + Num(lx) + "' y1='" + Num(ly - 4) + "' x2='" + Num(lx + 24) + "' y2='" +
         Num(ly - 4) + "' stroke='" + s.color + "' stroke-width='2'" +
         (s.dash.empty() ? "" : " stroke-dasharray='" + s.dash + "'") + "/>\n";
  out += "<text x='" + Num(lx + 30) + "' y='" + Num(ly) + "'>" + Escape(s.label) + "</text>\n";
  return out;
}

}  // namespace

std::string RenderSvg(const PlotSpec& chart) {
  const Frame f(chart);
  std::string out = "<?xml version='1.0' encoding='UTF-8'?>\n";
  out += "<svg xmlns='http://www.w3.org/2000/svg' width='" + Num(kWidth) + "' height='" + Num(kHeight) +
         "' font-family='sans-serif' font-size='12'>\n";
  out += "<rect width='100%' height='100%' fill='white'/>\n";
  out += Axes(chart, f);
  // The index only picks the legend row.
  for (size_t i = 0; i < chart.series.size(); ++i) out += Series(chart.series[i], f, i);
  return out + "</svg>\n";
}

}  // namespace hostkit
