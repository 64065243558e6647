#include "tev_rtp_packet.h"

#include "packet_bytes.h"

bool CTevRtpPacket::get_extension(unsigned short, unsigned char*, int*) const { return false; }
void CTevRtpPacket::set_extension(unsigned short, unsigned char*, int) {}
bool CTevRtpPacket::get_onebyte_extension_element(unsigned char*, unsigned char, unsigned char*&, int&) {
  return false;
}
bool CTevRtpPacket::get_onebyte_extension_element(unsigned char, unsigned char*&, int&) const { return false; }
bool CTevRtpPacket::add_onebyte_extension_element(unsigned char, unsigned char*, int) { return false; }
bool CTevRtpPacket::add_onebyte_extension_elements(unsigned char* const, unsigned char** const, int* const, int) {
  return false;
}
