// JSON output of the host programs, on nlohmann-json. Keys keep the order
// they are set in, so a report reads top to bottom like its text form.
#ifndef TEVRTP_HOSTKIT_JSON_WRITER_H
#define TEVRTP_HOSTKIT_JSON_WRITER_H

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hostkit {

using Json = nlohmann::ordered_json;

// A measured figure kept to 6 significant digits (the rest is noise and
// would only make diffs of reports loud); non-finite values become null.
Json Figure(double v);
// Unknown figures are null.
inline Json Figure(const std::optional<double>& v) { return v.has_value() ? Figure(*v) : Json(nullptr); }
inline Json Figure(const std::optional<int64_t>& v) { return v.has_value() ? Json(*v) : Json(nullptr); }

// Two-space indent, one trailing newline.
std::string DumpJson(const Json& j);
// The number as %g prints it, for labels.
std::string ShortNumber(double v);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_JSON_WRITER_H
