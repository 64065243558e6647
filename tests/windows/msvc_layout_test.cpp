// The public records as this DLL's compiler lays them out, against what a
// Microsoft-ABI compiler (clang for the same architecture's -windows-msvc
// target) gives the same headers: size, alignment, the virtual table
// pointer and every field. A host built with MSVC shares these objects
// with the DLL, so any difference corrupts them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "msvc_layouts.inc"
#include "rs_fec.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtcp_stack.h"
#include "tev_rtp_session_options.h"
#include "tev_repair.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace {

struct Record {
  std::string name;
  int size;
  int align;
  int vfptr;  // offset of the virtual table pointer; -1 without one
};

struct Field {
  std::string record;
  std::string name;
  int firstBit;
  int lastBit;  // the last bit of a bit-field; -1 for other fields
};

template <class R>
Record RecordOf(const char* name) {
  // The table pointer of a polymorphic class without virtual bases comes
  // first in this ABI: a polymorphic class is checked for it at 0.
  return {name, static_cast<int>(sizeof(R)), static_cast<int>(alignof(R)), std::is_polymorphic<R>::value ? 0 : -1};
}

// A field's offset from the address a member pointer gives within storage
// of the record (never constructed: only the address is taken).
template <class R, class T>
Field FieldOf(const char* record, const char* name, T R::*member) {
  alignas(R) unsigned char storage[sizeof(R)];
  R* r = reinterpret_cast<R*>(storage);
  const auto offset = reinterpret_cast<unsigned char*>(&(r->*member)) - storage;
  return {record, name, static_cast<int>(offset * 8), -1};
}

// A bit-field's bits: the lowest and highest bit that setting every bit of
// it sets, bit i of byte b counting as 8 b + i.
template <class R>
Field BitsOf(const char* record, const char* name, void (*setAll)(R&)) {
  R r;
  std::memset(&r, 0, sizeof(r));
  setAll(r);
  unsigned char bytes[sizeof(R)];
  std::memcpy(bytes, &r, sizeof(r));
  int first = -1, last = -1;
  for (int bit = 0; bit < static_cast<int>(8 * sizeof(R)); ++bit) {
    if (bytes[bit / 8] & (1u << (bit % 8))) {
      if (first < 0) first = bit;
      last = bit;
    }
  }
  return {record, name, first, last};
}

// Reaches the packet's protected fields.
struct PacketFields : CTevRtpPacket {
  static std::vector<Field> All() {
    return {FieldOf("CTevRtpPacket", "m_buffer", &PacketFields::m_buffer),
            FieldOf("CTevRtpPacket", "m_payload_size", &PacketFields::m_payload_size),
            FieldOf("CTevRtpPacket", "m_packet_size", &PacketFields::m_packet_size),
            FieldOf("CTevRtpPacket", "m_buffer_size", &PacketFields::m_buffer_size),
            FieldOf("CTevRtpPacket", "m_packet_type", &PacketFields::m_packet_type)};
  }
};

std::vector<Record> OurRecords() {
  return {RecordOf<CTevRtpPacket>("CTevRtpPacket"),
          RecordOf<CRTPFECPacket>("CRTPFECPacket"),
          RecordOf<CRTPRSPacket>("CRTPRSPacket"),
          RecordOf<CRsFec>("CRsFec"),
          RecordOf<rs_param_>("rs_param_"),
          RecordOf<ITevRTPSession>("ITevRTPSession"),
          RecordOf<ITevRTPSessionSink>("ITevRTPSessionSink"),
          RecordOf<ITevRTCPStack>("ITevRTCPStack"),
          RecordOf<ITevRTCPPacketSink>("ITevRTCPPacketSink"),
          RecordOf<rtcp_sender_info_t>("rtcp_sender_info_t"),
          RecordOf<rtcp_report_block_t>("rtcp_report_block_t"),
          RecordOf<rtcp_sdes_chunk_t>("rtcp_sdes_chunk_t"),
          RecordOf<tev_repair_sender_config_t>("tev_repair_sender_config_t"),
          RecordOf<tev_fec_plan_t>("tev_fec_plan_t"),
          RecordOf<tev_repair_sender_counters_t>("tev_repair_sender_counters_t"),
          RecordOf<tev_repair_receiver_config_t>("tev_repair_receiver_config_t"),
          RecordOf<tev_repair_receiver_counters_t>("tev_repair_receiver_counters_t"),
          RecordOf<ITevRepairSender>("ITevRepairSender"),
          RecordOf<ITevRepairReceiver>("ITevRepairReceiver"),
          RecordOf<TevRTPSessionOptions>("TevRTPSessionOptions"),
          RecordOf<TevRTPSessionStatistics>("TevRTPSessionStatistics")};
}

