// tevrtp-recv: receives RTP/UDP with a tevrtp session, closes each frame
// --latency ms after its first packet arrived, writes the delivered NAL
// units as Annex-B, sends RTCP receiver reports once a second and prints
// the common report (against --reference when one is given). It stops
// after --idle ms without a datagram or after --duration seconds.
//
// Exit status: 0 after a reception, 1 for a reference that is not a byte
// stream of --codec, 2 for a bad option, 3 when a socket or an output file
// cannot be opened, 4 when no RTP media arrived (the report is printed),
// 130 / 143 when SIGINT / SIGTERM ended the reception (report and outputs
// written for what arrived).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel.h"
#include "datagram_gate.h"
#include "input_stream.h"
#include "media_receiver.h"
#include "nal_match.h"
#include "options.h"
#include "rebuilt_estimate.h"
#include "report.h"
#include "rtcp_exchange.h"
#include "repair_host.h"
#include "rtp_header.h"
#include "run_outputs.h"
#include "srtp_options.h"
#include "stop_signal.h"
#include "udp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSsrc = 0x7E5E2002;
constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRun = 3;
constexpr int kExitNothing = 4;
constexpr size_t kMaxDatagram = 65536;
// Frames open at once. A stream has --latency worth of frames open (50 at
// 10 s and 5 fps, 48 at 200 ms and 240 fps); a source that stamps its
// packets with timestamps at random, as one that spoofs the stream's SSRC
// without SRTP may, would open one per packet and make every datagram
// walk them all.
constexpr size_t kMaxOpenFrames = 512;
// Bytes of delivered units held in open frames. A 2 Mbit/s stream holds
// 2.5 MB at the longest --latency (10 s); a spoofer of the stream's SSRC
// that stamps every packet with one timestamp would grow one frame for as
// long as it lasts. Past the cap the oldest frames close at once.
constexpr size_t kMaxPendingBytes = 32u << 20;
const char* const kCname = "receiver@tevrtp-recv";

struct Config {
  hostkit::VideoCodec codec = hostkit::VideoCodec::kH264;
  std::string bind = "127.0.0.1", output, reference, json, port_file, ssrc_text;
  std::optional<uint32_t> ssrc;  // --ssrc; none: the first source that proves itself
  int64_t port = 5004, rtcp_to = -1, latency_ms = 200, idle_ms = 3000, first_ms = 10000, rcvbuf = 8 << 20;
  double duration_s = 60;
  double drop = 0;  // share of arriving datagrams thrown away, to exercise FEC on loopback
  int64_t drop_seed = 1;
  bool nack = false;
  double rtt_ms = 20;
  hostkit::UdpEndpoint at;  // bind and port, resolved
  hostkit::SrtpSettings srtp;
  hostkit::RtcpForm rtcp_form = hostkit::RtcpForm::kDocumented;
};

// Every option of tevrtp-recv, declared once.
void Declare(hostkit::ProgramOptions& o, Config& c, std::string& form, std::string& codec) {
  o.Text("codec", codec, "h264 (RFC 6184) | h265 (RFC 7798): the payload format received and the codec of "
                         "--reference (default h264)");
  o.Text("bind", c.bind, "host name, IPv4 or IPv6 address to listen on (default 127.0.0.1)");
  o.Whole("port", c.port, 0, 65535, "RTP port to listen on; 0 = any free port");
  o.Text("port-file", c.port_file, "write the bound port number to this file once listening");
  o.Whole("rtcp-to", c.rtcp_to, 0, 65535, "port on the bind address for RTCP receiver reports, 0 = none", "port + 1");
  o.Text("rtcp-format", form, "documented (from tevrtp-send) | rfc3550 (from anything else) (default documented)");
  o.Text("ssrc", c.ssrc_text,
         "take RTP media of this SSRC only, decimal or 0x hex (default: the first source with " +
             std::to_string(hostkit::SourceLock::kProofRun) + " packets in order)");
  o.Text("output", c.output, "write the delivered NAL units as an Annex-B file");
  o.Text("reference", c.reference, "Annex-B file of --codec to compare the delivered NAL units with");
  o.Whole("latency", c.latency_ms, 1, 10000, "ms a frame waits after its first packet before it is forced out");
  o.Whole("idle", c.idle_ms, 100, 600000, "stop after this many ms without a datagram");
  o.Whole("first-timeout", c.first_ms, 100, 600000, "stop when no datagram came this many ms after the start");
  o.Number("duration", c.duration_s, 0.1, 3600, "stop after this many seconds in any case");
  o.Whole("rcvbuf", c.rcvbuf, 65536, 268435456, "socket receive buffer in bytes");
  CLI::Option* drop = o.Number("drop", c.drop, 0, 0.9, "throw away this share of arriving datagrams (independent)");
  hostkit::ProgramOptions::Needs(o.Whole("drop-seed", c.drop_seed, 0, INT64_MAX, "random seed of --drop"), drop);
  o.Text("json", c.json, "write the report as JSON to this file");
  CLI::Option* nack = o.Flag("nack", c.nack,
                             "send RFC 4585 NACKs to --rtcp-to for media packets FEC cannot rebuild, while a "
                             "resend can still come before the frame is forced out; RFC 4588 RTX is taken in");
  hostkit::ProgramOptions::Needs(o.Number("rtt", c.rtt_ms, 0, 2000, "expected round trip to the sender in ms, for --nack"),
                                 nack);
  hostkit::DeclareSrtpOptions(o, c.srtp);
}

