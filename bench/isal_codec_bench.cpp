// Intel ISA-L on the same workloads, through its public erasure-code API
// only: its encode entry points side by side, and a decode built the way
// its documentation describes (invert the received rows, expand the tables
// of the wanted rows, run the encoder over the received blocks).
#include <benchmark/benchmark.h>

#include <isa-l/erasure_code.h>

#include <string>
#include <vector>

#include "isal_codec_bench.h"

#include "rs_workloads.h"

namespace {

using tevrtp_bench::Blocks;
using tevrtp_bench::Workload;

using EncodeFn = void (*)(int, int, int, unsigned char*, unsigned char**, unsigned char**);

struct Entry {
  const char* name;
  EncodeFn fn;
};

// A Cauchy matrix: every square submatrix is invertible, so every loss
// pattern decodes (ISA-L's Vandermonde variant is not MDS for all sizes).
std::vector<unsigned char> EncodingMatrix(const Workload& w) {
  std::vector<unsigned char> a(static_cast<std::size_t>((w.k + w.m) * w.k));
  gf_gen_cauchy1_matrix(a.data(), w.k + w.m, w.k);
  return a;
}

void SetThroughput(benchmark::State& state, const Workload& w) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w.k * w.size);
}

void BM_IsalEncode(benchmark::State& state, Workload w, Entry e) {
  std::vector<unsigned char> a = EncodingMatrix(w);
  std::vector<unsigned char> tables(static_cast<std::size_t>(32 * w.k * w.m));
  ec_init_tables(w.k, w.m, a.data() + w.k * w.k, tables.data());
  Blocks b(w);
  for (auto _ : state) {
    e.fn(w.size, w.k, w.m, tables.data(), b.sources.data(), b.parity.data());
    benchmark::DoNotOptimize(b.parity[0][0]);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, w);
}

void BM_IsalDecode(benchmark::State& state, Workload w) {
  const int k = w.k;
  std::vector<unsigned char> a = EncodingMatrix(w);
  std::vector<unsigned char> tables(static_cast<std::size_t>(32 * k * w.m));
  ec_init_tables(k, w.m, a.data() + k * k, tables.data());
  Blocks b(w);
  ec_encode_data(w.size, k, w.m, tables.data(), b.sources.data(), b.parity.data());
  const std::vector<int> index = tevrtp_bench::ReceivedPositions(w);
  std::vector<unsigned char*> received;
  for (int p : index) received.push_back(p < k ? b.sources[p] : b.parity[p - k]);
  std::vector<unsigned char> rows(static_cast<std::size_t>(k * k));
  std::vector<unsigned char> inverse(static_cast<std::size_t>(k * k));
  std::vector<unsigned char> wanted(static_cast<std::size_t>(w.m * k));
  std::vector<unsigned char> decode_tables(static_cast<std::size_t>(32 * k * w.m));
  for (auto _ : state) {
    for (int i = 0; i < k; ++i)
      for (int c = 0; c < k; ++c) rows[i * k + c] = a[index[i] * k + c];
    if (gf_invert_matrix(rows.data(), inverse.data(), k) != 0)
      return state.SkipWithError("singular");
    for (int s = 0; s < w.m; ++s)
      for (int c = 0; c < k; ++c) wanted[s * k + c] = inverse[s * k + c];
    ec_init_tables(k, w.m, wanted.data(), decode_tables.data());
    ec_encode_data(w.size, k, w.m, decode_tables.data(), received.data(), b.rebuilt.data());
    benchmark::ClobberMemory();
  }
  SetThroughput(state, w);
  if (b.storage[0] != std::vector<uint8_t>(b.rebuilt[0], b.rebuilt[0] + w.size))
    state.SkipWithError("decode did not rebuild the source");
}

}  // namespace

namespace tevrtp_bench {

void RegisterIsalBenchmarks(const Workload& w, bool encode) {
  const std::string name = WorkloadName(w);
  if (!encode) {
    benchmark::RegisterBenchmark(("decode/isal/" + name + "/dispatch").c_str(), BM_IsalDecode, w);
    return;
  }
  // The entry points the library exports beside its dispatcher.
  const Entry entries[] = {
    {"dispatch", ec_encode_data},
#if defined(TEVRTP_ISAL_HAS_SSE)
    {"sse", ec_encode_data_sse},
#endif
#if defined(TEVRTP_ISAL_HAS_AVX)
    {"avx", ec_encode_data_avx},
#endif
#if defined(TEVRTP_ISAL_HAS_AVX2)
    {"avx2", ec_encode_data_avx2},
#endif
#if defined(TEVRTP_ISAL_HAS_BASE)
    {"base", ec_encode_data_base},
#endif
  };
  for (const Entry& e : entries)
    benchmark::RegisterBenchmark(("encode/isal/" + name + "/" + e.name).c_str(), BM_IsalEncode, w,
                                 e);
}

}  // namespace tevrtp_bench
