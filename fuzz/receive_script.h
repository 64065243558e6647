// The input language of the receive-path fuzzer: a script of datagrams with
// arrival times and forced handovers, played into one session.
//
// Plausible headers let the engine reach deep into recovery and reassembly:
// most records carry a few compact fields (sequence offsets relative to a
// running media counter, a timestamp step, FEC fields) from which the player
// builds a valid RTP header for payload type 98, 110 or 111, and only the
// payload bytes are free. One record kind passes a datagram through
// unchanged, so any byte string still reaches the session.
//
// Script: [first media sequence number:2] [first timestamp:4] records...
// Record: [op] fields...; op & 7 is the kind, op >> 3 the milliseconds that
// pass before it (0 ... 31, times 8).
//   0, 1 media      [seq offset:s8] [ts step] [flags] [len:2] [payload]
//   2    XOR FEC    [seq offset:s8] [base offset:s8] [mask:3] [recovery bits]
//                   [PT recovery] [length recovery:2] [TS recovery xor:4] [len:2] [FEC payload]
//   3    RS FEC     [seq offset:s8] [base offset:s8] [index] [count] [k]
//                   [length recovery:2] [len:2] [parity]
//   4    raw        [len:2] [datagram bytes, unchanged]
//   5    handover   [frames back]
//   6    clock      [milliseconds:4], the host's clock from now on (any
//                   value: forward, back, across the wrap)
//   7    repeat     [count:2] [seq step:s8] [ms step]: the previous datagram
//                   again, (count % 4096) + 1 times, its sequence number
//                   (bytes 2-3) moved by seq step and the clock by ms step
//                   before each copy
// A script plays at most kMaxScriptDatagrams datagrams, so that a flood
// fits in a short input and still ends, and an execution costs at most that
// many calls: the fuzz build's caps (receive_caps.h) are small enough for
// that many datagrams to reach each of them.
// Offsets are taken from the running media sequence counter (the number
// after the latest media record); ts step moves the running timestamp by
// step * 3000. flags: bit 7 marker; with bit 6 set, bits 5-0 replace the
// low six bits of byte 0 (padding, extension, CSRC count).
#ifndef TEVRTP_FUZZ_RECEIVE_SCRIPT_H
#define TEVRTP_FUZZ_RECEIVE_SCRIPT_H

#include <cstdint>
#include <functional>
#include <vector>

namespace tevrtp_fuzz {

using Bytes = std::vector<uint8_t>;

// What the player does with a decoded script; the fuzzer and the seed
// program each supply their own. The datagram is the player's and is
// valid only during the call.
struct ScriptActions {
  std::function<void(const Bytes& datagram, uint32_t arrival_ms)> datagram;
  std::function<void(uint32_t timestamp)> handover;
};

constexpr int kMaxScriptDatagrams = 512;

// Decodes the script and calls the actions in order; stops after
// max_records records.
void PlayScript(const uint8_t* data, size_t size, const ScriptActions& actions,
                int max_records = 4096);

// Builds scripts for the seed corpus.
class ScriptWriter {
 public:
  ScriptWriter(uint16_t first_seq, uint32_t first_ts);
  // A datagram passed unchanged, after wait_ms (rounded down to 8 ms steps,
  // at most 248; longer waits set the clock).
  void Raw(const Bytes& datagram, uint32_t wait_ms = 0);
  void Handover(uint8_t frames_back, uint32_t wait_ms = 0);
  // The previous datagram count more times, seq_step and ms_step apart.
  void Repeat(uint32_t wait_ms = 0, uint16_t count = 1, int8_t seq_step = 0, uint8_t ms_step = 0);
  const Bytes& bytes() const { return bytes_; }

 private:
  void Op(uint8_t kind, uint32_t wait_ms);
  void U16(uint16_t v);
  Bytes bytes_;
  uint32_t now_ = 0;
};

}  // namespace tevrtp_fuzz

#endif  // TEVRTP_FUZZ_RECEIVE_SCRIPT_H