bool ParseConfig(int argc, char** argv, Config& c, bool& help, std::string& error) {
  hostkit::ProgramOptions o("tevrtp-recv", "Receives RTP/UDP H.264 or H.265 with a tevrtp session.");
  std::string form = "documented";
  std::string codec = "h264";
  Declare(o, c, form, codec);
  const hostkit::ProgramOptions::Outcome outcome = o.Parse(argc, argv, error);
  help = outcome == hostkit::ProgramOptions::Outcome::kHelp;
  if (outcome != hostkit::ProgramOptions::Outcome::kRun) return help;
  if (!hostkit::ParseCodecOption(codec, c.codec, error)) return false;
  if (!hostkit::ParseRtcpForm(form, "rtcp-format", c.rtcp_form, error)) return false;
  if (!c.ssrc_text.empty()) {
    uint32_t ssrc = 0;
    if (!hostkit::ParseSsrc(c.ssrc_text, "ssrc", ssrc, error)) return false;
    c.ssrc = ssrc;
  }
  if (c.rtcp_to < 0) c.rtcp_to = c.port > 0 && c.port < 65535 ? c.port + 1 : 0;
  if (!hostkit::ResolveUdp(c.bind, static_cast<uint16_t>(c.port), c.at, error)) {
    error = "--bind: " + error;
    return false;
  }
  return hostkit::CheckSrtpSettings(c.srtp, error);
}

// Where each closed frame goes: its units appended to the output's
// temporary file and taken by the reference match, then forgotten, so that
// the receiver's memory does not grow with the length of the run.
class FrameOutput {
 public:
  FrameOutput(const Config& c, hostkit::RunOutputs& out, const hostkit::InputStream* ref)
      : path_(c.output), out_(out) {
    if (ref != nullptr) matcher_ = std::make_unique<hostkit::NalMatcher>(ref->nals, ref->units, ref->codec);
  }
  bool Open(std::string& error) { return path_.empty() || out_.Open(path_, error); }
  void Take(const hostkit::DeliveredFrame& frame) {
    if (matcher_) matcher_->TakeFrame(frame);
    if (path_.empty() || !error_.empty()) return;
    std::vector<hostkit::Bytes> nals;
    nals.reserve(frame.size());
    for (const hostkit::DeliveredNal& n : frame) nals.push_back(n.bytes);
    out_.Append(path_, hostkit::JoinAnnexB(nals), error_);
  }
  // The output in place, or the first write that failed.
  bool Publish(std::string& error) {
    if (path_.empty()) return true;
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    return out_.PublishWritten(path_, error);
  }
  const hostkit::NalMatcher* matcher() const { return matcher_.get(); }

 private:
  std::string path_;
  hostkit::RunOutputs& out_;
  std::unique_ptr<hostkit::NalMatcher> matcher_;
  std::string error_;
};

