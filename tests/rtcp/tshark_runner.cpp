/*
 * Builds a tshark command line, runs it through the shell and cuts the printed text into one map
 * per frame. RunTsharkFields sets the separators in the command and splits by the same ones:
 * newline between frames, tab between fields, | between occurrences. Error text goes through a
 * file beside the capture, read back on failure and removed on success.
 */
#include "tshark_runner.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace tevrtp_test {
namespace {

std::string Decode(std::uint16_t port) { return "udp.port==" + std::to_string(port) + ",rtcp"; }

// Runs a shell command and collects its standard output; *status gets the
// exit status. tshark's warning about running as root goes to stderr, which
// the callers send elsewhere.
std::string Capture(const std::string& command, int* status) {
  // The deleter closes the pipe if an append throws; on the normal way out release() gives it up
  // first, so pclose runs once and its status is kept.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  if (!pipe) {
    *status = -1;
    return out;
  }
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), pipe.get())) > 0) out.append(chunk, n);
  *status = pclose(pipe.release());
  return out;
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  // getline yields nothing after a trailing separator, so "a|" would come back as one part; this
  // adds the empty second one. Empty text gives no parts.
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

}  // namespace

bool TsharkOnPath() {
  int status = 0;
  const std::string where = Capture("command -v tshark 2>/dev/null", &status);
  return status == 0 && !where.empty();
}

TsharkRun RunTsharkFields(const std::string& pcapPath, std::uint16_t port, const std::vector<std::string>& fields) {
  std::string command = "tshark -r '" + pcapPath + "' -d " + Decode(port) +
                        " -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE"
                        " -T fields -E separator=/t -E occurrence=a -E 'aggregator=|' -E quote=n";
  for (const std::string& f : fields) command += " -e " + f;
  const std::string errPath = pcapPath + ".stderr";
  command += " 2>'" + errPath + "'";

  TsharkRun run;
  int status = 0;
  const std::string out = Capture(command, &status);
  if (status != 0) {
    int ignored = 0;
    run.error = "tshark exited with " + std::to_string(status) + ": " + Capture("cat '" + errPath + "'", &ignored);
    return run;
  }
  for (const std::string& line : Split(out, '\n')) {
    // The newline that ends the output leaves an empty last part, which is no frame.
    if (line.empty()) continue;
    const std::vector<std::string> columns = Split(line, '\t');
    TsharkFrame frame;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A field without a value still gets its key, with an empty list; "1|2" gives two entries.
      const std::string value = i < columns.size() ? columns[i] : std::string();
      frame[fields[i]] = value.empty() ? std::vector<std::string>() : Split(value, '|');
    }
    run.frames.push_back(frame);
  }
  run.ok = true;
  std::remove(errPath.c_str());
  return run;
}

std::string TsharkVerbose(const std::string& pcapPath, std::uint16_t port) {
  int status = 0;
  return Capture("tshark -r '" + pcapPath + "' -d " + Decode(port) + " -V 2>/dev/null", &status);
}

}  // namespace tevrtp_test
