#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>

namespace hostkit {
namespace {

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

}  // namespace

const OptionSpec* Options::Find(const std::string& name) const {
  for (const OptionSpec& s : defs_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

bool Options::Parse(int argc, const char* const* argv, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      error = "unexpected argument '" + arg + "' (options start with --; see --help)";
      return false;
    }
    std::string name = arg.substr(2);
    std::string value;
    bool inline_value = false;
    const size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_value = true;
    }
    const OptionSpec* def = Find(name);
    if (def == nullptr) {
      error = "unknown option --" + name + " (see --help)";
      return false;
    }
    if (values_.count(name) != 0) {
      error = "option --" + name + " given twice";
      return false;
    }
    if (!def->takes_value && inline_value) {
      error = "option --" + name + " takes no value";
      return false;
    }
    if (def->takes_value && !inline_value) {
      if (i + 1 >= argc) {
        error = "option --" + name + " needs a value: " + def->help;
        return false;
      }
      value = argv[++i];
    }
    values_[name] = value;
  }
  return true;
}

std::string Options::Text(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

bool Options::Double(const std::string& name, double lo, double hi, double fallback, double& out,
                     std::string& error) const {
  auto it = values_.find(name);
  if (it == values_.end()) {
    out = fallback;
    return true;
  }
  const std::string& s = it->second;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v) || v < lo ||
      v > hi) {
    error = "--" + name + " must be a number from " + Number(lo) + " to " + Number(hi) + ", got '" +
            s + "'";
    return false;
  }
  out = v;
  return true;
}

bool Options::Int(const std::string& name, int64_t lo, int64_t hi, int64_t fallback, int64_t& out,
                  std::string& error) const {
  auto it = values_.find(name);
  if (it == values_.end()) {
    out = fallback;
    return true;
  }
  const std::string& s = it->second;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || end != s.c_str() + s.size() || errno != 0 || v < lo || v > hi) {
    error = "--" + name + " must be a whole number from " + std::to_string(lo) + " to " +
            std::to_string(hi) + ", got '" + s + "'";
    return false;
  }
  out = v;
  return true;
}

std::string Options::Usage(const std::string& program, const std::string& summary) const {
  std::string out = "usage: " + program + " [options]\n" + summary + "\n\noptions:\n";
  for (const OptionSpec& s : defs_) {
    std::string left = "  --" + s.name + (s.takes_value ? " VALUE" : "");
    if (left.size() < 24) left += std::string(24 - left.size(), ' ');
    out += left + " " + s.help + "\n";
  }
  return out;
}

}  // namespace hostkit
