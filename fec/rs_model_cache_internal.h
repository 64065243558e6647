// A look inside the model cache for tests. Internal: not installed.
#ifndef TEVRTP_FEC_RS_MODEL_CACHE_INTERNAL_H
#define TEVRTP_FEC_RS_MODEL_CACHE_INTERNAL_H

#include <cstdint>
#include <utility>
#include <vector>

#include "rs_fec.h"

namespace tevrtp {
namespace fec {

struct RsCacheSnapshot {
  int32_t holders = 0;
  // (key, model) in key order; a model may be null.
  std::vector<std::pair<uint32_t, const rs_param_*>> entries;
};

RsCacheSnapshot InspectRsCache();

}  // namespace fec
}  // namespace tevrtp

#endif  // TEVRTP_FEC_RS_MODEL_CACHE_INTERNAL_H