class Receiver {
 public:
  // srtp (null: in the clear) stays the caller's.
  Receiver(const Config& c, hostkit::UdpSocket& sock, ITevRTCPStack* stack, hostkit::SrtpSession* srtp,
           FrameOutput& frames)
      : c_(c), sock_(sock), stack_(stack), srtp_(srtp), gate_(c.ssrc, c.nack), start_(Clock::now()),
        dropper_(DropChannel(c), static_cast<uint64_t>(c.drop_seed)),
        repair_(hostkit::MakeRepairReceiver(RepairConfig(c))) {
    media_.SetFrameSink([&frames](hostkit::DeliveredFrame& f) { frames.Take(f); });
  }

  bool Open(std::string& error) {
    if (!repair_) {
      error = "the library refused the repair receiver's configuration";
      return false;
    }
    return media_.Open(kSsrc, error, c_.codec);
  }
  void Loop();
  hostkit::MediaReceiver& media() { return media_; }
  int64_t reports_sent() const { return reports_sent_; }
  int64_t dropped() const { return dropped_; }
  int64_t closed_early() const { return closed_early_; }
  int64_t closed_heavy() const { return closed_heavy_; }
  int64_t datagrams() const { return datagrams_; }
  const hostkit::SrtpSession* srtp() const { return srtp_; }
  tev_repair_receiver_counters_t repair() const { return hostkit::CountersOf(*repair_); }
  const hostkit::DatagramGate& gate() const { return gate_; }

 private:
  uint32_t NowMs() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  }
  void CloseDue(uint32_t now, bool all);
  void MaybeReport(uint32_t now, bool force);
  void Deliver(uint8_t* data, size_t len, uint32_t at);
  void Feed(const uint8_t* data, size_t len, uint32_t at);
  void PollNacks(uint32_t now);
  bool SendRtcp(hostkit::Bytes& packet);
  void HearRtcp(uint8_t* data, size_t len);

  const Config& c_;
  hostkit::UdpSocket& sock_;
  ITevRTCPStack* stack_;  // only to tell a well-formed compound packet; the repair receiver builds the RTCP
  hostkit::SrtpSession* srtp_;
  hostkit::DatagramGate gate_;
  hostkit::MediaReceiver media_;
  Clock::time_point start_;
  uint32_t next_report_ms_ = 1000;
  int64_t reports_sent_ = 0;
  hostkit::Channel dropper_;
  int64_t dropped_ = 0;
  int64_t closed_early_ = 0;  // frames closed before their deadline, over kMaxOpenFrames
  int64_t closed_heavy_ = 0;  // frames closed before their deadline, over kMaxPendingBytes
  int64_t datagrams_ = 0;
  hostkit::RepairReceiver repair_;  // reports, NACKs, RTX: the library's repair loop

  // A frame is forced out --latency ms after its first packet; the loop
  // polls at its receive timeout.
  static tev_repair_receiver_config_t RepairConfig(const Config& c) {
    tev_repair_receiver_config_t r = hostkit::RepairReceiverConfig(kCname);
    r.own_ssrc = kSsrc;
    r.nack = c.nack ? 1 : 0;
    r.rtcp_form = c.rtcp_form == hostkit::RtcpForm::kRfc3550 ? TEV_REPAIR_RTCP_RFC3550 : TEV_REPAIR_RTCP_DOCUMENTED;
    r.frame_wait_ms = static_cast<uint32_t>(c.latency_ms);
    r.rtt_ms = static_cast<uint32_t>(c.rtt_ms + 0.5);
    r.margin_ms = 10;
    r.poll_interval_ms = 10;
    return r;
  }

  static hostkit::ChannelConfig DropChannel(const Config& c) {
    hostkit::ChannelConfig ch;
    ch.loss = c.drop;
    ch.delay_ms = 0;
    return ch;
  }
};

void Receiver::CloseDue(uint32_t now, bool all) {
  const std::vector<uint32_t> open = media_.open_frames();
  // Oldest first: past either cap the oldest frames close at once.
  size_t over = open.size() > kMaxOpenFrames ? open.size() - kMaxOpenFrames : 0;
  for (uint32_t ts : open) {
    const bool due = all || now - media_.FirstArrival(ts) >= static_cast<uint32_t>(c_.latency_ms);
    const bool heavy = media_.pending_bytes() > kMaxPendingBytes;
    if (!due && over == 0 && !heavy) continue;
    if (!due && over > 0) closed_early_ += 1;
    if (!due && over == 0) closed_heavy_ += 1;
    over -= over > 0 ? 1 : 0;
    media_.CloseFrame(ts);
  }
}

