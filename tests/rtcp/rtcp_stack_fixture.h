// A stack from the exported factory for each test, and byte helpers.
#ifndef TEVRTP_TESTS_RTCP_STACK_FIXTURE_H
#define TEVRTP_TESTS_RTCP_STACK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tev_rtcp_stack.h"

namespace tevrtp_test {

using Bytes = std::vector<std::uint8_t>;

struct StackDeleter {
  void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
};
using StackPtr = std::unique_ptr<ITevRTCPStack, StackDeleter>;

// The two wire forms, one factory each.
enum class Form { kDocumented, kRfc3550 };

inline const char* FormName(Form form) { return form == Form::kDocumented ? "Documented" : "Rfc3550"; }

inline StackPtr MakeStack(Form form = Form::kDocumented) {
  ITevRTCPStack* raw = nullptr;
  if (form == Form::kDocumented) {
    CreateTevRTCPStack(&raw);
  } else {
    CreateTevRTCPStackRfc3550(&raw);
  }
  return StackPtr(raw);
}

class RtcpStackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(stack_, nullptr); }
  StackPtr stack_ = MakeStack();
};

// The same, over a stack of the RFC 3550 form.
class Rfc3550StackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(stack_, nullptr); }
  StackPtr stack_ = MakeStack(Form::kRfc3550);
};

// A case of a table run over both forms; the test name carries the form.
template <class Case>
struct FormCase {
  Case c;
  Form form;
};

template <class Case>
void PrintTo(const FormCase<Case>& c, std::ostream* os) {
  *os << FormName(c.form) << " " << c.c.name;
}

template <class Case>
std::vector<FormCase<Case>> InBothForms(const std::vector<Case>& cases) {
  std::vector<FormCase<Case>> out;
  for (Form form : {Form::kDocumented, Form::kRfc3550}) {
    for (const Case& c : cases) out.push_back({c, form});
  }
  return out;
}

template <class Case>
std::string FormCaseName(const ::testing::TestParamInfo<FormCase<Case>>& i) {
  return std::string(FormName(i.param.form)) + "_" + i.param.c.name;
}

// A fixture whose stack has the form of its parameter.
template <class Case>
class FormCaseTest : public ::testing::TestWithParam<FormCase<Case>> {
 protected:
  void SetUp() override { ASSERT_NE(stack_, nullptr); }
  const Case& Param() const { return this->GetParam().c; }
  StackPtr stack_ = MakeStack(this->GetParam().form);
};

inline rtcp_sdes_chunk_t MakeChunk(std::uint32_t ssrc, std::uint8_t type, const std::string& text) {
  rtcp_sdes_chunk_t c{};
  c.ssrc = ssrc;
  c.type = type;
  c.length = static_cast<std::uint8_t>(text.size());
  std::memcpy(c.text, text.data(), text.size());
  return c;
}

inline std::string ChunkText(const rtcp_sdes_chunk_t& c) {
  return std::string(reinterpret_cast<const char*>(c.text), c.length);
}

inline rtcp_report_block_t MakeBlock(std::uint32_t seed) {
  rtcp_report_block_t b{};
  b.ssrc = 0xB0000000u | seed;
  b.fraction_lost = (seed * 7u) & 0xFFu;
  b.cumulative_lost = (0x010203u * (seed + 1u)) & 0xFFFFFFu;
  b.highest_seq = 0x00010000u + seed;
  b.jitter = 0x20u + seed;
  b.lsr = 0x12345678u ^ seed;
  b.dlsr = 0x8000u + seed;
  return b;
}

// The first n bytes in a buffer of exactly n bytes, so that a read past n
// shows under ASan.
inline Bytes Prefix(const Bytes& bytes, std::size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_RTCP_STACK_FIXTURE_H
