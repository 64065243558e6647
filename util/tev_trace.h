// CTevTrace: the process-wide trace object. It loads the outside trace
// library from the executable's directory at first use and hands each
// finished line to the entry point of the line's level.
#ifndef TEVRTP_TEV_TRACE_H
#define TEVRTP_TEV_TRACE_H

enum {
  TRACE_LEVEL_ERROR = 0,
  TRACE_LEVEL_WARNING = 1,
  TRACE_LEVEL_INFO = 2,
};

class CTevTrace {
 public:
  // The trace object, created (and the trace library loaded) on first use.
  // Never destroyed: the trace library stays loaded for the process's life.
  static CTevTrace* Instance();

  virtual ~CTevTrace();
  CTevTrace(const CTevTrace&) = delete;
  CTevTrace& operator=(const CTevTrace&) = delete;

  // Hands line to the entry point of level (0 error, 1 warning, 2 info).
  // Other levels and unresolved entry points drop the line. Takes no lock.
  void Output(int level, const char* line);

 private:
  using Entry = int (*)(const char* format, ...);

  CTevTrace();
  void LoadTraceLibrary();

  void* handle_ = nullptr;
  Entry debug_ = nullptr;
  Entry info_ = nullptr;
  Entry warning_ = nullptr;
  Entry error_ = nullptr;
};

#endif  // TEVRTP_TEV_TRACE_H