void Receiver::MaybeReport(uint32_t now, bool force) {
  if (c_.rtcp_to <= 0 || !media_.seen_media() || (!force && now < next_report_ms_)) return;
  next_report_ms_ = now + 1000;
  // The loss runs go along, for a sender that adapts its FEC (rs:auto).
  hostkit::Bytes rr = hostkit::TakeReport(*repair_, static_cast<int64_t>(now) * 1000);
  if (SendRtcp(rr)) reports_sent_ += 1;
}

bool Receiver::SendRtcp(hostkit::Bytes& packet) {
  if (packet.empty() || (srtp_ != nullptr && !srtp_->ProtectRtcp(packet))) return false;
  return sock_.SendTo(c_.at.WithPort(static_cast<uint16_t>(c_.rtcp_to)), packet.data(), packet.size());
}

void Receiver::PollNacks(uint32_t now) {
  if (!c_.nack || c_.rtcp_to <= 0) return;
  for (hostkit::Bytes& nack : hostkit::TakeRtcp(*repair_, static_cast<int64_t>(now) * 1000)) SendRtcp(nack);
}

// A sender report on the port gives the LSR and DLSR of the next reports.
void Receiver::HearRtcp(uint8_t* data, size_t len) {
  if (srtp_ != nullptr && srtp_->UnprotectRtcp(data, len) != hostkit::SrtpVerdict::kUnprotected) return;
  if (len < 8 || !hostkit::IsWellFormedCompound(stack_, data, len)) {
    gate_.CountRtcpMalformed();
    return;
  }
  if (gate_.AdmitRtcp(data, len)) repair_->OnReceivedRtcp(data, static_cast<int>(len), static_cast<int64_t>(NowMs()) * 1000);
}

// Under SRTP only what authenticates reaches the session; the rest is
// counted by reason and forgotten, at the cost of one check each.
void Receiver::Deliver(uint8_t* data, size_t len, uint32_t at) {
  if (srtp_ != nullptr && srtp_->UnprotectRtp(data, len) != hostkit::SrtpVerdict::kUnprotected) return;
  const hostkit::DatagramGate::Route route = gate_.Sort(data, len);
  for (const hostkit::Bytes& held : gate_.TakeReleased()) Feed(held.data(), held.size(), at);
  if (route == hostkit::DatagramGate::Route::kRtx) {
    hostkit::Bytes original;
    if (c_.nack && hostkit::Unwrap(*repair_, data, len, static_cast<int64_t>(at) * 1000, original)) {
      media_.InputResent(original.data(), original.size(), at);
    } else {
      gate_.CountRtxMalformed();
    }
    return;
  }
  if (route != hostkit::DatagramGate::Route::kDropped) Feed(data, len, at);
}

void Receiver::Feed(const uint8_t* data, size_t len, uint32_t at) {
  media_.Input(data, len, at);
  hostkit::Bytes unused;
  hostkit::Unwrap(*repair_, data, len, static_cast<int64_t>(at) * 1000, unused);
}

void Receiver::Loop() {
  std::vector<uint8_t> buf(kMaxDatagram);
  // The idle time counts from the last datagram; until the first one, the
  // sender (or a peer still loading its plugins) gets first_ms to start.
  uint32_t last_packet = 0;
  uint32_t quiet_limit = static_cast<uint32_t>(c_.first_ms);
  const uint32_t limit = static_cast<uint32_t>(c_.duration_s * 1000.0);
  for (;;) {
    const uint32_t now = NowMs();
    if (now >= limit || now - last_packet >= quiet_limit || hostkit::StopSignal() != 0) break;
    bool truncated = false;
    const long n = sock_.Receive(buf.data(), buf.size(), 10, &truncated);
    const uint32_t at = NowMs();
    if (n > 0) datagrams_ += 1;
    if (n > 0 && !truncated) {
      last_packet = at;
      quiet_limit = static_cast<uint32_t>(c_.idle_ms);
      // RTCP multiplexed on the port (types 200 to 206 put 72 to 78 here).
      const bool rtcp = n >= 2 && (buf[1] & 0x7F) >= 72 && (buf[1] & 0x7F) <= 78;
      const bool drop = !rtcp && dropper_.Send(0).lost;
      if (drop) dropped_ += 1;
      if (rtcp) HearRtcp(buf.data(), static_cast<size_t>(n));
      if (!rtcp && !drop) Deliver(buf.data(), static_cast<size_t>(n), at);
    } else if (truncated) {
      gate_.CountOversize();
    }
    CloseDue(at, false);
    MaybeReport(at, false);
    PollNacks(at);
  }
  CloseDue(NowMs(), true);
  MaybeReport(NowMs(), true);
}

