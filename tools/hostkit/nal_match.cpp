#include "nal_match.h"

#include <algorithm>
#include <memory>


namespace hostkit {
namespace {

constexpr size_t kWindow = 64;  // access units a delivered frame may skip ahead

bool IsPrefixOf(const Bytes& part, const Bytes& whole) {
  return !part.empty() && part.size() <= whole.size() &&
         std::equal(part.begin(), part.end(), whole.begin());
}

// Accepts a unit cut short or one of full length with the same NAL header byte. For a 1000-byte
// reference, its first 600 bytes pass, and so do 1000 bytes with altered contents, but 999 bytes
// with an altered middle do not.
bool LooksLike(const Bytes& damaged, const Bytes& ref) {
  return IsPrefixOf(damaged, ref) ||
         (damaged.size() == ref.size() && !ref.empty() && damaged[0] == ref[0]);
}

}  // namespace

class NalMatcher::Matcher {
 public:
  Matcher(const std::vector<Bytes>& reference, const std::vector<AccessUnit>& units, VideoCodec codec)
      : ref_(reference), units_(units), codec_(codec) {
    result_.fates.assign(reference.size(), NalFate::kMissing);
    for (const Bytes& nal : reference) {
      if (IsParameterSet(codec_, NalTypeOf(codec_, nal))) parameter_sets_.push_back(&nal);
    }
  }

  void TakeFrame(const DeliveredFrame& frame) {
    if (frame.empty() || next_unit_ >= units_.size() || IsStranger(frame)) {
      for (const DeliveredNal& d : frame) Unmatched(d);
      return;
    }
    const size_t au = FindAccessUnit(frame);
    next_unit_ = au + 1;
    size_t cursor = units_[au].first;
    for (const DeliveredNal& d : frame) TakeUnit(units_[au], d, cursor);
  }

  MatchResult Finish() const {
    MatchResult r = result_;
    for (NalFate f : r.fates) {
      if (f == NalFate::kIntact) r.intact += 1;
      if (f == NalFate::kDamaged) r.damaged += 1;
      if (f == NalFate::kMissing) r.missing += 1;
    }
    r.frames_total = units_.size();
    for (const AccessUnit& au : units_) {
      bool whole = au.count > 0;
      for (size_t i = au.first; i < au.first + au.count && i < r.fates.size(); ++i) {
        whole = whole && r.fates[i] == NalFate::kIntact;
      }
      if (whole) r.frames_complete += 1;
    }
    return r;
  }

