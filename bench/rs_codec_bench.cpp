// Reed-Solomon encode and decode throughput, in bytes of source data per
// second, for every kernel variant this CPU runs: the comparison behind the
// library's fixed order of preference. ISA-L runs beside it when the build
// found it.
//   build/bench/tevrtp_codec_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gf_kernels.h"
#include "rs_fec.h"
#include "rs_workloads.h"

#if defined(TEVRTP_BENCH_WITH_ISAL)
#include "isal_codec_bench.h"
#endif

namespace {

using tevrtp::fec::GfKernel;
using tevrtp_bench::Blocks;
using tevrtp_bench::Workload;

struct Variant {
  const char* name;
  bool automatic;
  GfKernel kernel;
};

// Forces the variant for the run of one benchmark; "auto" is the one the
// library picks from the CPU's features.
bool UseVariant(const Variant& v, GfKernel automatic) {
  return tevrtp::fec::ForceGfKernel(v.automatic ? automatic : v.kernel);
}

void SetThroughput(benchmark::State& state, const Workload& w) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w.k * w.size);
}

void BM_TevrtpEncode(benchmark::State& state, Workload w, Variant v, GfKernel automatic) {
  if (!UseVariant(v, automatic)) return state.SkipWithError("kernel not supported");
  rs_param_* model = CRsFec::CreateRsModel(w.k, w.k + w.m);
  Blocks b(w);
  for (auto _ : state) {
    CRsFec::Encode(model, b.sources.data(), w.size, b.parity.data());
    benchmark::DoNotOptimize(b.parity[0][0]);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, w);
  CRsFec::DeleteRsModel(model);
}

// All m losses on source blocks; building and inverting the recovery
// matrix is part of every iteration.
void BM_TevrtpDecode(benchmark::State& state, Workload w, Variant v, GfKernel automatic) {
  if (!UseVariant(v, automatic)) return state.SkipWithError("kernel not supported");
  rs_param_* model = CRsFec::CreateRsModel(w.k, w.k + w.m);
  Blocks b(w);
  CRsFec::Encode(model, b.sources.data(), w.size, b.parity.data());
  std::vector<int> index = tevrtp_bench::ReceivedPositions(w);
  std::vector<unsigned char*> received;
  for (int p : index) received.push_back(p < w.k ? b.sources[p] : b.parity[p - w.k]);
  std::vector<int> which;
  for (int s = 0; s < w.m; ++s) which.push_back(s);
  for (auto _ : state) {
    const long rc = CRsFec::Decode(model, received.data(), w.size, index.data(), b.rebuilt.data(),
                                   which.data(), w.m);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, w);
  if (b.storage[0] != std::vector<uint8_t>(b.rebuilt[0], b.rebuilt[0] + w.size))
    state.SkipWithError("decode did not rebuild the source");
  CRsFec::DeleteRsModel(model);
}

// The first second or so of a process runs measurably slower on this kind
// of machine (clock and scheduler settling), which would count against
// whichever benchmark comes first: spend it coding before measuring.
void WarmUp() {
  const Workload w{10, 4, 1200};
  rs_param_* model = CRsFec::CreateRsModel(w.k, w.k + w.m);
  Blocks b(w);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    for (int i = 0; i < 100; ++i) CRsFec::Encode(model, b.sources.data(), w.size, b.parity.data());
    benchmark::ClobberMemory();
  }
  CRsFec::DeleteRsModel(model);
}

}  // namespace

int main(int argc, char** argv) {
  CRsFec::InitRsCoding();
  const GfKernel automatic = tevrtp::fec::ActiveGfKernels().id;
  std::printf("tevrtp kernel picked for this CPU: %s\n", tevrtp::fec::ActiveGfKernels().name);
  const Variant variants[] = {{"auto", true, GfKernel::kReference},
                              {"reference", false, GfKernel::kReference},
                              {"ssse3", false, GfKernel::kSsse3},
                              {"avx2", false, GfKernel::kAvx2},
                              {"avx512bw", false, GfKernel::kAvx512},
                              {"gfni", false, GfKernel::kGfni}};
  // Per workload: our encoders, ISA-L's, our decoders, ISA-L's, so that
  // the figures to compare sit next to each other.
  for (const Workload& w : tevrtp_bench::Workloads()) {
    for (bool encode : {true, false}) {
      for (const Variant& v : variants) {
        if (!v.automatic && !tevrtp::fec::GfKernelSupported(v.kernel)) continue;
        const std::string name = std::string(encode ? "encode" : "decode") + "/tevrtp/" +
                                 tevrtp_bench::WorkloadName(w) + "/" + v.name;
        benchmark::RegisterBenchmark(name.c_str(), encode ? BM_TevrtpEncode : BM_TevrtpDecode, w,
                                     v, automatic);
      }
#if defined(TEVRTP_BENCH_WITH_ISAL)
      tevrtp_bench::RegisterIsalBenchmarks(w, encode);
#endif
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  WarmUp();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
