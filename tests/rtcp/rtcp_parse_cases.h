// Tables of malformed and edge-case packets shared by the parse tests of
// both wire forms: each case names the form whose stack judges it.
#ifndef TEVRTP_TESTS_RTCP_PARSE_CASES_H
#define TEVRTP_TESTS_RTCP_PARSE_CASES_H

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "rtcp_stack_fixture.h"
#include "tev_rtcp_stack.h"

namespace tevrtp_test {

// Joins the parts in list order, so a part starts at the summed sizes of those before it: parts of
// 8 and 16 bytes put a third at offset 24.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct RecordingSink : ITevRTCPPacketSink {
  // Holds the pointers as given, not copies of the bytes, so the buffer being walked must outlive
  // any look at them.
  std::vector<std::pair<const unsigned char*, int>> calls;
  int OnRTCPPacket(const unsigned char* packet, int len) override {
    calls.emplace_back(packet, len);
    return 0;
  }
};

struct SplitCase {
  const char* name;
  Bytes bytes;
  int expected;
  // Sink calls due before the walk ends, counted even where expected is an error code.
  std::size_t delivered;
  Form form = Form::kDocumented;
};
inline void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitMalformedTest : public ::testing::TestWithParam<SplitCase> {
 protected:
  void SetUp() override { ASSERT_NE(stack_, nullptr); }
  // Built before SetUp runs, whose fatal assertion then keeps a null stack from reaching the test
  // body.
  StackPtr stack_ = MakeStack(GetParam().form);
};

struct ValidCase {
  const char* name;
  Bytes bytes;
  bool expected;
  Form form = Form::kDocumented;
};
inline void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.name; }

class IsValidTest : public ::testing::TestWithParam<ValidCase> {
 protected:
  void SetUp() override { ASSERT_NE(stack_, nullptr); }
  StackPtr stack_ = MakeStack(GetParam().form);
};

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_RTCP_PARSE_CASES_H
