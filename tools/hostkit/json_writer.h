// A small JSON object writer: enough for flat reports and arrays of numbers.
#ifndef TEVRTP_HOSTKIT_JSON_WRITER_H
#define TEVRTP_HOSTKIT_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

std::string JsonString(const std::string& s);
// A number with up to 6 significant decimals; non-finite values as null.
std::string JsonNumber(double v);

class JsonObject {
 public:
  JsonObject& Add(const std::string& key, const std::string& raw_json);
  JsonObject& AddString(const std::string& key, const std::string& value);
  JsonObject& AddInt(const std::string& key, int64_t value);  // -1: null
  JsonObject& AddNumber(const std::string& key, double value);
  std::string Str(int indent = 0) const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

std::string JsonArray(const std::vector<std::string>& raw_items);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_JSON_WRITER_H
