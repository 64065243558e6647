#include "text_formator.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kReservedTail = 64;
constexpr int kTempSize = 80;
}  // namespace

CTextFormator::CTextFormator(char* buffer, int size)
    : buffer_(buffer), size_(size < 0 ? 0 : size), position_(0), hex_(false) {
  Reset();
}

// Zeroing the whole buffer is what terminates the text later, since AppendRaw copies no
// terminator.
void CTextFormator::Reset() {
  position_ = 0;
  hex_ = false;
  if (buffer_ != nullptr && size_ > 0) std::memset(buffer_, 0, static_cast<size_t>(size_));
}

void CTextFormator::AppendRaw(const char* text, int n) {
  if (buffer_ == nullptr) return;
  // With size 100 and 30 bytes written the room is 6, so a longer piece is cut to 6 bytes. A
  // buffer of 64 bytes or less takes no text.
  int room = size_ - position_ - kReservedTail;
  if (n > room) n = room;
  if (n <= 0) return;
  std::memcpy(buffer_ + position_, text, static_cast<size_t>(n));
  position_ += n;
}

void CTextFormator::AppendFormatted(const char* fmt, ...) {
  char temp[kTempSize];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(temp, sizeof(temp), fmt, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length of the uncut text, which a large %f value can push past the
  // temporary; only 79 characters are there to copy.
  if (n >= kTempSize) n = kTempSize - 1;
  AppendRaw(temp, n);
}

CTextFormator& CTextFormator::operator<<(const char* text) {
  if (text != nullptr) AppendRaw(text, static_cast<int>(std::strlen(text)));
  return *this;
}

CTextFormator& CTextFormator::operator<<(const std::string& text) {
  AppendRaw(text.data(), static_cast<int>(text.size()));
  return *this;
}

// Character types print as numbers, so a char of value 65 appears as 65 and not as a letter.
CTextFormator& CTextFormator::operator<<(char v) { return *this << static_cast<int>(v); }
CTextFormator& CTextFormator::operator<<(signed char v) { return *this << static_cast<int>(v); }
CTextFormator& CTextFormator::operator<<(unsigned char v) { return *this << static_cast<int>(v); }
CTextFormator& CTextFormator::operator<<(short v) { return *this << static_cast<int>(v); }
CTextFormator& CTextFormator::operator<<(unsigned short v) { return *this << static_cast<int>(v); }

CTextFormator& CTextFormator::operator<<(int v) {
  AppendFormatted(hex_ ? "%x" : "%d", v);
  // Hex holds for one integer; the next is decimal unless the manipulator is sent again.
  hex_ = false;
  return *this;
}

CTextFormator& CTextFormator::operator<<(unsigned int v) {
  AppendFormatted(hex_ ? "%x" : "%u", v);
  hex_ = false;
  return *this;
}

CTextFormator& CTextFormator::operator<<(long v) {
  AppendFormatted(hex_ ? "%lx" : "%ld", v);
  hex_ = false;
  return *this;
}

CTextFormator& CTextFormator::operator<<(unsigned long v) {
  AppendFormatted(hex_ ? "%lx" : "%lu", v);
  hex_ = false;
  return *this;
}

CTextFormator& CTextFormator::operator<<(float v) { return *this << static_cast<double>(v); }

CTextFormator& CTextFormator::operator<<(double v) {
  AppendFormatted("%f", v);
  return *this;
}

// Like the double operator, this ignores hex_ and leaves it set for a later integer.
CTextFormator& CTextFormator::operator<<(long long v) {
  AppendFormatted("%lld", v);
  return *this;
}

CTextFormator& CTextFormator::operator<<(unsigned long long v) {
  AppendFormatted(hex_ ? "%llx" : "%llu", v);
  hex_ = false;
  return *this;
}

// Through unsigned long long: on 64-bit Windows unsigned long has 32 bits,
// and an address cut to them would name another object.
CTextFormator& CTextFormator::operator<<(const void* p) {
  *this << "0x";
  hex_ = true;
  return *this << static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p));
}

CTextFormator& CTextFormator::operator<<(Manip m) {
  if (m.value == hex) hex_ = true;
  else if (m.value == dec) hex_ = false;
  return *this;
}
