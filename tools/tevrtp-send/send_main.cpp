// tevrtp-send: packetizes and protects an H.264 or H.265 file with a tevrtp session
// and sends it over UDP, paced in real time (or faster), with an SDP file
// a player can open. It listens for the receiver's RTCP reports and prints
// what they say in the common report; with --sr-to it sends sender reports
// too, whose echo in the receiver's reports times the round trip.
//
// Exit status: 0 after sending, 1 for an input that is not a byte stream
// of --codec, 2 for a bad option or a destination that does not resolve, 3
// when a socket or an output file cannot be opened, 130 / 143 when SIGINT
// / SIGTERM ended the run (report and JSON written for what was sent).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec_session.h"
#include "input_stream.h"
#include "media_sender.h"
#include "options.h"
#include "picture_order.h"
#include "report.h"
#include "rtcp_exchange.h"
#include "frame_packets.h"
#include "repair_host.h"
#include "run_outputs.h"
#include "sdp.h"
#include "srtp_datagram.h"
#include "srtp_options.h"
#include "stop_signal.h"
#include "stream_end.h"
#include "udp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSsrc = 0x7E5E1001;
constexpr uint32_t kFecSsrc = 0x7E5E1003;  // FEC's own stream once protected (srtp_datagram.h)
constexpr uint32_t kRtxSsrc = 0x7E5E1004;  // RFC 4588 retransmissions (--nack)
constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRun = 3;

struct Config {
  hostkit::VideoCodec codec = hostkit::VideoCodec::kH264;
  std::string input, dest = "127.0.0.1", sdp, json;
  int64_t port = 5004, rtcp_port = -1, mtu = 1200, linger_ms = 1500, loops = 1, start_delay_ms = 0, sr_to = 0;
  hostkit::RtcpForm rtcp_form = hostkit::RtcpForm::kDocumented;
  double fps = 25, rate = 1, latency_ms = 200, delay_ms = 20;
  hostkit::FecScheme fec;
  int fec_span = 1;  // 0 = auto
  bool nack = false;
  double target_percent = 0.1;
  hostkit::UdpEndpoint to;  // dest and port, resolved
  hostkit::SrtpSettings srtp;
};

// Every option of tevrtp-send, declared once.
void Declare(hostkit::ProgramOptions& o, Config& c, std::string& fec, std::string& span, std::string& form,
             std::string& codec) {
  o.Text("codec", codec, "h264 (RFC 6184) | h265 (RFC 7798): the input's codec, the payload format and the SDP's "
                         "H264/90000 or H265/90000 (default h264)");
  o.Text("input", c.input, "Annex-B file of --codec (default: the bundled sample of the codec)");
  o.Text("dest", c.dest, "host name, IPv4 or IPv6 address to send to (default 127.0.0.1)");
  o.Whole("port", c.port, 1, 65535, "destination RTP port");
  o.Whole("rtcp-port", c.rtcp_port, 0, 65535, "local port for the receiver's RTCP, 0 = none", "port + 1");
  o.Whole("sr-to", c.sr_to, 0, 65535, "port on --dest for RTCP sender reports, one a second; 0 = none");
  o.Text("rtcp-format", form,
         "documented (to tevrtp-recv) | rfc3550 (to anything else) (default rfc3550 with --sdp, else documented)");
  o.Text("sdp", c.sdp, "write an SDP file for players");
  o.Whole("mtu", c.mtu, 64, 8000, "RTP payload bytes per packet");
  o.Number("fps", c.fps, 1, 240, "frame rate");
  o.Number("rate", c.rate, 0, 100, "pace at this multiple of real time (at least 0.1); 0 = as fast as possible");
  o.Text("fec", fec, "none | xor:G (G 1..24) | rs:K,M (K,M >= 1, K+M <= 256) | rs:auto (default none)");
  o.Text("fec-span", span, "frames one FEC block may run over, 1 to 64, or auto (from --latency, --delay, --fps, --rate) (default 1)");
  o.Number("latency", c.latency_ms, 1, 10000,
           "the receiver's deadline per frame in ms, for FEC blocks over frames and --nack");
  o.Number("delay", c.delay_ms, 0, 1000, "expected one-way delay in ms, for FEC blocks over frames and --nack");
  o.Number("target", c.target_percent, 0.001, 50, "rs:auto: residual loss in percent to aim at with the least overhead");
  o.Flag("nack", c.nack,
         "answer the receiver's RFC 4585 NACKs with RFC 4588 RTX (payload type 99, its own SSRC) from the packets "
         "of the last --latency ms");
  o.Whole("loop", c.loops, 1, 10000, "send the file this many times, timestamps running on");
  o.Whole("start-delay", c.start_delay_ms, 0, 60000, "ms to wait before the first packet (time to start a player)");
  o.Whole("linger", c.linger_ms, 0, 10000, "ms to wait for the last RTCP report after sending");
  o.Text("json", c.json, "write the report as JSON to this file");
  hostkit::DeclareSrtpOptions(o, c.srtp);
}

