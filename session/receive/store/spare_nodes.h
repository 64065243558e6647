// Nodes and records of the receive stores kept after their entries leave,
// so that the next entry reuses them: once the stores have grown to their
// working size (frames expire as fast as new ones come), storing a packet
// allocates nothing beyond the packet itself. The containers keep their
// standard types; nodes move between them with extract and splice, which
// never allocate. Each pool keeps at most kMaxSpareNodes: what a flood
// left beyond that goes back to the heap.
#ifndef TEVRTP_SESSION_SPARE_NODES_H
#define TEVRTP_SESSION_SPARE_NODES_H

#include <cstddef>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "receive_caps.h"

namespace tevrtp {

template <class Map>
class MapNodePool {
 public:
  // map[key] = value for a key the map does not hold. Keys mostly come in
  // rising order, so the end is offered as the place: a key above the last
  // goes there without a walk from the root, any other is placed as usual.
  typename Map::iterator Insert(Map& map, const typename Map::key_type& key, typename Map::mapped_type value) {
    if (spare_.empty()) return map.emplace_hint(map.end(), key, std::move(value));
    typename Map::node_type node = std::move(spare_.back());
    spare_.pop_back();
    node.key() = key;
    node.mapped() = std::move(value);
    return map.insert(map.end(), std::move(node));
  }
  // Never throws: a node that finds no room among the spares is freed.
  void Erase(Map& map, typename Map::iterator entry) {
    typename Map::node_type node = map.extract(entry);
    if (spare_.size() >= kMaxSpareNodes) return;
    try {
      spare_.push_back(std::move(node));
    } catch (...) {
    }
  }
  void EraseAll(Map& map) {
    while (!map.empty()) Erase(map, map.begin());
  }
  std::size_t spares() const { return spare_.size(); }

 private:
  std::vector<typename Map::node_type> spare_;
};

template <class T>
class ListNodePool {
 public:
  void Append(std::list<T>& list, const T& value) {
    if (spare_.empty()) {
      list.push_back(value);
      return;
    }
    list.splice(list.end(), spare_, spare_.begin());
    list.back() = value;
  }
  void Erase(std::list<T>& list, typename std::list<T>::iterator entry) {
    if (spare_.size() >= kMaxSpareNodes) {
      list.erase(entry);
    } else {
      spare_.splice(spare_.end(), list, entry);
    }
  }
  void EraseAll(std::list<T>& list) {
    spare_.splice(spare_.end(), list);
    while (spare_.size() > kMaxSpareNodes) spare_.pop_back();
  }
  std::size_t spares() const { return spare_.size(); }

 private:
  std::list<T> spare_;
};

// Records made with new and given back instead of deleted; those left are
// deleted with the pool.
template <class T>
class RecordPool {
 public:
  T* New() {
    if (spare_.empty()) return new T();
    T* record = spare_.back().release();
    spare_.pop_back();
    return record;
  }
  std::size_t spares() const { return spare_.size(); }
  // Never throws: a record that finds no room among the spares is deleted.
  void Free(T* record) {
    if (spare_.size() >= kMaxSpareNodes) {
      delete record;
      return;
    }
    try {
      if (spare_.size() == spare_.capacity()) spare_.reserve(2 * spare_.size() + 1);
    } catch (...) {
      delete record;
      return;
    }
    spare_.emplace_back(record);
  }

 private:
  std::vector<std::unique_ptr<T>> spare_;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_SPARE_NODES_H