hostkit::RunReport MakeReport(const Config& c, uint16_t port, Receiver& rx, const hostkit::InputStream* ref,
                              const FrameOutput& frames) {
  hostkit::MediaReceiver& m = rx.media();
  hostkit::RunReport r;
  r.program = "tevrtp-recv";
  r.input = ref != nullptr ? ref->path : "-";
  r.fec = "-";
  r.channel = "UDP on " + c.at.WithPort(port).Text();
  if (c.drop > 0) r.channel += ", " + std::to_string(rx.dropped()) + " datagrams dropped on purpose";
  if (rx.closed_early() > 0) {
    r.channel += ", " + std::to_string(rx.closed_early()) + " frames closed early (over " +
                 std::to_string(kMaxOpenFrames) + " open)";
  }
  if (rx.closed_heavy() > 0) {
    r.channel += ", " + std::to_string(rx.closed_heavy()) + " frames closed early (over " +
                 std::to_string(kMaxPendingBytes >> 20) + " MiB held)";
  }
  r.media_received = m.media_received();
  const tev_repair_receiver_counters_t k = rx.repair();
  if (m.seen_media()) {
    const uint32_t expected = static_cast<uint32_t>(k.expected);
    r.media_sent = expected;
    const int64_t lost = k.lost > 0 ? k.lost : 0;
    const uint32_t base_seq = k.extended_highest - expected + 1;
    const int64_t rebuilt = hostkit::EstimateRebuilt(m, base_seq, expected);
    // Resent packets are no longer missing, so the estimate never counts
    // them; they are taken off the residual here.
    const int64_t resent = m.resent_received() - m.resent_late();
    r.media_lost = lost;
    r.rebuilt = rebuilt;
    r.residual = std::max<int64_t>(0, lost - rebuilt - resent);
  }
  r.late_units = m.late_units();
  if (ref != nullptr && frames.matcher() != nullptr) {
    const hostkit::MatchResult mr = frames.matcher()->Finish();
    hostkit::AddMatchFigures(mr, ref->nals.size(), r);
  }
  r.rtcp.reports_sent = rx.reports_sent();
  r.rtcp.form = hostkit::RtcpFormName(c.rtcp_form);
  r.rtcp.cumulative_lost = std::clamp<int64_t>(k.lost, -0x800000, 0x7FFFFF);
  r.rtcp.highest_seq = k.extended_highest;
  r.rtcp.jitter = k.jitter;
  r.srtp = hostkit::SrtpReport(rx.srtp());
  r.media_source = rx.gate().SourceText();
  r.refused = hostkit::GateRows(rx.gate().counts());
  if (c.nack) {
    r.rtx.nacks_sent = k.nacks_sent;
    r.rtx.requested = k.requested;
    r.rtx.resent = m.resent_received();
    r.rtx.recovered = m.resent_received() - m.resent_late();
    r.rtx.too_late = m.resent_late();
  }
  return r;
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "tevrtp-recv: %s\n", message.c_str());
  return code;
}

// Protected datagrams came and none authenticated: say why nothing was
// delivered. Empty when that is not the case.
std::string NoneAuthenticated(const hostkit::SrtpSession* srtp) {
  if (srtp == nullptr || srtp->counts().unprotected > 0 || srtp->counts().dropped() == 0) return "";
  return "none of the " + std::to_string(srtp->counts().dropped()) + " datagrams passed SRTP authentication (" +
         hostkit::SrtpSuiteName(srtp->suite()) +
         "): the sender uses another key or suite, or does not protect its stream";
}

