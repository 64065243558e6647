// The room check every build operation makes before writing.
#include "rtcp_stack.h"

#include <cassert>
#include <climits>

// *len becomes the requirement whatever the outcome, so that a caller who
// was short of room learns how much to provide.
bool CTevRTCPStack::HasRoom(int* len, std::size_t required) {
  assert(required <= static_cast<std::size_t>(INT_MAX) && "callers bound the requirement first");
  const int capacity = *len;
  *len = static_cast<int>(required);
  return required <= static_cast<std::size_t>(capacity);
}
