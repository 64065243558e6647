#include "json_writer.h"

#include <cmath>
#include <cstdio>

namespace hostkit {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.6g", v);
  return buf;
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& raw_json) {
  fields_.emplace_back(key, raw_json);
  return *this;
}

JsonObject& JsonObject::AddString(const std::string& key, const std::string& value) {
  return Add(key, JsonString(value));
}

JsonObject& JsonObject::AddInt(const std::string& key, int64_t value) {
  return Add(key, value < 0 ? "null" : std::to_string(value));
}

JsonObject& JsonObject::AddNumber(const std::string& key, double value) {
  return Add(key, value < 0 ? "null" : JsonNumber(value));
}

std::string JsonObject::Str(int indent) const {
  const std::string pad(static_cast<size_t>(indent) + 2, ' ');
  std::string out = "{";
  for (size_t i = 0; i < fields_.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += pad + JsonString(fields_[i].first) + ": " + fields_[i].second;
  }
  out += "\n" + std::string(static_cast<size_t>(indent), ' ') + "}";
  return out;
}

std::string JsonArray(const std::vector<std::string>& raw_items) {
  std::string out = "[";
  for (size_t i = 0; i < raw_items.size(); ++i) {
    if (i > 0) out += ", ";
    out += raw_items[i];
  }
  return out + "]";
}

}  // namespace hostkit
