// What a session is made with and the counters the documented statistics
// fields leave out. The documented factory makes a session with the
// defaults, so that a host that names no option meets every one at its
// default.
#ifndef TEVRTP_SESSION_SESSION_CONFIG_H
#define TEVRTP_SESSION_SESSION_CONFIG_H

#include <cstdint>

namespace tevrtp {

// The RTP payload format of the video: RFC 6184 or RFC 7798.
enum class Codec : std::uint32_t { kH264 = 0, kH265 = 1 };

struct SessionConfig {
  std::uint32_t mediaPayloadType = 98;
  std::uint32_t xorFecPayloadType = 110;
  std::uint32_t rsFecPayloadType = 111;
  // Datagrams of another RTP version than 2 are dropped before the store.
  bool versionTwoOnly = false;
  // Media packets must carry acceptedSource, FEC packets acceptedFecSource.
  bool filterSource = false;
  std::uint32_t acceptedSource = 0;
  std::uint32_t acceptedFecSource = 0;
  // A frame is dropped once more than this many milliseconds of the host's
  // clock have passed since its record was made.
  std::uint32_t frameLifetimeMs = 5000;
  // A frame's units reach the sink in sequence order (decoding order).
  bool decodingOrder = false;
  Codec codec = Codec::kH264;
  // How long FEC may still arrive for a frame; 0: the frame lifetime.
  std::uint32_t repairHorizonMs = 0;
};

// Counted where each event happens; read through GetTevRTPSessionStatistics.
struct SessionCounters {
  std::uint32_t duplicateMedia = 0;
  std::uint32_t duplicateFec = 0;
  std::uint32_t malformed = 0;
  std::uint32_t unknownPayloadType = 0;
  std::uint32_t filteredVersion = 0;
  std::uint32_t filteredSource = 0;
  std::uint32_t deliveredUnits = 0;
  std::uint32_t deliveredPartialUnits = 0;
  std::uint32_t expiredFrames = 0;
  std::uint32_t fecOutOfReach = 0;
  std::uint32_t unitBoundCuts = 0;
  std::uint32_t framesCompleted = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SESSION_CONFIG_H
