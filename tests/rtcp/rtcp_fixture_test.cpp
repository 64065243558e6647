// RTCP from GStreamer's rtpbin and from FFmpeg, read by the RFC 3550 stack
// of the shared library (the DLL under wine) and compared field by field with
// what tshark dissected from the same datagrams when they were captured.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rtcp_fixtures.h"
#include "tev_rtcp_stack.h"

namespace tevrtp_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
// Field name -> values in dissection order, in tshark's spelling.
using Fields = std::map<std::string, Strings>;

struct Datagram {
  Bytes bytes;
  Fields dissected;
};

Strings SplitBars(const std::string& text) {
  Strings out;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, '|')) out.push_back(part);
  return out;
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::vector<Datagram> ParseFixture(const char* text) {
  std::vector<Datagram> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "datagram") {
      out.push_back({FromHex(value), {}});
    } else if (!out.empty()) {
      out.back().dissected[key] = SplitBars(value);
    }
  }
  return out;
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", v);
  return text;
}
std::string Dec(std::uint32_t v) { return std::to_string(v); }
// The cumulative loss is a signed 24-bit count.
std::string Signed24(std::uint32_t v) {
  const std::int32_t n = (v & 0x800000u) != 0 ? static_cast<std::int32_t>(v) - 0x1000000 : static_cast<std::int32_t>(v);
  return std::to_string(n);
}

// The library's reading of one datagram, in tshark's field names.
class FieldReader : public ITevRTCPPacketSink {
 public:
  explicit FieldReader(ITevRTCPStack* s) : s_(s) {}
  int OnRTCPPacket(const unsigned char* p, int len) override {
    if (!s_->IsValidPacket(p, len)) {
      fields_["invalid"].push_back(Dec(static_cast<std::uint32_t>(len)));
      return 0;
    }
    const std::uint8_t type = s_->GetPacketType(p, len);
    fields_["rtcp.pt"].push_back(Dec(type));
    if (type == 200 || type == 201) ReadReport(p, len, type == 200);
    if (type == 202) ReadSdes(p, len);
    if (type == 203) ReadBye(p, len);
    return 0;
  }
  const Fields& fields() const { return fields_; }

 private:
  void Add(const char* name, const std::string& value) { fields_[name].push_back(value); }

  void ReadReport(const unsigned char* p, int len, bool sender) {
    Add("rtcp.rc", Dec(static_cast<std::uint32_t>(s_->GetReportCount(p, len))));
    Add("rtcp.senderssrc", Hex(s_->GetSenderSSRC(p, len)));
    rtcp_sender_info_t info{};
    if (sender && s_->GetSenderInfo(p, len, &info) == 0) {
      Add("rtcp.timestamp.ntp.msw", Dec(info.ntp_msw));
      Add("rtcp.timestamp.ntp.lsw", Dec(info.ntp_lsw));
      Add("rtcp.timestamp.rtp", Dec(info.rtp_timestamp));
      Add("rtcp.sender.packetcount", Dec(info.packet_count));
      Add("rtcp.sender.octetcount", Dec(info.octet_count));
    }
    rtcp_report_block_t blocks[31];
    int count = 31;
    ASSERT_EQ(s_->GetReportBlocks(p, len, blocks, &count), 0);
    for (int i = 0; i < count; ++i) {
      const rtcp_report_block_t& b = blocks[i];
      Add("rtcp.ssrc.identifier", Hex(b.ssrc));
      Add("rtcp.ssrc.fraction", Dec(b.fraction_lost));
      Add("rtcp.ssrc.cum_nr", Signed24(b.cumulative_lost));
      Add("rtcp.ssrc.ext_high", Dec(b.highest_seq));
      Add("rtcp.ssrc.jitter", Dec(b.jitter));
      Add("rtcp.ssrc.lsr", Dec(b.lsr));
      Add("rtcp.ssrc.dlsr", Dec(b.dlsr));
    }
  }

  void ReadSdes(const unsigned char* p, int len) {
    Add("rtcp.sc", Dec(static_cast<std::uint32_t>(s_->GetSDESCount(p, len))));
    rtcp_sdes_chunk_t chunks[31];
    int count = 31;
    ASSERT_EQ(s_->GetSDESChunks(p, len, chunks, &count), 0);
    for (int i = 0; i < count; ++i) {
      Add("rtcp.ssrc.identifier", Hex(chunks[i].ssrc));
      if (chunks[i].type == 1) Add("cname", std::string(reinterpret_cast<const char*>(chunks[i].text), chunks[i].length));
    }
  }