std::vector<Field> OurFields() {
  std::vector<Field> all = PacketFields::All();
  const std::vector<Field> more = {
      FieldOf("rs_param_", "tag", &rs_param_::tag),
      FieldOf("rs_param_", "k", &rs_param_::k),
      FieldOf("rs_param_", "n", &rs_param_::n),
      FieldOf("rs_param_", "matrix", &rs_param_::matrix),
      FieldOf("rtcp_sender_info_t", "ntp_msw", &rtcp_sender_info_t::ntp_msw),
      FieldOf("rtcp_sender_info_t", "ntp_lsw", &rtcp_sender_info_t::ntp_lsw),
      FieldOf("rtcp_sender_info_t", "rtp_timestamp", &rtcp_sender_info_t::rtp_timestamp),
      FieldOf("rtcp_sender_info_t", "packet_count", &rtcp_sender_info_t::packet_count),
      FieldOf("rtcp_sender_info_t", "octet_count", &rtcp_sender_info_t::octet_count),
      FieldOf("rtcp_report_block_t", "ssrc", &rtcp_report_block_t::ssrc),
      BitsOf<rtcp_report_block_t>("rtcp_report_block_t", "fraction_lost",
                                  [](rtcp_report_block_t& b) { b.fraction_lost = 0xFFu; }),
      BitsOf<rtcp_report_block_t>("rtcp_report_block_t", "cumulative_lost",
                                  [](rtcp_report_block_t& b) { b.cumulative_lost = 0xFFFFFFu; }),
      FieldOf("rtcp_report_block_t", "highest_seq", &rtcp_report_block_t::highest_seq),
      FieldOf("rtcp_report_block_t", "jitter", &rtcp_report_block_t::jitter),
      FieldOf("rtcp_report_block_t", "lsr", &rtcp_report_block_t::lsr),
      FieldOf("rtcp_report_block_t", "dlsr", &rtcp_report_block_t::dlsr),
      FieldOf("rtcp_sdes_chunk_t", "ssrc", &rtcp_sdes_chunk_t::ssrc),
      FieldOf("rtcp_sdes_chunk_t", "type", &rtcp_sdes_chunk_t::type),
      FieldOf("rtcp_sdes_chunk_t", "length", &rtcp_sdes_chunk_t::length),
      FieldOf("rtcp_sdes_chunk_t", "text", &rtcp_sdes_chunk_t::text),
      FieldOf("TevRTPSessionOptions", "size", &TevRTPSessionOptions::size),
      FieldOf("TevRTPSessionOptions", "sourceId", &TevRTPSessionOptions::sourceId),
      FieldOf("TevRTPSessionOptions", "mediaPayloadType", &TevRTPSessionOptions::mediaPayloadType),
      FieldOf("TevRTPSessionOptions", "xorFecPayloadType", &TevRTPSessionOptions::xorFecPayloadType),
      FieldOf("TevRTPSessionOptions", "rsFecPayloadType", &TevRTPSessionOptions::rsFecPayloadType),
      FieldOf("TevRTPSessionOptions", "filterSource", &TevRTPSessionOptions::filterSource),
      FieldOf("TevRTPSessionOptions", "acceptedSource", &TevRTPSessionOptions::acceptedSource),
      FieldOf("TevRTPSessionOptions", "acceptedFecSource", &TevRTPSessionOptions::acceptedFecSource),
      FieldOf("TevRTPSessionOptions", "frameLifetimeMs", &TevRTPSessionOptions::frameLifetimeMs),
      FieldOf("TevRTPSessionOptions", "decodingOrder", &TevRTPSessionOptions::decodingOrder),
      FieldOf("TevRTPSessionOptions", "codec", &TevRTPSessionOptions::codec),
      FieldOf("TevRTPSessionOptions", "repairHorizonMs", &TevRTPSessionOptions::repairHorizonMs),
      FieldOf("TevRTPSessionStatistics", "size", &TevRTPSessionStatistics::size),
      FieldOf("TevRTPSessionStatistics", "createdMediaPackets", &TevRTPSessionStatistics::createdMediaPackets),
      FieldOf("TevRTPSessionStatistics", "createdFecPackets", &TevRTPSessionStatistics::createdFecPackets),
      FieldOf("TevRTPSessionStatistics", "receivedDatagrams", &TevRTPSessionStatistics::receivedDatagrams),
      FieldOf("TevRTPSessionStatistics", "receivedBytes", &TevRTPSessionStatistics::receivedBytes),
      FieldOf("TevRTPSessionStatistics", "receivedMediaPackets", &TevRTPSessionStatistics::receivedMediaPackets),
      FieldOf("TevRTPSessionStatistics", "receivedFecPackets", &TevRTPSessionStatistics::receivedFecPackets),
      FieldOf("TevRTPSessionStatistics", "storedMediaPackets", &TevRTPSessionStatistics::storedMediaPackets),
      FieldOf("TevRTPSessionStatistics", "duplicateMediaPackets", &TevRTPSessionStatistics::duplicateMediaPackets),
      FieldOf("TevRTPSessionStatistics", "storedFecPackets", &TevRTPSessionStatistics::storedFecPackets),
      FieldOf("TevRTPSessionStatistics", "duplicateFecPackets", &TevRTPSessionStatistics::duplicateFecPackets),
      FieldOf("TevRTPSessionStatistics", "malformedDatagrams", &TevRTPSessionStatistics::malformedDatagrams),
      FieldOf("TevRTPSessionStatistics", "unknownPayloadType", &TevRTPSessionStatistics::unknownPayloadType),
      FieldOf("TevRTPSessionStatistics", "filteredVersion", &TevRTPSessionStatistics::filteredVersion),
      FieldOf("TevRTPSessionStatistics", "filteredSource", &TevRTPSessionStatistics::filteredSource),
      FieldOf("TevRTPSessionStatistics", "recoveredMediaPackets", &TevRTPSessionStatistics::recoveredMediaPackets),
      FieldOf("TevRTPSessionStatistics", "deliveredUnits", &TevRTPSessionStatistics::deliveredUnits),
      FieldOf("TevRTPSessionStatistics", "deliveredPartialUnits", &TevRTPSessionStatistics::deliveredPartialUnits),
      FieldOf("TevRTPSessionStatistics", "deliveredBytes", &TevRTPSessionStatistics::deliveredBytes),
      FieldOf("TevRTPSessionStatistics", "expiredFrames", &TevRTPSessionStatistics::expiredFrames),
      FieldOf("TevRTPSessionStatistics", "heldBytesCapFrames", &TevRTPSessionStatistics::heldBytesCapFrames),
      FieldOf("TevRTPSessionStatistics", "keptFecCapPackets", &TevRTPSessionStatistics::keptFecCapPackets),
      FieldOf("TevRTPSessionStatistics", "fecOutOfReachPackets", &TevRTPSessionStatistics::fecOutOfReachPackets),
      FieldOf("TevRTPSessionStatistics", "recoveredBytesCapPackets", &TevRTPSessionStatistics::recoveredBytesCapPackets),
      FieldOf("TevRTPSessionStatistics", "unitBoundCuts", &TevRTPSessionStatistics::unitBoundCuts),
      FieldOf("TevRTPSessionStatistics", "framesCompleted", &TevRTPSessionStatistics::framesCompleted),
      FieldOf("tev_repair_sender_config_t", "size", &tev_repair_sender_config_t::size),
      FieldOf("tev_repair_sender_config_t", "media_ssrc", &tev_repair_sender_config_t::media_ssrc),
      FieldOf("tev_repair_sender_config_t", "rtx_ssrc", &tev_repair_sender_config_t::rtx_ssrc),
      FieldOf("tev_repair_sender_config_t", "media_payload_type", &tev_repair_sender_config_t::media_payload_type),
      FieldOf("tev_repair_sender_config_t", "rtx_payload_type", &tev_repair_sender_config_t::rtx_payload_type),
      FieldOf("tev_repair_sender_config_t", "rtcp_form", &tev_repair_sender_config_t::rtcp_form),
      FieldOf("tev_repair_sender_config_t", "nack", &tev_repair_sender_config_t::nack),
      FieldOf("tev_repair_sender_config_t", "adaptive_fec", &tev_repair_sender_config_t::adaptive_fec),
      FieldOf("tev_repair_sender_config_t", "reserved", &tev_repair_sender_config_t::reserved),
      FieldOf("tev_repair_sender_config_t", "history_ms", &tev_repair_sender_config_t::history_ms),
      FieldOf("tev_repair_sender_config_t", "resend_share_percent", &tev_repair_sender_config_t::resend_share_percent),
      FieldOf("tev_repair_sender_config_t", "latency_ms", &tev_repair_sender_config_t::latency_ms),
      FieldOf("tev_repair_sender_config_t", "delay_ms", &tev_repair_sender_config_t::delay_ms),
      FieldOf("tev_repair_sender_config_t", "frame_interval_us", &tev_repair_sender_config_t::frame_interval_us),
      FieldOf("tev_repair_sender_config_t", "max_span_frames", &tev_repair_sender_config_t::max_span_frames),
      FieldOf("tev_repair_sender_config_t", "packets_per_frame_milli", &tev_repair_sender_config_t::packets_per_frame_milli),
      FieldOf("tev_repair_sender_config_t", "target_ppm", &tev_repair_sender_config_t::target_ppm),
      FieldOf("tev_repair_sender_config_t", "max_overhead_permille", &tev_repair_sender_config_t::max_overhead_permille),
      FieldOf("tev_repair_sender_config_t", "cname_length", &tev_repair_sender_config_t::cname_length),
      FieldOf("tev_repair_sender_config_t", "cname", &tev_repair_sender_config_t::cname),
      FieldOf("tev_fec_plan_t", "size", &tev_fec_plan_t::size),
      FieldOf("tev_fec_plan_t", "k", &tev_fec_plan_t::k),
      FieldOf("tev_fec_plan_t", "m", &tev_fec_plan_t::m),
      FieldOf("tev_fec_plan_t", "span_frames", &tev_fec_plan_t::span_frames),
      FieldOf("tev_fec_plan_t", "chosen_at_us", &tev_fec_plan_t::chosen_at_us),
      FieldOf("tev_fec_plan_t", "loss_ppm", &tev_fec_plan_t::loss_ppm),
      FieldOf("tev_fec_plan_t", "burst_milli", &tev_fec_plan_t::burst_milli),
      FieldOf("tev_repair_sender_counters_t", "size", &tev_repair_sender_counters_t::size),
      FieldOf("tev_repair_sender_counters_t", "round_trip_us", &tev_repair_sender_counters_t::round_trip_us),
      FieldOf("tev_repair_sender_counters_t", "media_packets", &tev_repair_sender_counters_t::media_packets),
      FieldOf("tev_repair_sender_counters_t", "media_bytes", &tev_repair_sender_counters_t::media_bytes),
      FieldOf("tev_repair_sender_counters_t", "fec_packets", &tev_repair_sender_counters_t::fec_packets),
      FieldOf("tev_repair_sender_counters_t", "fec_bytes", &tev_repair_sender_counters_t::fec_bytes),
      FieldOf("tev_repair_sender_counters_t", "reports_received", &tev_repair_sender_counters_t::reports_received),
      FieldOf("tev_repair_sender_counters_t", "nacks_received", &tev_repair_sender_counters_t::nacks_received),
      FieldOf("tev_repair_sender_counters_t", "requested", &tev_repair_sender_counters_t::requested),
      FieldOf("tev_repair_sender_counters_t", "resent", &tev_repair_sender_counters_t::resent),
      FieldOf("tev_repair_sender_counters_t", "resent_bytes", &tev_repair_sender_counters_t::resent_bytes),
      FieldOf("tev_repair_sender_counters_t", "refused_unknown", &tev_repair_sender_counters_t::refused_unknown),
      FieldOf("tev_repair_sender_counters_t", "refused_repeat", &tev_repair_sender_counters_t::refused_repeat),
      FieldOf("tev_repair_sender_counters_t", "refused_budget", &tev_repair_sender_counters_t::refused_budget),
      FieldOf("tev_repair_sender_counters_t", "refused_queue", &tev_repair_sender_counters_t::refused_queue),
      FieldOf("tev_repair_sender_counters_t", "fec_choices", &tev_repair_sender_counters_t::fec_choices),
      FieldOf("tev_repair_sender_counters_t", "malformed_rtcp", &tev_repair_sender_counters_t::malformed_rtcp),
      FieldOf("tev_repair_receiver_config_t", "size", &tev_repair_receiver_config_t::size),
      FieldOf("tev_repair_receiver_config_t", "own_ssrc", &tev_repair_receiver_config_t::own_ssrc),
      FieldOf("tev_repair_receiver_config_t", "media_payload_type", &tev_repair_receiver_config_t::media_payload_type),
      FieldOf("tev_repair_receiver_config_t", "rtx_payload_type", &tev_repair_receiver_config_t::rtx_payload_type),
      FieldOf("tev_repair_receiver_config_t", "rtcp_form", &tev_repair_receiver_config_t::rtcp_form),
      FieldOf("tev_repair_receiver_config_t", "nack", &tev_repair_receiver_config_t::nack),
      FieldOf("tev_repair_receiver_config_t", "clock_rate", &tev_repair_receiver_config_t::clock_rate),
      FieldOf("tev_repair_receiver_config_t", "frame_wait_ms", &tev_repair_receiver_config_t::frame_wait_ms),
      FieldOf("tev_repair_receiver_config_t", "rtt_ms", &tev_repair_receiver_config_t::rtt_ms),
      FieldOf("tev_repair_receiver_config_t", "margin_ms", &tev_repair_receiver_config_t::margin_ms),
      FieldOf("tev_repair_receiver_config_t", "poll_interval_ms", &tev_repair_receiver_config_t::poll_interval_ms),
      FieldOf("tev_repair_receiver_config_t", "max_requests", &tev_repair_receiver_config_t::max_requests),
      FieldOf("tev_repair_receiver_config_t", "report_interval_ms", &tev_repair_receiver_config_t::report_interval_ms),
      FieldOf("tev_repair_receiver_config_t", "cname_length", &tev_repair_receiver_config_t::cname_length),
      FieldOf("tev_repair_receiver_config_t", "cname", &tev_repair_receiver_config_t::cname),
      FieldOf("tev_repair_receiver_counters_t", "size", &tev_repair_receiver_counters_t::size),
      FieldOf("tev_repair_receiver_counters_t", "media_ssrc", &tev_repair_receiver_counters_t::media_ssrc),
      FieldOf("tev_repair_receiver_counters_t", "media_received", &tev_repair_receiver_counters_t::media_received),
      FieldOf("tev_repair_receiver_counters_t", "fec_received", &tev_repair_receiver_counters_t::fec_received),
      FieldOf("tev_repair_receiver_counters_t", "rtx_received", &tev_repair_receiver_counters_t::rtx_received),
      FieldOf("tev_repair_receiver_counters_t", "recovered", &tev_repair_receiver_counters_t::recovered),
      FieldOf("tev_repair_receiver_counters_t", "too_late", &tev_repair_receiver_counters_t::too_late),
      FieldOf("tev_repair_receiver_counters_t", "requested", &tev_repair_receiver_counters_t::requested),
      FieldOf("tev_repair_receiver_counters_t", "nacks_sent", &tev_repair_receiver_counters_t::nacks_sent),
      FieldOf("tev_repair_receiver_counters_t", "abandoned", &tev_repair_receiver_counters_t::abandoned),
      FieldOf("tev_repair_receiver_counters_t", "reports_sent", &tev_repair_receiver_counters_t::reports_sent),
      FieldOf("tev_repair_receiver_counters_t", "expected", &tev_repair_receiver_counters_t::expected),
      FieldOf("tev_repair_receiver_counters_t", "lost", &tev_repair_receiver_counters_t::lost),
      FieldOf("tev_repair_receiver_counters_t", "jitter", &tev_repair_receiver_counters_t::jitter),
      FieldOf("tev_repair_receiver_counters_t", "extended_highest", &tev_repair_receiver_counters_t::extended_highest),
  };
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const Record kMsvcRecords[] = {TEVRTP_MSVC_RECORDS};
const Field kMsvcFields[] = {TEVRTP_MSVC_FIELDS};

TEST(MsvcLayout, EveryRecordHasTheMicrosoftSizeAlignmentAndTablePointer) {
  const std::vector<Record> ours = OurRecords();
  for (const Record& theirs : kMsvcRecords) {
    SCOPED_TRACE(theirs.name + " for " TEVRTP_MSVC_LAYOUT_TARGET);
    const Record* mine = nullptr;
    for (const Record& r : ours) mine = r.name == theirs.name ? &r : mine;
    ASSERT_NE(mine, nullptr) << "a record of the headers that this test does not lay out";
    EXPECT_EQ(mine->size, theirs.size);
    EXPECT_EQ(mine->align, theirs.align);
    EXPECT_EQ(mine->vfptr, theirs.vfptr);
  }
  EXPECT_EQ(ours.size(), std::size(kMsvcRecords)) << "a record laid out here that the headers no longer define";
}

TEST(MsvcLayout, EveryFieldHasTheMicrosoftOffset) {
  const std::vector<Field> ours = OurFields();
  for (const Field& theirs : kMsvcFields) {
    SCOPED_TRACE(theirs.record + "::" + theirs.name + " for " TEVRTP_MSVC_LAYOUT_TARGET);
    const Field* mine = nullptr;
    for (const Field& f : ours) mine = f.record == theirs.record && f.name == theirs.name ? &f : mine;
    ASSERT_NE(mine, nullptr) << "a field of the headers that this test does not look at";
    EXPECT_EQ(mine->firstBit, theirs.firstBit);
    EXPECT_EQ(mine->lastBit, theirs.lastBit);
  }
  EXPECT_EQ(ours.size(), std::size(kMsvcFields)) << "a field looked at here that the headers no longer declare";
}

// The vtable pointer comes first: the first field of the packet follows it.
TEST(MsvcLayout, PacketFieldsFollowTheTablePointer) {
  EXPECT_EQ(PacketFields::All().front().firstBit, static_cast<int>(8 * sizeof(void*)));
}

}  // namespace