// Says what came when no media did: a receiver that heard nothing must not
// look like one that received a clean stream.
int NothingArrived(const Config& c, uint16_t port, const Receiver& rx) {
  const std::string where = c.at.WithPort(port).Text();
  if (rx.datagrams() == 0) return Fail(kExitNothing, "nothing arrived on " + where);
  const std::string refused = NoneAuthenticated(rx.srtp());
  if (!refused.empty()) return Fail(kExitNothing, refused);
  const hostkit::GateCounts g = rx.gate().counts();
  const int64_t strangers = g.other_source + g.unproven;
  return Fail(kExitNothing, std::to_string(rx.datagrams()) + " datagrams arrived on " + where +
                                ", none of them RTP media of payload type 98" +
                                (strangers > 0 ? " from a source taken (" + std::to_string(strangers) +
                                                     " of another source or one that never proved itself)"
                                               : std::string()));
}

// The report and the outputs hold what arrived, also when a signal ended
// the reception early; the status then says so.
int Report(const Config& c, uint16_t port, Receiver& rx, const hostkit::InputStream* ref, hostkit::RunOutputs& out,
           FrameOutput& frames) {
  std::string error;
  const hostkit::RunReport r = MakeReport(c, port, rx, ref, frames);
  std::fputs(hostkit::FormatReportText(r).c_str(), stdout);
  std::fflush(stdout);
  // The stream was written as its frames closed; now it takes its name.
  if (!frames.Publish(error)) return Fail(kExitRun, error);
  const std::string j = hostkit::FormatReportJson(r);
  if (!out.Publish(c.json, hostkit::Bytes(j.begin(), j.end()), error)) return Fail(kExitRun, error);
  if (const int sig = hostkit::StopSignal()) {
    Fail(0, std::string("stopped by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + "; the report holds what arrived");
    return hostkit::StopStatus(sig);
  }
  return rx.media().media_received() > 0 ? 0 : NothingArrived(c, port, rx);
}

int Run(const Config& c) {
  // From the start: a signal before the run loop ends the run at its first
  // step, with the temporary outputs removed and a report of nothing.
  hostkit::CatchStopSignals();
  std::string error;
  hostkit::InputStream ref;
  if (!c.reference.empty() && !hostkit::LoadInputStream(c.reference, ref, error, c.codec)) return Fail(kExitInput, error);
  std::unique_ptr<hostkit::SrtpSession> srtp;
  {
    hostkit::SrtpKey key;
    if (!hostkit::LoadSrtpKey(c.srtp, "tevrtp-recv", key, error)) return Fail(kExitInput, error);
    if (!hostkit::OpenSrtp(c.srtp, key, srtp, error)) return Fail(kExitRun, error);
  }
  hostkit::UdpSocket sock;
  if (!sock.Bind(c.at, error)) return Fail(kExitRun, error);
  sock.SetReceiveBuffer(static_cast<int>(c.rcvbuf));
  hostkit::RunOutputs outputs;
  if (!outputs.Claim({c.port_file, c.output, c.json}, error)) return Fail(kExitRun, error);
  // The port file appears whole, in one rename, once the socket listens.
  const std::string port = std::to_string(sock.LocalPort()) + "\n";
  if (!outputs.Publish(c.port_file, hostkit::Bytes(port.begin(), port.end()), error)) return Fail(kExitRun, error);
  const hostkit::InputStream* reference = c.reference.empty() ? nullptr : &ref;
  FrameOutput frames(c, outputs, reference);
  if (!frames.Open(error)) return Fail(kExitRun, error);
  ITevRTCPStack* stack = hostkit::CreateRtcpStack(c.rtcp_form);
  Receiver rx(c, sock, stack, srtp.get(), frames);
  if (stack == nullptr || !rx.Open(error)) {
    DestroyTevRTCPStack(stack);
    return Fail(kExitRun, error.empty() ? "the library gave no RTCP stack" : error);
  }
  rx.Loop();
  DestroyTevRTCPStack(stack);
  return Report(c, sock.LocalPort(), rx, reference, outputs, frames);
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