// The receiver's deadline and the one-way delay close FEC blocks that run
// over frames and bound the resend history; a run with neither would
// silently ignore them.
bool CheckDeadlineOptions(const hostkit::ProgramOptions& o, const Config& c, std::string& error) {
  const bool blocks_over_frames = c.fec.kind != hostkit::FecScheme::Kind::kNone && c.fec_span != 1;
  if (c.nack || blocks_over_frames) return true;
  for (const char* name : {"latency", "delay"}) {
    if (!o.Given(name)) continue;
    error = std::string("--") + name +
            " requires --nack or FEC blocks over frames (--fec with --fec-span auto or N > 1)";
    return false;
  }
  return true;
}

bool ParseConfig(int argc, char** argv, Config& c, bool& help, std::string& error) {
  hostkit::ProgramOptions o("tevrtp-send", "Sends an H.264 or H.265 file over RTP/UDP with a tevrtp session.");
  std::string fec = "none";
  std::string span = "1";
  std::string form;
  std::string codec = "h264";
  Declare(o, c, fec, span, form, codec);
  const hostkit::ProgramOptions::Outcome outcome = o.Parse(argc, argv, error);
  help = outcome == hostkit::ProgramOptions::Outcome::kHelp;
  if (outcome != hostkit::ProgramOptions::Outcome::kRun) return help;
  if (!hostkit::ParseCodecOption(codec, c.codec, error)) return false;
  if (!o.Given("input")) c.input = hostkit::BundledSamplePath(c.codec);
  if (c.rtcp_port < 0) c.rtcp_port = c.port < 65535 ? c.port + 1 : 0;
  // An SDP is for standard players; without one the peer is tevrtp-recv.
  if (!o.Given("rtcp-format")) form = c.sdp.empty() ? "documented" : "rfc3550";
  if (!hostkit::ParseRtcpForm(form, "rtcp-format", c.rtcp_form, error)) return false;
  if (c.rtcp_port == 0 && o.Given("linger")) {
    error = "--linger waits for RTCP reports, which --rtcp-port 0 turns off";
    return false;
  }
  if (!hostkit::ResolveUdp(c.dest, static_cast<uint16_t>(c.port), c.to, error)) {
    error = "--dest: " + error;
    return false;
  }
  if (c.rate > 0 && c.rate < 0.1) {
    char got[32];
    std::snprintf(got, sizeof(got), "%g", c.rate);
    error = std::string("--rate must be 0 (as fast as possible) or from 0.1 to 100, got ") + got;
    return false;
  }
  if (!hostkit::ParseFecScheme(fec, c.fec, error) || !hostkit::ParseSpan(span, c.fec_span, error)) return false;
  if (o.Given("target") && !c.fec.adaptive) {
    error = "--target sets the aim of --fec rs:auto";
    return false;
  }
  if (!CheckDeadlineOptions(o, c, error)) return false;
  return hostkit::CheckSrtpSettings(c.srtp, error);
}

struct Senders {
  ITevRTPSession* session = nullptr;
  ITevRTCPStack* stack = nullptr;
  ~Senders() {
    DestroyTevRTPSession(session);
    DestroyTevRTCPStack(stack);
  }
};

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "tevrtp-send: %s\n", message.c_str());
  return code;
}

