// A host program built against the installed headers and library only: the
// flow the README shows. One 3000-byte NAL unit goes out as three FU-A
// packets with one XOR parity packet; the middle packet is lost on the way,
// and the receiver must still hand over the whole unit behind a start code.
#include <tevrtp/byte_order.h>
#include <tevrtp/rtp_fec_packet.h>
#include <tevrtp/tev_random.h>
#include <tevrtp/tev_rtp_session.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class Sink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* p) override {
    if (p->get_packet_type() == packet_type_complete) {
      const unsigned char* b = p->get_payload_ptr();
      units.emplace_back(b, b + p->get_payload_size());
    }
    return 0;
  }
  std::vector<std::vector<unsigned char>> units;
};

int Fail(const char* what) {
  std::printf("consumer: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  unsigned char bytes[3] = {1, 2, 3};
  tev_swap(bytes, 3);
  if (bytes[0] != 3 || bytes[2] != 1) return Fail("tev_swap did not reverse the bytes");
  if (random32() == 0) return Fail("random32 returned 0");

  std::vector<unsigned char> nal(3000);
  nal[0] = 0x65;  // an IDR slice
  for (size_t i = 1; i < nal.size(); ++i) nal[i] = static_cast<unsigned char>(i * 7);

  Sink sink;
  ITevRTPSession* tx = nullptr;
  ITevRTPSession* rx = nullptr;
  CreateTevRTPSession(&tx, nullptr, 0x1234, 2);
  CreateTevRTPSession(&rx, &sink, 0x5678, 2);
  if (tx == nullptr || rx == nullptr) return Fail("no session");

  CTevRtpPacket media[3];
  CRTPFECPacket fec(1248 + 24);
  if (tx->CreateFuaPackets(90000, static_cast<int>(nal.size()), nal.data(), 3, media) != 0)
    return Fail("CreateFuaPackets failed");
  if (tx->CreateXorFecPackets(media, 3, 0x7, &fec) != 0) return Fail("CreateXorFecPackets failed");

  unsigned int now_ms = 1000;
  rx->InputReceivedData(media[0].get_buffer(), media[0].get_packet_size(), now_ms++);
  rx->InputReceivedData(media[2].get_buffer(), media[2].get_packet_size(), now_ms++);  // media[1] lost
  rx->InputReceivedData(fec.get_buffer(), fec.get_packet_size(), now_ms++);

  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);

  std::vector<unsigned char> expected = {0, 0, 0, 1};
  expected.insert(expected.end(), nal.begin(), nal.end());
  if (sink.units.size() != 1 || sink.units[0] != expected) return Fail("the rebuilt unit did not arrive whole");
  std::puts("consumer ok");
  return 0;
}
