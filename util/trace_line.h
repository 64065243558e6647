// One trace line, composed on the caller's stack and emitted at the end of
// the full expression:
//
//   TEV_TRACE(TRACE_LEVEL_WARNING) << "CreateTevRTPSession rtp version isn't support, version = " << version;
//
// The level test comes first and is settled at compile time, so a line above
// the threshold costs nothing and its operands are not evaluated. The prefix of the level and the module tag
// "[TevRtp]: " are added here; call sites give only the message and values.
#ifndef TEVRTP_TRACE_LINE_H
#define TEVRTP_TRACE_LINE_H

#include "log_route.h"
#include "tev_trace.h"
#include "text_formator.h"

namespace tevrtp {

// The threshold is fixed: error, warning and info lines (levels 0 to 2) are
// all written, and the library writes no level above it.
constexpr int kTraceLevel = TRACE_LEVEL_INFO;
constexpr bool TraceEnabled(int level) { return level <= kTraceLevel; }

const char* TracePrefix(int level);

class TraceLine {
 public:
  explicit TraceLine(int level) : level_(level), formator_(buffer_, sizeof(buffer_)) {
    formator_ << TracePrefix(level) << "[TevRtp]: ";
  }
  ~TraceLine() { RouteTraceLine(level_, formator_.GetText()); }
  TraceLine(const TraceLine&) = delete;
  TraceLine& operator=(const TraceLine&) = delete;

  template <class T>
  TraceLine& operator<<(const T& value) {
    formator_ << value;
    return *this;
  }
  // Any object pointer is printed in the pointer form ("0x" + hex).
  template <class T>
  TraceLine& operator<<(T* pointer) {
    formator_ << static_cast<const void*>(pointer);
    return *this;
  }
  TraceLine& operator<<(const char* text) {
    formator_ << text;
    return *this;
  }
  TraceLine& operator<<(char* text) {
    formator_ << static_cast<const char*>(text);
    return *this;
  }

 private:
  int level_;
  char buffer_[1024];
  CTextFormator formator_;
};

}  // namespace tevrtp

#define TEV_TRACE(level)                 \
  if (!::tevrtp::TraceEnabled(level)) { \
  } else                                 \
    ::tevrtp::TraceLine(level)

#define TEV_ERROR TEV_TRACE(TRACE_LEVEL_ERROR)
#define TEV_WARNING TEV_TRACE(TRACE_LEVEL_WARNING)
#define TEV_INFO TEV_TRACE(TRACE_LEVEL_INFO)

#endif  // TEVRTP_TRACE_LINE_H
