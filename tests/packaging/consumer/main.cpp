// The exported helpers, from a program built against the installed headers
// and library only (the session flow is examples/fec_roundtrip.cpp).
#include <tevrtp/byte_order.h>
#include <tevrtp/tev_random.h>

#include <cstdio>

int main() {
  unsigned char bytes[3] = {1, 2, 3};
  tev_swap(bytes, 3);
  if (bytes[0] != 3 || bytes[2] != 1) {
    std::puts("consumer: tev_swap did not reverse the bytes");
    return 1;
  }
  if (random32() == 0) {
    std::puts("consumer: random32 returned 0");
    return 1;
  }
  std::puts("consumer ok");
  return 0;
}
