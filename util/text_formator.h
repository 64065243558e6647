// CTextFormator: composes one trace line into a fixed buffer owned by the
// caller. The last 64 bytes of the buffer are never written, so a text piece
// is cut at size - 64 and the zeroed tail keeps the line terminated.
// No heap allocation: integers are formatted through an 80-byte temporary.
#ifndef TEVRTP_TEXT_FORMATOR_H
#define TEVRTP_TEXT_FORMATOR_H

#include <cstdint>
#include <string>

class CTextFormator {
 public:
  // Manipulators for operator<<(int) as a format switch.
  enum { hex = 0, dec = 1 };
  struct Manip {
    int value;
  };

  CTextFormator(char* buffer, int size);
  virtual ~CTextFormator() = default;
  CTextFormator(const CTextFormator&) = delete;
  CTextFormator& operator=(const CTextFormator&) = delete;

  void Reset();

  CTextFormator& operator<<(const char* text);
  CTextFormator& operator<<(const std::string& text);
  CTextFormator& operator<<(char v);
  CTextFormator& operator<<(signed char v);
  CTextFormator& operator<<(unsigned char v);
  CTextFormator& operator<<(short v);
  CTextFormator& operator<<(unsigned short v);
  CTextFormator& operator<<(int v);
  CTextFormator& operator<<(unsigned int v);
  CTextFormator& operator<<(long v);
  CTextFormator& operator<<(unsigned long v);
  CTextFormator& operator<<(float v);
  CTextFormator& operator<<(double v);
  CTextFormator& operator<<(long long v);
  CTextFormator& operator<<(unsigned long long v);
  CTextFormator& operator<<(const void* p);
  CTextFormator& operator<<(Manip m);

  const char* GetText() const { return buffer_; }
  operator const char*() const { return buffer_; }
  int GetLength() const { return position_; }

 private:
  void AppendRaw(const char* text, int n);
  void AppendFormatted(const char* fmt, ...);

  char* buffer_;
  int size_;
  int position_;
  bool hex_;
};

#endif  // TEVRTP_TEXT_FORMATOR_H
