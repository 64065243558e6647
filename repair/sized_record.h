// Records the host reads carry their own size in their first field: the
// library writes no byte beyond it, and keeps the host's size there, so
// that a host built with an older, shorter record still works.
#ifndef TEVRTP_REPAIR_SIZED_RECORD_H
#define TEVRTP_REPAIR_SIZED_RECORD_H

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tevrtp {
namespace repair {

// out->size was checked to hold at least the size field.
template <class Record>
void CopySized(const Record& value, Record* out) {
  const std::uint32_t size = out->size;
  const std::size_t n = std::min<std::size_t>(size, sizeof(Record));
  std::memcpy(out, &value, n);
  out->size = size;
}

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_SIZED_RECORD_H
