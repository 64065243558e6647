/*
 * Builds a CLI11 app in which an option's help text and its range check are made from the same
 * bounds. Declaring an option ties it to a variable of the caller, and Parse writes into that
 * variable later, so it must still exist then. The range validators see the raw argument text and
 * accept it by returning an empty string; any other string is the refusal that Parse hands back as
 * its error.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "trace_level.h"

namespace hostkit {
namespace {

// CLI11 puts "--name: " in front of a validator's message.
std::string Refusal(const std::string& kind, const std::string& lo, const std::string& hi,
                    const std::string& got) {
  return "must be " + kind + " from " + lo + " to " + hi + ", got '" + got + "'";
}

}  // namespace

ProgramOptions::ProgramOptions(const std::string& program, const std::string& summary)
    : app_(summary, program) {
  app_.set_help_flag("--help", "show this text");
  app_.get_formatter()->column_width(26);
  app_.get_formatter()->label("REQUIRED", "");
  app_.add_flag("--verbose", verbose_, "also show the library's info trace lines (TEVRTP_TRACE=info)");
}

std::string ProgramOptions::Bound(double v) {
  // %g keeps six significant digits, so a bound of 1000000 is shown as 1e+06. Only the text is
  // rounded; the check compares the full values.
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

std::string ProgramOptions::Bound(int64_t v) {
  return v == INT64_MAX ? std::string("2^63") : std::to_string(v);
}

std::string ProgramOptions::Described(const std::string& help, const std::string& lo, const std::string& hi,
                                      const std::string& shown) {
  return help + ", " + lo + " to " + hi + " (default " + shown + ")";
}

CLI::Validator ProgramOptions::NumberRange(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) {
        char* end = nullptr;
        // strtod leaves errno alone on success, so a stale error from an earlier call would refuse
        // a good number.
        errno = 0;
        const double v = std::strtod(s.c_str(), &end);
        // The end test refuses trailing text such as "12x". strtod takes "inf" and "nan" without
        // setting errno, so those need the isfinite test.
        const bool ok = !s.empty() && end == s.c_str() + s.size() && errno == 0 && std::isfinite(v) &&
                        v >= lo && v <= hi;
        return ok ? std::string() : Refusal("a number", Bound(lo), Bound(hi), s);
      },
      "");
}

CLI::Validator ProgramOptions::WholeRange(int64_t lo, int64_t hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        // "1.5" stops at the dot and is refused. Without the errno test a number too large for the
        // type would be clamped to the maximum and could pass.
        const bool ok = !s.empty() && end == s.c_str() + s.size() && errno == 0 && v >= lo && v <= hi;
        return ok ? std::string() : Refusal("a whole number", Bound(lo), Bound(hi), s);
      },
      "");
}

CLI::Option* ProgramOptions::Text(const std::string& name, std::string& out, const std::string& help) {
  return app_.add_option("--" + name, out, help);
}

CLI::Option* ProgramOptions::Flag(const std::string& name, bool& out, const std::string& help) {
  return app_.add_flag("--" + name, out, help);
}

CLI::Option* ProgramOptions::Number(const std::string& name, double& out, double lo, double hi,
                                    const std::string& help, const std::string& default_text) {
  // The default is read from out at this moment, so the caller must set it before declaring the
  // option.
  const std::string shown = default_text.empty() ? Bound(out) : default_text;
  return app_.add_option("--" + name, out, Described(help, Bound(lo), Bound(hi), shown))
      ->check(NumberRange(lo, hi));
}

ProgramOptions::Outcome ProgramOptions::Parse(int argc, const char* const* argv, std::string& error) {
  // CLI11 derives its help request from ParseError, so that handler has to come first or --help
  // would count as a refusal.
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app_.help().c_str(), stdout);
    return Outcome::kHelp;
  } catch (const CLI::ParseError& e) {
    error = std::string(e.what()) + " (see --help)";
    return Outcome::kRefused;
  }
  if (verbose_) ShowInfoTraceLines();
  return Outcome::kRun;
}

}  // namespace hostkit