// Everything a run sends with; the sockets and library objects live as long.
struct Link {
  Senders lib;
  hostkit::UdpSocket out;
  hostkit::UdpSocket rtcp_in;
  std::unique_ptr<hostkit::SrtpSession> srtp;  // null: in the clear
  hostkit::RepairSender repair;  // NACK/RTX and rs:auto: the library's repair loop
  hostkit::MediaSender* sender = nullptr;
  Clock::time_point start;
  Clock::time_point next_sr;
  bool listen = false;
  int64_t rtcp_malformed = 0;  // datagrams on the RTCP port the stack would not split
  int64_t rtcp_oversize = 0;   // over the 64 KiB read, cut by the socket
  std::vector<uint8_t> rtcp_buf = std::vector<uint8_t>(65536);  // the largest UDP payload

  bool Open(const Config& c, std::string& error) {
    lib.session = hostkit::CreateCodecSession(c.codec, nullptr, kSsrc);
    lib.stack = hostkit::CreateRtcpStack(c.rtcp_form);
    if (lib.session == nullptr || lib.stack == nullptr) {
      error = "the library gave no session or RTCP stack";
      return false;
    }
    listen = c.rtcp_port > 0;
    // The receiver sends its reports to its own address, so they arrive
    // on the loopback of the family it was reached by.
    return out.Open(c.to.family, error) &&
           (!listen || rtcp_in.Bind(c.to.Loopback(static_cast<uint16_t>(c.rtcp_port)), error));
  }
};

// Lets FEC blocks run over frames as --fec-span says, with the frame
// interval the pacing gives (none when sending as fast as possible).
int ApplySpan(const Config& c, hostkit::MediaSender& sender) {
  const double interval_ms = c.rate > 0 ? 1000.0 / c.fps / c.rate : 0.0;
  const int frames =
      c.fec_span > 0 ? c.fec_span : hostkit::AutoSpanFrames(interval_ms > 0 ? interval_ms : 1e-3, c.latency_ms, c.delay_ms);
  sender.SetSpan(hostkit::SpanRule{frames, c.latency_ms, c.delay_ms}, static_cast<int64_t>(interval_ms * 1000.0));
  return frames;
}

int64_t SinceStartUs(const Link& link) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - link.start).count();
}

// Reads whatever RTCP is waiting, up to wait_ms for the first datagram;
// under SRTP only what authenticates reaches the reader.
void DrainRtcp(Link& link, hostkit::SenderReportReader& reader, int wait_ms) {
  std::vector<uint8_t>& buf = link.rtcp_buf;
  bool truncated = false;
  long n = link.rtcp_in.Receive(buf.data(), buf.size(), wait_ms, &truncated);
  while (n > 0) {
    size_t len = static_cast<size_t>(n);
    // A cut datagram is not the sender's to judge: it never reaches libsrtp2.
    if (truncated) link.rtcp_oversize += 1;
    if (!truncated && (!link.srtp || link.srtp->UnprotectRtcp(buf.data(), len) == hostkit::SrtpVerdict::kUnprotected)) {
      const uint64_t ntp = hostkit::NtpNow();
      if (!reader.Read(buf.data(), len, ntp)) link.rtcp_malformed += 1;
      const int64_t choices = hostkit::CountersOf(*link.repair).fec_choices;
      link.repair->OnReceivedRtcp(buf.data(), static_cast<int>(len), SinceStartUs(link), ntp);
      if (link.sender != nullptr && hostkit::CountersOf(*link.repair).fec_choices != choices) {
        hostkit::ApplyFecPlan(*link.repair, *link.sender);
      }
    }
    n = link.rtcp_in.Receive(buf.data(), buf.size(), 0, &truncated);
  }
}

// Protects a datagram when SRTP is on. False when libsrtp2 refused it: it
// is not sent, and the SRTP figures count it.
bool Protect(Link& link, hostkit::Datagram& d) {
  return !link.srtp || hostkit::ProtectDatagram(*link.srtp, kFecSsrc, d);
}


