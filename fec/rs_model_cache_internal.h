// The library's own way into the model cache, and a look inside it for
// tests. Internal: not installed.
#ifndef TEVRTP_FEC_RS_MODEL_CACHE_INTERNAL_H
#define TEVRTP_FEC_RS_MODEL_CACHE_INTERNAL_H

#include <cstdint>
#include <memory>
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

// The cached model for (k, n) as GetRsModel gives it, held for as long as
// the caller keeps the result, even if the cache lets it go meanwhile.
std::shared_ptr<rs_param_> AcquireRsModel(int k, int n);

}  // namespace fec
}  // namespace tevrtp

#endif  // TEVRTP_FEC_RS_MODEL_CACHE_INTERNAL_H
