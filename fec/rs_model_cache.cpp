#include "rs_model_cache.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "boundary_guard.h"
#include "rs_model_cache_internal.h"

namespace {

// One process-wide lock: sessions on different threads may come and go and
// request models at the same time.
std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

using ModelPtr = std::shared_ptr<rs_param_>;

// Models of the pairs asked for most recently. A flood of FEC headers that
// name every (k, n) pair would otherwise leave a model for each of them (some
// 500 MB) until the last session ends. A session asks again for every block
// it codes, and a stream uses one or a few pairs; 64 models of at most
// 64 KiB each cover many streams at once.
constexpr std::size_t kMaxCachedModels = 64;

struct Entry {
  ModelPtr model;  // may be null: a pair CreateRsModel refused
  std::list<uint32_t>::iterator recent;
  // Handed out as a bare pointer by GetRsModel, which promises it to its
  // caller until the holders let go of the cache: when such a model leaves
  // the cache early it waits among the retired.
  bool handedOut = false;
};

struct ModelCache {
  std::map<uint32_t, Entry> entries;
  std::list<uint32_t> recent;  // most recently asked for first
  std::vector<ModelPtr> retired;
  void Clear() {
    entries.clear();
    recent.clear();
    retired.clear();
  }
};

// Built on first use, so it outlives every static object that retained the
// cache. Unloading frees the models still cached: nobody can use them then.
ModelCache& Cache() {
  static ModelCache cache;
  return cache;
}

int32_t RsMapRefCount = 0;

uint32_t PairKey(int k, int n) {
  return (static_cast<uint32_t>(k) << 16) | (static_cast<uint32_t>(n) & 0xFFFFu);
}

void EmptyCache() { Cache().Clear(); }

ModelPtr Build(int k, int n) { return ModelPtr(CRsFec::CreateRsModel(k, n), CRsFec::DeleteRsModel); }

void EvictLeastRecent(ModelCache& c) {
  while (c.entries.size() > kMaxCachedModels) {
    auto victim = c.entries.find(c.recent.back());
    if (victim->second.handedOut && victim->second.model) c.retired.push_back(victim->second.model);
    c.entries.erase(victim);
    c.recent.pop_back();
  }
}

// The entry of the pair, made most recent; built when missing or null.
Entry& Lookup(int k, int n) {
  ModelCache& c = Cache();
  const uint32_t key = PairKey(k, n);
  auto at = c.entries.find(key);
  if (at == c.entries.end()) {
    c.recent.push_front(key);
    try {
      at = c.entries.emplace(key, Entry{nullptr, c.recent.begin(), false}).first;
    } catch (...) {
      c.recent.pop_front();
      throw;
    }
  } else {
    c.recent.splice(c.recent.begin(), c.recent, at->second.recent);
  }
  if (!at->second.model) at->second.model = Build(k, n);
  Entry& entry = at->second;
  EvictLeastRecent(c);
  return entry;
}

bool InKeyRange(int k, int n) { return k >= 0 && k <= 0xFFFF && n >= 0 && n <= 0xFFFF; }

}  // namespace

rs_param_* GetRsModel(int k, int n) {
  // Outside 0 ... 0xFFFF the key would alias a valid pair: (4, 6 + 65536)
  // would be handed the model of (4, 6).
  if (!InKeyRange(k, n)) return nullptr;
  return tevrtp::GuardedCall("GetRsModel", static_cast<rs_param_*>(nullptr), [&] {
    std::lock_guard<std::mutex> guard(CacheLock());
    Entry& entry = Lookup(k, n);
    entry.handedOut = true;
    return entry.model.get();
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

// The model stays alive while the lease does, whatever the cache evicts
// meanwhile on other threads.
std::shared_ptr<rs_param_> AcquireRsModel(int k, int n) {
  if (!InKeyRange(k, n)) return nullptr;
  std::lock_guard<std::mutex> guard(CacheLock());
  return Lookup(k, n).model;
}

RsCacheSnapshot InspectRsCache() {
  std::lock_guard<std::mutex> guard(CacheLock());
  RsCacheSnapshot snapshot;
  snapshot.holders = RsMapRefCount;
  for (const auto& entry : Cache().entries) snapshot.entries.emplace_back(entry.first, entry.second.model.get());
  return snapshot;
}

}  // namespace fec
}  // namespace tevrtp