// Resends what the NACKs read so far ask for, within the library's bounds.
void AnswerNacks(const Config& c, Link& link, int64_t& send_failures) {
  if (!c.nack) return;
  for (hostkit::Datagram& d : hostkit::TakeResends(*link.repair, SinceStartUs(link))) {
    if (!Protect(link, d)) continue;
    if (!link.out.SendTo(c.to, d.bytes.data(), d.bytes.size())) send_failures += 1;
  }
}

// Waits until `until`, reading RTCP meanwhile: a report is timed as it
// comes (its arrival times the round trip), and with --nack its NACKs are
// answered a few milliseconds at most after they come.
void WaitUntil(const Config& c, Link& link, hostkit::SenderReportReader& reader, Clock::time_point until,
               int64_t& send_failures) {
  if (!link.listen) {
    // In short steps, so that a stop signal is seen within one.
    for (Clock::time_point now = Clock::now(); now < until && hostkit::StopSignal() == 0; now = Clock::now()) {
      std::this_thread::sleep_until(std::min(until, now + std::chrono::milliseconds(20)));
    }
    return;
  }
  for (Clock::time_point now = Clock::now(); now < until && hostkit::StopSignal() == 0; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    DrainRtcp(link, reader, static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(left, 5))));
    AnswerNacks(c, link, send_failures);
  }
}

// One SR + SDES a second to --sr-to, from the port the reports come back
// to; the RTP timestamp is the media clock of this instant.
void MaybeSendSr(const Config& c, Link& link) {
  const Clock::time_point now = Clock::now();
  if (c.sr_to <= 0 || now < link.next_sr) return;
  link.next_sr = now + std::chrono::seconds(1);
  const uint64_t ntp = hostkit::NtpNow();
  const double media_s = std::chrono::duration<double>(now - link.start).count() * (c.rate > 0 ? c.rate : 1.0);
  const uint32_t rtp_timestamp = static_cast<uint32_t>(static_cast<int64_t>(media_s * 90000.0));
  hostkit::Bytes sr(TEV_REPAIR_RTCP_CAPACITY);
  int sr_len = static_cast<int>(sr.size());
  if (link.repair->BuildSenderReport(SinceStartUs(link), ntp, rtp_timestamp, sr.data(), &sr_len) != 1) return;
  sr.resize(static_cast<size_t>(sr_len));
  if (sr.empty() || (link.srtp && !link.srtp->ProtectRtcp(sr))) return;
  hostkit::UdpSocket& from = link.listen ? link.rtcp_in : link.out;
  from.SendTo(c.to.WithPort(static_cast<uint16_t>(c.sr_to)), sr.data(), sr.size());
}

// The repair loop of the library: resends from the packets of the last
// --latency ms, and for rs:auto the choices from the receiver's reports,
// the first before any.
bool StartRepair(const Config& c, const hostkit::InputStream& stream, int span, hostkit::MediaSender& sender,
                 Link& link, std::string& error) {
  tev_repair_sender_config_t r = hostkit::RepairSenderConfig();
  r.media_ssrc = kSsrc;
  r.rtx_ssrc = kRtxSsrc;
  r.nack = c.nack ? 1 : 0;
  r.adaptive_fec = c.fec.adaptive ? 1 : 0;
  r.rtcp_form = c.rtcp_form == hostkit::RtcpForm::kRfc3550 ? TEV_REPAIR_RTCP_RFC3550 : TEV_REPAIR_RTCP_DOCUMENTED;
  r.latency_ms = static_cast<uint32_t>(c.latency_ms + 0.5);
  r.delay_ms = static_cast<uint32_t>(c.delay_ms + 0.5);
  r.max_span_frames = static_cast<uint32_t>(span);
  r.frame_interval_us = c.rate > 0 ? static_cast<uint32_t>(1e6 / c.fps / c.rate + 0.5) : 1;
  r.packets_per_frame_milli = static_cast<uint32_t>(
      1000 * hostkit::PacketsPerFrame(stream.nals, stream.units, static_cast<size_t>(c.mtu), stream.codec) + 0.5);
  r.target_ppm = static_cast<uint32_t>(c.target_percent * 1e4 + 0.5);
  static const char kCname[] = "sender@tevrtp-send";
  r.cname_length = sizeof(kCname) - 1;
  std::memcpy(r.cname, kCname, r.cname_length);
  link.repair = hostkit::MakeRepairSender(r);
  if (!link.repair) {
    error = "the library refused the repair sender's configuration";
    return false;
  }
  link.sender = &sender;
  if (c.fec.adaptive) hostkit::ApplyFecPlan(*link.repair, sender);
  return true;
}

