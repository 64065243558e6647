// Command-line options of the host programs, on CLI11. Each option is
// declared once, with its range: the help line and the check both come
// from that declaration, so they cannot drift apart.
#ifndef TEVRTP_HOSTKIT_OPTIONS_H
#define TEVRTP_HOSTKIT_OPTIONS_H

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

namespace hostkit {

class ProgramOptions {
 public:
  enum class Outcome { kRun, kHelp, kRefused };

  ProgramOptions(const std::string& program, const std::string& summary);

  CLI::Option* Text(const std::string& name, std::string& out, const std::string& help);
  CLI::Option* Flag(const std::string& name, bool& out, const std::string& help);
  // "help, lo to hi (default D)": D is the value out holds now unless
  // default_text names it (for defaults that depend on other options).
  CLI::Option* Number(const std::string& name, double& out, double lo, double hi, const std::string& help,
                      const std::string& default_text = "");
  template <typename Int>
  CLI::Option* Whole(const std::string& name, Int& out, int64_t lo, int64_t hi, const std::string& help,
                     const std::string& default_text = "") {
    const std::string shown = default_text.empty() ? std::to_string(out) : default_text;
    return app_.add_option("--" + name, out, Described(help, Bound(lo), Bound(hi), shown))
        ->check(WholeRange(lo, hi));
  }
  // An option that means nothing without another: refused when given alone.
  static void Needs(CLI::Option* option, CLI::Option* other) { option->needs(other); }

  // kRefused fills error with one line that names the option; kHelp means
  // the usage text was printed on standard output. Every program has
  // --verbose, which turns the library's info trace lines on.
  Outcome Parse(int argc, const char* const* argv, std::string& error);
  std::string Usage() const { return app_.help(); }
  bool Given(const std::string& name) const { return app_.count("--" + name) > 0; }

 private:
  static std::string Bound(double v);
  static std::string Bound(int64_t v);
  static std::string Described(const std::string& help, const std::string& lo, const std::string& hi,
                               const std::string& shown);
  static CLI::Validator NumberRange(double lo, double hi);
  static CLI::Validator WholeRange(int64_t lo, int64_t hi);

  CLI::App app_;
  bool verbose_ = false;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_OPTIONS_H
