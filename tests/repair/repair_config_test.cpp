// Creation refuses what it cannot honour, and the records a host reads keep
// to the size the host gave them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "repair_test_host.h"

namespace repair_test {
namespace {

struct SenderCase {
  std::string name;
  std::function<void(tev_repair_sender_config_t&)> edit;
  bool created;
};

TEST(RepairConfig, SenderConfigsRefusedOrTaken) {
  const SenderCase cases[] = {
      {"as a host gives it", [](tev_repair_sender_config_t&) {}, true},
      {"all defaults", [](tev_repair_sender_config_t& c) { std::memset(&c.media_payload_type, 0, sizeof(c) - 12); }, true},
      {"size of an older, shorter record", [](tev_repair_sender_config_t& c) { c.size = sizeof(c) - 4; }, false},
      {"size 0", [](tev_repair_sender_config_t& c) { c.size = 0; }, false},
      {"resend share above 100 %", [](tev_repair_sender_config_t& c) { c.resend_share_percent = 101; }, false},
      {"resend share of 100 %", [](tev_repair_sender_config_t& c) { c.resend_share_percent = 100; }, true},
      {"RTX on the media payload type", [](tev_repair_sender_config_t& c) { c.rtx_payload_type = 98; }, false},
      {"payload type beyond 7 bits", [](tev_repair_sender_config_t& c) { c.media_payload_type = 128; }, false},
      {"unknown RTCP form", [](tev_repair_sender_config_t& c) { c.rtcp_form = 2; }, false},
      {"span beyond 64 frames", [](tev_repair_sender_config_t& c) { c.max_span_frames = 65; }, false},
      {"CNAME longer than its field", [](tev_repair_sender_config_t& c) { c.cname_length = 65; }, false},
  };
  for (const SenderCase& k : cases) {
    tev_repair_sender_config_t c = SenderConfig();
    k.edit(c);
    ITevRepairSender* s = reinterpret_cast<ITevRepairSender*>(&c);  // must be overwritten
    const int rc = CreateTevRepairSender(&c, &s);
    EXPECT_EQ(rc, k.created ? 0 : -1) << k.name;
    EXPECT_EQ(s != nullptr, k.created) << k.name;
    DestroyTevRepairSender(s);
  }
  ITevRepairSender* s = nullptr;
  EXPECT_EQ(CreateTevRepairSender(nullptr, &s), -1);
  EXPECT_EQ(s, nullptr);
  const tev_repair_sender_config_t c = SenderConfig();
  EXPECT_EQ(CreateTevRepairSender(&c, nullptr), -1);
}

struct ReceiverCase {
  std::string name;
  std::function<void(tev_repair_receiver_config_t&)> edit;
  bool created;
};

TEST(RepairConfig, ReceiverConfigsRefusedOrTaken) {
  const ReceiverCase cases[] = {
      {"as a host gives it", [](tev_repair_receiver_config_t&) {}, true},
      {"size of an older, shorter record", [](tev_repair_receiver_config_t& c) { c.size = sizeof(c) - 1; }, false},
      {"9 requests per loss", [](tev_repair_receiver_config_t& c) { c.max_requests = 9; }, false},
      {"8 requests per loss", [](tev_repair_receiver_config_t& c) { c.max_requests = 8; }, true},
      {"CNAME longer than its field", [](tev_repair_receiver_config_t& c) { c.cname_length = 65; }, false},
      {"CNAME filling its field", [](tev_repair_receiver_config_t& c) { c.cname_length = 64; }, true},
      {"RTX on the media payload type", [](tev_repair_receiver_config_t& c) { c.rtx_payload_type = 98; }, false},
  };
  for (const ReceiverCase& k : cases) {
    tev_repair_receiver_config_t c = ReceiverConfig();
    k.edit(c);
    ITevRepairReceiver* r = nullptr;
    EXPECT_EQ(CreateTevRepairReceiver(&c, &r), k.created ? 0 : -1) << k.name;
    EXPECT_EQ(r != nullptr, k.created) << k.name;
    DestroyTevRepairReceiver(r);
  }
}

// A host built with a shorter record gets only the bytes it has room for.
TEST(RepairConfig, RecordsAreFilledUpToTheirOwnSize) {
  SenderPtr s = MakeSender(SenderConfig());
  ASSERT_TRUE(s);
  const Bytes p = MediaPacket(1, 0);
  ASSERT_EQ(s->OnSentPacket(p.data(), static_cast<int>(p.size()), 0), 0);
  unsigned char raw[sizeof(tev_repair_sender_counters_t)];
  std::memset(raw, 0xA5, sizeof(raw));
  const uint32_t short_size = 16;  // size, round trip, media_packets
  std::memcpy(raw, &short_size, sizeof(short_size));
  ASSERT_EQ(s->GetCounters(reinterpret_cast<tev_repair_sender_counters_t*>(raw)), 0);
  int64_t media = 0;
  std::memcpy(&media, raw + 8, sizeof(media));
  EXPECT_EQ(media, 1);
  uint32_t size_back = 0;
  std::memcpy(&size_back, raw, sizeof(size_back));
  EXPECT_EQ(size_back, short_size);
  for (size_t i = short_size; i < sizeof(raw); ++i) ASSERT_EQ(raw[i], 0xA5) << "byte " << i;

  tev_repair_sender_counters_t none{};
  none.size = 0;
  EXPECT_EQ(s->GetCounters(&none), -1);
  EXPECT_EQ(s->GetCounters(nullptr), -1);
  tev_fec_plan_t plan{};
  plan.size = sizeof(plan);
  EXPECT_EQ(s->GetFecPlan(&plan), 1) << "adaptive FEC is off";
}

}  // namespace
}  // namespace repair_test
