// Command-line options of the host programs: --name VALUE or --name=VALUE,
// and flags. Every value is checked, and a refusal names the option and its
// allowed range.
#ifndef TEVRTP_HOSTKIT_OPTIONS_H
#define TEVRTP_HOSTKIT_OPTIONS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostkit {

struct OptionSpec {
  std::string name;  // without the leading dashes
  bool takes_value = true;
  std::string help;  // one line, the allowed values included
};

class Options {
 public:
  explicit Options(std::vector<OptionSpec> defs) : defs_(std::move(defs)) {}

  // False with a message for an unknown option, a missing value, a value
  // given to a flag, a repeated option or a stray argument.
  bool Parse(int argc, const char* const* argv, std::string& error);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::string Text(const std::string& name, const std::string& fallback) const;
  // The value as a number within [lo, hi]; the fallback when absent. False
  // with "--name must be ... from lo to hi" otherwise.
  bool Double(const std::string& name, double lo, double hi, double fallback, double& out,
              std::string& error) const;
  bool Int(const std::string& name, int64_t lo, int64_t hi, int64_t fallback, int64_t& out,
           std::string& error) const;

  std::string Usage(const std::string& program, const std::string& summary) const;

 private:
  const OptionSpec* Find(const std::string& name) const;

  std::vector<OptionSpec> defs_;
  std::map<std::string, std::string> values_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_OPTIONS_H