  void ReadBye(const unsigned char* p, int len) {
    Add("rtcp.sc", Dec(static_cast<std::uint32_t>(s_->GetBYECount(p, len))));
    std::uint32_t ssrcs[31];
    int count = 31;
    ASSERT_EQ(s_->GetBYESSRCs(p, len, ssrcs, &count), 0);
    for (int i = 0; i < count; ++i) Add("rtcp.ssrc.identifier", Hex(ssrcs[i]));
  }

  ITevRTCPStack* s_;
  Fields fields_;
};

// tshark lists every SDES item and the null items; the stack reads the
// first item of each chunk, which both peers make the CNAME.
Strings CnamesOf(const Fields& dissected) {
  const auto types = dissected.find("rtcp.sdes.type");
  const auto texts = dissected.find("rtcp.sdes.text");
  Strings cnames;
  if (types == dissected.end() || texts == dissected.end()) return cnames;
  std::size_t text = 0;
  for (const std::string& type : types->second) {
    if (type == "0") continue;
    if (type == "1" && text < texts->second.size()) cnames.push_back(texts->second[text]);
    ++text;
  }
  return cnames;
}

const char* const kCompared[] = {
    "rtcp.pt", "rtcp.rc", "rtcp.sc", "rtcp.senderssrc", "rtcp.timestamp.ntp.msw", "rtcp.timestamp.ntp.lsw",
    "rtcp.timestamp.rtp", "rtcp.sender.packetcount", "rtcp.sender.octetcount", "rtcp.ssrc.identifier",
    "rtcp.ssrc.fraction", "rtcp.ssrc.cum_nr", "rtcp.ssrc.ext_high", "rtcp.ssrc.jitter", "rtcp.ssrc.lsr",
    "rtcp.ssrc.dlsr"};

Strings Get(const Fields& f, const std::string& name) {
  const auto it = f.find(name);
  return it == f.end() ? Strings() : it->second;
}

class RtcpFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTevRTCPStackRfc3550(&stack_);
    ASSERT_NE(stack_, nullptr);
  }
  void TearDown() override { DestroyTevRTCPStack(stack_); }

  // Every datagram splits as a valid compound packet and reads back as
  // tshark read it.
  void ExpectReadAsDissected(const char* fixture, std::size_t datagrams) {
    const std::vector<Datagram> all = ParseFixture(fixture);
    ASSERT_EQ(all.size(), datagrams);
    for (std::size_t i = 0; i < all.size(); ++i) {
      SCOPED_TRACE("datagram " + std::to_string(i));
      const Datagram& d = all[i];
      FieldReader reader(stack_);
      ASSERT_EQ(stack_->SplitCompoundPacket(&reader, d.bytes.data(), static_cast<int>(d.bytes.size())), 0);
      EXPECT_TRUE(Get(reader.fields(), "invalid").empty());
      for (const char* name : kCompared) EXPECT_EQ(Get(reader.fields(), name), Get(d.dissected, name)) << name;
      EXPECT_EQ(Get(reader.fields(), "cname"), CnamesOf(d.dissected));
    }
  }

  ITevRTCPStack* stack_ = nullptr;
};

// SR + SDES (CNAME and TOOL), RR + SDES with a loss of -1, SR + SDES + BYE at
// the end, and the empty RR the receiver sends after the BYE.
TEST_F(RtcpFixtureTest, GstreamerRtpbinReadsAsDissected) { ExpectReadAsDissected(kGstreamerRtpbinFixture, 4); }

// FFmpeg's muxer sends a bare SR, first with zero counts.
TEST_F(RtcpFixtureTest, FfmpegSenderReportsReadAsDissected) { ExpectReadAsDissected(kFfmpegRtpFixture, 2); }

// The documented form cannot read them: that is what the RFC 3550 form is for.
TEST_F(RtcpFixtureTest, DocumentedFormRefusesThePeersCompounds) {
  ITevRTCPStack* documented = nullptr;
  CreateTevRTCPStack(&documented);
  ASSERT_NE(documented, nullptr);
  for (const Datagram& d : ParseFixture(kGstreamerRtpbinFixture)) {
    FieldReader reader(documented);
    EXPECT_NE(documented->SplitCompoundPacket(&reader, d.bytes.data(), static_cast<int>(d.bytes.size())), 0);
  }
  DestroyTevRTCPStack(documented);
}

}  // namespace
}  // namespace tevrtp_test
