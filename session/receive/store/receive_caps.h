// The figures that bound what one receiving session holds and does per
// call, whatever arrives. None is configurable: each is sized for real
// streams with room to spare, and each says what gives way when reached.
//
// The receive-path fuzzer's build (TEVRTP_FUZZ_SMALL_CAPS) makes the
// figures small, so that an input of a thousand datagrams reaches every
// cap: what gives way at a cap is the same code, only the figures differ,
// and the engine's executions then cost what their datagrams cost instead
// of the many thousands a flood needs to reach the real figures.
#ifndef TEVRTP_SESSION_RECEIVE_CAPS_H
#define TEVRTP_SESSION_RECEIVE_CAPS_H

#include <cstddef>

namespace tevrtp {

#ifdef TEVRTP_FUZZ_SMALL_CAPS
constexpr bool kSmallCaps = true;
#else
constexpr bool kSmallCaps = false;
#endif

// Bytes held by stored packets (buffers plus kPacketChargeBytes each).
// Five seconds, the frame window, of a 50 Mbit/s stream are 31.25 MB of
// datagrams; with Reed-Solomon overhead of up to 62 % (10 + 4 over short
// blocks) and the charge per packet that is some 56 MB. Reaching the cap
// drops the oldest frame first.
constexpr std::size_t kHeldBytesCap = kSmallCaps ? std::size_t{256} << 10 : std::size_t{64} << 20;

// Bytes of rebuilt packets waiting for the merge at the end of one call.
// They sit outside the frames until then, so they need a bound of their
// own, whatever the FEC packets of one call claim to rebuild; a quarter of
// the held-bytes cap leaves the stores most of it. A rebuilt packet beyond
// it is dropped, with a warning.
constexpr std::size_t kMaxRecoveredBytes = kHeldBytesCap / 4;

// Charged for every stored packet besides its buffer: the packet object,
// its store, frame list and index entries. Without it a flood of 13-byte
// datagrams would hold far more than its bytes.
constexpr std::size_t kPacketChargeBytes = 128;

// Kept FEC packets. Only blocks that lack too much to be rebuilt yet keep
// theirs, and a real stream keeps few of them beyond a fraction of a
// second; each kept packet is retried by arrivals in its window, so the cap
// also bounds that work. Reaching it drops the packet kept longest.
constexpr std::size_t kMaxKeptFecPackets = kSmallCaps ? 64 : 1024;

// How far (in sequence numbers, either way) the window an FEC packet waits
// for may start from the newest stored media number. FEC follows its media
// within a block of at most 256 packets; 4096 numbers are most of a second
// at 50 Mbit/s. A packet that waits farther away is not kept.
constexpr int kFecWindowReach = kSmallCaps ? 512 : 4096;

// Spare nodes and records each pool keeps for reuse: enough for the churn
// of a real stream between two calls, so a flood's worth goes back to the
// heap when it leaves.
constexpr std::size_t kMaxSpareNodes = kSmallCaps ? 256 : 4096;

// Spare packet bytes a receiving session keeps for reuse: half of what it
// holds, for the packets that leave together with a frame or a horizon
// pass and come back as the next ones arrive (what one pass lets go is a
// frame's worth, the large frames a share of what the horizon holds), and
// at least kMinSpareBytes, a large frame of a 2 Mbit/s stream. Beyond that
// a packet that leaves is freed. A quarter held 20 kB less at 2 Mbit/s
// but sent three times as many packets back to the heap, and a datagram
// then cost a third more at 100 sessions.
constexpr std::size_t kSpareShareOfHeld = 2;
constexpr std::size_t kMinSpareBytes = kSmallCaps ? std::size_t{8} << 10 : std::size_t{16} << 10;

// Packet numbers a spare frame record keeps room for: a frame of a real
// stream lists a few hundred packets, and a record that listed a flood's
// frame gives that room back when it goes.
constexpr std::size_t kSpareFrameListRoom = kSmallCaps ? 256 : 4096;
// The least room a frame's list is made with and a spare record keeps,
// whatever the frames listed so far: a frame of a low-rate stream.
constexpr std::size_t kMinFrameListRoom = 16;

// The most bytes one NAL unit may be joined from. H.264 limits a picture
// to well below this at every level; a unit that would be larger is
// delivered cut there, as incomplete.
constexpr int kMaxUnitBytes = kSmallCaps ? 64 << 10 : 16 << 20;

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_RECEIVE_CAPS_H
