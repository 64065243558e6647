// Compares the NAL units a receiver delivered with those of the input
// stream: which arrived byte-identical and marked complete, which arrived damaged, which never
// arrived. Peers may insert parameter sets of their own (a payloader that
// repeats SPS and PPS before every IDR picture); a delivered SPS or PPS equal
// to one of the input counts as an allowed extra, not as damage.
#ifndef TEVRTP_HOSTKIT_NAL_MATCH_H
#define TEVRTP_HOSTKIT_NAL_MATCH_H

#include <cstddef>
#include <memory>
#include <vector>

#include "access_unit.h"
#include "annexb.h"
#include "report.h"
#include "video_codec.h"

namespace hostkit {

struct DeliveredNal {
  Bytes bytes;            // the unit, without start code
  bool complete = true;   // the session marked it complete
};

enum class NalFate { kMissing, kIntact, kDamaged };

struct MatchResult {
  size_t intact = 0;
  size_t damaged = 0;     // reference units that arrived, but not byte-identical or marked partial
  size_t missing = 0;
  size_t extras = 0;      // allowed extra parameter sets
  size_t errors = 0;      // delivered units marked complete that are not byte-identical
  size_t unmatched = 0;   // delivered units that match no reference unit at all
  size_t frames_total = 0;
  size_t frames_complete = 0;  // access units whose every unit is intact
  std::vector<NalFate> fates;  // one per reference unit
};

// The units delivered under one RTP timestamp, in delivery order.
using DeliveredFrame = std::vector<DeliveredNal>;

// Each delivered frame is first tied to a reference access unit: the next
// one (within a window, so a lost stretch of frames is skipped) that holds
// one of its slices byte-identical, or failing that a slice it is a damaged
// copy of; a frame without slices takes the next access unit. Within the
// access unit a delivered unit equal to a reference unit and marked
// complete is intact; one marked partial, even with the same bytes, or one
// that is a prefix of a reference unit (a fragmented unit handed over
// incomplete) or has its header byte and length is that unit, damaged.
// Reference units nothing matched are missing. Slices and parameter sets
// are told apart by the codec's NAL unit header.
MatchResult MatchNalUnits(const std::vector<Bytes>& reference, const std::vector<AccessUnit>& units,
                          const std::vector<DeliveredFrame>& delivered, VideoCodec codec = VideoCodec::kH264);

// The same match, one delivered frame at a time, for a receiver that keeps
// no frame once it is written: what it holds is one fate per reference unit
// (the reference itself is read within its size cap), whatever the length
// of the run. reference and units must outlive it.
class NalMatcher {
 public:
  NalMatcher(const std::vector<Bytes>& reference, const std::vector<AccessUnit>& units,
             VideoCodec codec = VideoCodec::kH264);
  ~NalMatcher();
  NalMatcher(const NalMatcher&) = delete;
  NalMatcher& operator=(const NalMatcher&) = delete;
  void TakeFrame(const DeliveredFrame& frame);
  // The figures of the frames taken so far; it may be asked again.
  MatchResult Finish() const;

 private:
  class Matcher;
  std::unique_ptr<Matcher> matcher_;
};

// The NAL unit and frame lines of a report from a match against an input
// of input_nals units.
void AddMatchFigures(const MatchResult& m, size_t input_nals, RunReport& r);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_NAL_MATCH_H
