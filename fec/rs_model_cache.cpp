#include "rs_model_cache.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "boundary_guard.h"
#include "rs_model_cache_internal.h"

namespace {

// One process-wide lock: sessions on different threads may come and go and
// request models at the same time.
std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

void DeleteModels(std::map<uint32_t, rs_param_*>& map) {
  for (auto& entry : map) CRsFec::DeleteRsModel(entry.second);
  map.clear();
}

// Built on first use, so it outlives every static object that retained the
// cache. Unloading frees the models still cached: nobody can use them then.
struct ModelMap {
  std::map<uint32_t, rs_param_*> models;
  ~ModelMap() { DeleteModels(models); }
};

std::map<uint32_t, rs_param_*>& RsMap() {
  static ModelMap map;
  return map.models;
}

int32_t RsMapRefCount = 0;

uint32_t PairKey(int k, int n) {
  return (static_cast<uint32_t>(k) << 16) | (static_cast<uint32_t>(n) & 0xFFFFu);
}

void EmptyCache() { DeleteModels(RsMap()); }

}  // namespace

rs_param_* GetRsModel(int k, int n) {
  // Outside 0 ... 0xFFFF the key would alias a valid pair: (4, 6 + 65536)
  // would be handed the model of (4, 6).
  if (k < 0 || k > 0xFFFF || n < 0 || n > 0xFFFF) return nullptr;
  return tevrtp::GuardedCall("GetRsModel", static_cast<rs_param_*>(nullptr), [&] {
    std::lock_guard<std::mutex> guard(CacheLock());
    rs_param_*& slot = RsMap()[PairKey(k, n)];
    if (slot == nullptr) slot = CRsFec::CreateRsModel(k, n);
    return slot;
  });
}

void RsMapRetain(void) {
  tevrtp::GuardedCall("RsMapRetain", [] {
    std::lock_guard<std::mutex> guard(CacheLock());
    if (RsMapRefCount == 0) EmptyCache();
    ++RsMapRefCount;
  });
}

void RsMapRelease(void) {
  tevrtp::GuardedCall("RsMapRelease", [] {
    std::lock_guard<std::mutex> guard(CacheLock());
    --RsMapRefCount;
    if (RsMapRefCount < 1) {
      RsMapRefCount = 0;
      EmptyCache();
    }
  });
}

namespace tevrtp {
namespace fec {

RsCacheSnapshot InspectRsCache() {
  std::lock_guard<std::mutex> guard(CacheLock());
  RsCacheSnapshot snapshot;
  snapshot.holders = RsMapRefCount;
  for (const auto& entry : RsMap()) snapshot.entries.emplace_back(entry.first, entry.second);
  return snapshot;
}

}  // namespace fec
}  // namespace tevrtp