// Paces the frames (every pass of the file) and sends their datagrams;
// counts sends the socket refused.
bool SendAll(const Config& c, hostkit::InputStream& stream, Link& link, hostkit::MediaSender& sender,
             hostkit::SenderReportReader& reader, int64_t& send_failures, std::string& error) {
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(c.start_delay_ms);
  link.start = start;
  const size_t frames = stream.units.size() * static_cast<size_t>(c.loops);
  // With B-frames the timestamps follow presentation order and so go back
  // and forth in send order, as RFC 6184 senders do.
  const hostkit::PictureOrder order = hostkit::ComputePictureOrder(stream.nals, stream.units, stream.codec);
  for (size_t i = 0; i < frames && hostkit::StopSignal() == 0; ++i) {
    const double at_s = c.rate > 0 ? static_cast<double>(i) / c.fps / c.rate : 0.0;
    WaitUntil(c, link, reader, start + std::chrono::microseconds(static_cast<int64_t>(at_s * 1e6)), send_failures);
    if (hostkit::StopSignal() != 0) break;
    std::vector<hostkit::Datagram> datagrams;
    const uint32_t ts = hostkit::PresentationTimestamp(order, 0, i, c.fps);
    const hostkit::AccessUnit& au = stream.units[i % stream.units.size()];
    const int64_t send_us = static_cast<int64_t>(at_s * 1e6);
    if (!sender.SendAccessUnit(stream.nals, au, ts, datagrams, nullptr, error, send_us) ||
        (i + 1 == frames && !sender.Flush(datagrams, error))) {
      return false;
    }
    hostkit::NoteSent(*link.repair, datagrams, send_us);  // before SRTP changes the bytes
    for (hostkit::Datagram& d : datagrams) {
      if (!Protect(link, d)) continue;
      if (!link.out.SendTo(c.to, d.bytes.data(), d.bytes.size())) {
        send_failures += 1;
      }
    }
    MaybeSendSr(c, link);
    if (link.listen) DrainRtcp(link, reader, 0);
    AnswerNacks(c, link, send_failures);
  }
  if (link.listen) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(c.linger_ms);
    while (Clock::now() < until && hostkit::StopSignal() == 0) {
      MaybeSendSr(c, link);
      DrainRtcp(link, reader, c.nack ? 5 : 50);
      AnswerNacks(c, link, send_failures);
    }
  }
  return true;
}

hostkit::RunReport MakeReport(const Config& c, const hostkit::InputStream& stream, const Link& link,
                              const hostkit::MediaSender& sender, const hostkit::SenderReportReader& reader,
                              int64_t send_failures, int span) {
  hostkit::RunReport r;
  r.program = "tevrtp-send";
  r.input = c.input;
  r.fec = hostkit::DescribeFec(c.fec, span);
  r.channel = "UDP to " + c.to.Text() +
              (send_failures > 0 ? ", " + std::to_string(send_failures) + " sends failed" : "");
  r.media_sent = sender.totals().media_packets;
  r.fec_sent = sender.totals().fec_packets;
  r.media_bytes = sender.totals().media_bytes;
  r.fec_bytes = sender.totals().fec_bytes;
  r.nal_total = static_cast<int64_t>(stream.nals.size()) * c.loops;
  r.frames_total = static_cast<int64_t>(stream.units.size()) * c.loops;
  r.rtcp = reader.figures();
  r.rtcp.form = hostkit::RtcpFormName(c.rtcp_form);
  if (link.listen && !r.rtcp.reports_received.has_value()) r.rtcp.reports_received = 0;
  r.srtp = hostkit::SrtpReport(link.srtp.get());
  if (c.fec.adaptive) {
    r.fec_choices = hostkit::FecChoices(*link.repair);
    r.fec_choices_dropped = hostkit::FecChoicesDropped(*link.repair, r.fec_choices.size());
  }
  if (link.listen) {
    r.refused = {{"rtcp_malformed", "RTCP malformed", link.rtcp_malformed},
                 {"oversize", "over 64 KiB", link.rtcp_oversize}};
  }
  if (c.nack) {
    const tev_repair_sender_counters_t k = hostkit::CountersOf(*link.repair);
    r.rtx.requested = k.requested;
    r.rtx.resent = k.resent;
    r.rtx.resent_bytes = k.resent_bytes;
  }
  return r;
}

