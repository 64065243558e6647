// Reading source descriptions and goodbyes.
#include "rtcp_stack.h"

using tevrtp::ByteReader;
namespace rtcp = tevrtp::rtcp;

// RFC 3550 section 6.5: chunks from offset 4, each an SSRC and items up to a
// null octet, padded to a word (where a chunk ends is the form's business):
//  | SSRC/CSRC | type | length | text ... | 0 | pad | SSRC/CSRC | ...
// Parse, then commit: every chunk to be read is checked before any record
// is written, so a chunk that announces more text than remains before len
// leaves the caller's records and *count as they were.
int CTevRTCPStack::GetSDESChunks(const unsigned char* buf, int len, rtcp_sdes_chunk_t* chunks, int* count) {
  if (!IsPacketOfType(buf, len, rtcp::kTypeSDES)) return -1;
  if (chunks == nullptr || count == nullptr || *count < 0) return -1;
  const ByteReader r = Body(buf, len);
  const int limit = Form().ListLimit(ReadCount(r), *count);

  int found = 0;
  std::size_t offset = rtcp::kHeaderBytes;
  while (found < limit && offset < r.size()) {
    if (!ReadSDESChunk(r, offset, nullptr, &offset)) return -1;
    ++found;
  }

  offset = rtcp::kHeaderBytes;
  for (int i = 0; i < found; ++i) ReadSDESChunk(r, offset, &chunks[i], &offset);
  *count = found;
  return 0;
}

// RFC 3550 section 6.6:
//  | header (SC) | SSRC/CSRC | ... | [length | reason for leaving]
// Whole SSRCs are read while they fit within the body and the form's limit
// lasts (the capacity, and the source count in the RFC 3550 form, where a
// reason may follow).
int CTevRTCPStack::GetBYESSRCs(const unsigned char* buf, int len, uint32_t* ssrcs, int* count) {
  if (!IsPacketOfType(buf, len, rtcp::kTypeBYE)) return -1;
  if (ssrcs == nullptr || count == nullptr || *count < 0) return -1;
  const ByteReader r = Body(buf, len);
  const int limit = Form().ListLimit(ReadCount(r), *count);
  tevrtp::ReadCursor sources(r.From(rtcp::kHeaderBytes));
  int read = 0;
  while (read < limit && sources.U32(&ssrcs[read])) ++read;
  *count = read;
  return 0;
}