 private:
  // Slices are unique in a stream; delimiters and parameter sets repeat, so
  // slices tie a frame to its access unit first. A frame whose slices were
  // all lost still carries its delimiter and parameter sets: an IDR's
  // delimiter and SPS differ from a P frame's, so it goes to the first unit
  // that holds each of them byte for byte, not to the next unit in line,
  // which may have been lost whole and hold other bytes.
  size_t FindAccessUnit(const DeliveredFrame& frame) const {
    const size_t end = std::min(units_.size(), next_unit_ + kWindow);
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t a = next_unit_; a < end; ++a) {
        if (HoldsSliceOf(units_[a], frame, pass == 1)) return a;
      }
    }
    for (size_t a = next_unit_; a < end; ++a) {
      if (HoldsCompleteUnitsOf(units_[a], frame)) return a;
    }
    return next_unit_;
  }

  // A frame none of whose units is, or looks like, a unit of the next
  // access unit, and none of whose slices is one of the window's: what a
  // spoofer of the stream's SSRC gets delivered. It takes no access unit,
  // so that it cannot push the stream's own frames out of the window.
  bool IsStranger(const DeliveredFrame& frame) const {
    const size_t end = std::min(units_.size(), next_unit_ + kWindow);
    for (size_t a = next_unit_; a < end; ++a) {
      if (HoldsSliceOf(units_[a], frame, true) || HoldsCompleteUnitsOf(units_[a], frame)) return false;
    }
    const AccessUnit& next = units_[next_unit_];
    for (const DeliveredNal& d : frame) {
      for (size_t i = next.first; i < next.first + next.count; ++i) {
        if (d.bytes == ref_[i] || LooksLike(d.bytes, ref_[i])) return false;
      }
    }
    return true;
  }

  // Whether every unit the frame holds as complete equals a unit of the
  // access unit, leaving aside parameter sets of the input the payloader
  // may have repeated; a frame that matches none ties to nothing.
  bool HoldsCompleteUnitsOf(const AccessUnit& au, const DeliveredFrame& frame) const {
    const auto first = ref_.begin() + static_cast<std::ptrdiff_t>(au.first);
    const auto last = first + static_cast<std::ptrdiff_t>(au.count);
    bool any = false;
    for (const DeliveredNal& d : frame) {
      if (!d.complete) continue;
      if (std::find(first, last, d.bytes) != last) {
        any = true;
      } else if (!IsInputParameterSet(d.bytes)) {
        return false;
      }
    }
    return any;
  }

  bool HoldsSliceOf(const AccessUnit& au, const DeliveredFrame& frame, bool damaged_ok) const {
    for (const DeliveredNal& d : frame) {
      if (!IsVclNal(codec_, NalTypeOf(codec_, d.bytes))) continue;
      for (size_t i = au.first; i < au.first + au.count; ++i) {
        if (ref_[i] == d.bytes || (damaged_ok && LooksLike(d.bytes, ref_[i]))) return true;
      }
    }
    return false;
  }

  void TakeUnit(const AccessUnit& au, const DeliveredNal& d, size_t& cursor) {
    const size_t end = au.first + au.count;
    // Intact takes both: the right bytes and the session's word that the
    // unit is whole. Right bytes flagged partial mean the session lost track
    // of the unit's end, which a host could not tell from real damage.
    for (size_t i = cursor; i < end; ++i) {
      if (d.complete && result_.fates[i] == NalFate::kMissing && ref_[i] == d.bytes) {
        result_.fates[i] = NalFate::kIntact;
        cursor = i + 1;
        return;
      }
    }
    if (d.complete && IsInputParameterSet(d.bytes)) {
      result_.extras += 1;
      return;
    }
    if (d.complete) result_.errors += 1;
    for (size_t i = cursor; i < end; ++i) {
      if (result_.fates[i] == NalFate::kMissing && LooksLike(d.bytes, ref_[i])) {
        result_.fates[i] = NalFate::kDamaged;
        cursor = i + 1;
        return;
      }
    }
    result_.unmatched += 1;
  }

  void Unmatched(const DeliveredNal& d) {
    if (IsInputParameterSet(d.bytes)) {
      result_.extras += 1;
      return;
    }
    if (d.complete) result_.errors += 1;
    result_.unmatched += 1;
  }

  bool IsInputParameterSet(const Bytes& nal) const {
    if (!IsParameterSet(codec_, NalTypeOf(codec_, nal))) return false;
    return std::any_of(parameter_sets_.begin(), parameter_sets_.end(),
                       [&](const Bytes* p) { return *p == nal; });
  }

  const std::vector<Bytes>& ref_;
  const std::vector<AccessUnit>& units_;
  VideoCodec codec_;
  std::vector<const Bytes*> parameter_sets_;
  size_t next_unit_ = 0;
  MatchResult result_;
};

NalMatcher::NalMatcher(const std::vector<Bytes>& reference, const std::vector<AccessUnit>& units, VideoCodec codec)
    : matcher_(std::make_unique<Matcher>(reference, units, codec)) {}

NalMatcher::~NalMatcher() = default;

void NalMatcher::TakeFrame(const DeliveredFrame& frame) { matcher_->TakeFrame(frame); }

MatchResult NalMatcher::Finish() const { return matcher_->Finish(); }

MatchResult MatchNalUnits(const std::vector<Bytes>& reference, const std::vector<AccessUnit>& units,
                          const std::vector<DeliveredFrame>& delivered, VideoCodec codec) {
  NalMatcher matcher(reference, units, codec);
  for (const DeliveredFrame& frame : delivered) matcher.TakeFrame(frame);
  return matcher.Finish();
}

// Intact, damaged and missing count reference units, while extras, errors and unmatched count
// delivered ones, so the two groups do not add up to one total.
void AddMatchFigures(const MatchResult& m, size_t input_nals, RunReport& r) {
  r.nal_total = static_cast<int64_t>(input_nals);
  r.nal_intact = static_cast<int64_t>(m.intact);
  r.nal_damaged = static_cast<int64_t>(m.damaged);
  r.nal_missing = static_cast<int64_t>(m.missing);
  r.nal_extras = static_cast<int64_t>(m.extras);
  r.nal_errors = static_cast<int64_t>(m.errors);
  r.nal_unmatched = static_cast<int64_t>(m.unmatched);
  r.frames_total = static_cast<int64_t>(m.frames_total);
  r.frames_complete = static_cast<int64_t>(m.frames_complete);
}

}  // namespace hostkit