// With SRTP the SDP carries the key (a=crypto) and is written for the
// owner only, like the key file it comes from.
bool WriteSdp(const Config& c, const hostkit::InputStream& stream, const hostkit::SrtpKey& key,
              hostkit::RunOutputs& outputs, std::string& error) {
  if (c.sdp.empty()) return true;
  const uint16_t port = static_cast<uint16_t>(c.port);
  const std::string crypto = c.srtp.enabled() ? hostkit::SrtpCryptoAttribute(key) : "";
  std::string sdp = hostkit::MakeSdp(c.to.Host(), port, stream.nals, crypto, c.nack, stream.codec);
  const bool ok = outputs.Publish(c.sdp, hostkit::Bytes(sdp.begin(), sdp.end()), error, c.srtp.enabled());
  std::fill(sdp.begin(), sdp.end(), '\0');
  return ok;
}

int Run(const Config& c) {
  // From the start: a signal before the run loop ends the run at its first
  // step, with the temporary outputs removed and a report of nothing.
  hostkit::CatchStopSignals();
  std::string error;
  hostkit::InputStream stream;
  if (!hostkit::LoadInputStream(c.input, stream, error, c.codec)) return Fail(kExitInput, error);
  // Sent all the same, as far as it goes; the receiver shows what is missing.
  const std::string cut = hostkit::DescribeCutEnd(stream.nals, stream.units, stream.codec);
  if (!cut.empty()) std::fprintf(stderr, "tevrtp-send: warning: %s\n", cut.c_str());
  hostkit::RunOutputs outputs;
  if (!outputs.Claim({c.sdp, c.json}, error)) return Fail(kExitRun, error);
  hostkit::SrtpKey key;
  if (!hostkit::LoadSrtpKey(c.srtp, "tevrtp-send", key, error)) return Fail(kExitInput, error);
  Link link;
  if (!link.Open(c, error) || !hostkit::OpenSrtp(c.srtp, key, link.srtp, error)) return Fail(kExitRun, error);
  // Published once nothing can refuse the run any more, and before the
  // start delay, so that a player can open it in time.
  if (!WriteSdp(c, stream, key, outputs, error)) return Fail(kExitRun, error);
  hostkit::MediaSender sender(link.lib.session, static_cast<size_t>(c.mtu), c.fec, stream.codec);
  const int span = ApplySpan(c, sender);
  if (!StartRepair(c, stream, span, sender, link, error)) return Fail(kExitRun, error);
  hostkit::SenderReportReader reader(link.lib.stack, kSsrc);
  int64_t send_failures = 0;
  if (!SendAll(c, stream, link, sender, reader, send_failures, error)) return Fail(kExitRun, error);
  const hostkit::RunReport r = MakeReport(c, stream, link, sender, reader, send_failures, span);
  std::fputs(hostkit::FormatReportText(r).c_str(), stdout);
  std::fflush(stdout);
  const std::string j = hostkit::FormatReportJson(r);
  if (!outputs.Publish(c.json, hostkit::Bytes(j.begin(), j.end()), error)) return Fail(kExitRun, error);
  if (const int sig = hostkit::StopSignal()) {
    Fail(0, std::string("stopped by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + "; the report holds what was sent");
    return hostkit::StopStatus(sig);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Config c;
  bool help = false;
  std::string error;
  if (!ParseConfig(argc, argv, c, help, error)) return Fail(kExitUsage, error);
  // Nothing a peer sends may abort the program without a word; a fault
  // that escapes anyway is reported and ends the run as a failure.
  try {
    return help ? 0 : Run(c);
  } catch (const std::exception& e) {
    return Fail(kExitRun, std::string("internal error: ") + e.what());
  }
}
