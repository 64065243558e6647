#include "json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hostkit {

Json Figure(double v) {
  if (!std::isfinite(v)) return Json(nullptr);
  char buf[32];
  // Printing and reading back does the rounding: 0.123456789 becomes 0.123457.
  std::snprintf(buf, sizeof(buf), "%.6g", v);
  return Json(std::strtod(buf, nullptr));
}

// A string that is not UTF-8 (a path, a peer's text that slipped past
// ValidUtf8) must not end the program: its bad bytes become U+FFFD.
std::string DumpJson(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

std::string ShortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

}  // namespace hostkit
