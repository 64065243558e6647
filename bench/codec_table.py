#!/usr/bin/env python3
"""Summarises a JSON run of tevrtp_codec_bench as a Markdown table.

    build/bench/tevrtp_codec_bench --benchmark_repetitions=5 \
        --benchmark_format=json --benchmark_out=codec.json
    python3 bench/codec_table.py codec.json

Each figure is the best of the repetitions (on a shared machine noise only
ever adds time), as bytes of source data per second.
"""
import json
import re
import sys

NAME = re.compile(r"^(encode|decode)/(tevrtp|isal)/k(\d+)_m(\d+)_(\d+)B/([\w-]+)$")


def best_times(run):
    best = {}
    for b in run["benchmarks"]:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        m = NAME.match(b["run_name"])
        if not m:
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        key = m.groups()
        best[key] = min(best.get(key, t), t)
    return best


def main(path):
    with open(path) as f:
        run = json.load(f)
    best = best_times(run)
    workloads = sorted({(int(k), int(m), int(s)) for (_, _, k, m, s, _) in best},
                       key=lambda w: (w[2], w[0]))
    print("| workload | tevrtp encode | reference path | ISA-L best encode | "
          "tevrtp / ISA-L | tevrtp decode | ISA-L decode | decode time ratio |")
    print("|---|---|---|---|---|---|---|---|")
    for k, m, size in workloads:
        ks, ms, ss = str(k), str(m), str(size)
        source = k * size

        def rate(op, lib, variant):
            t = best.get((op, lib, ks, ms, ss, variant))
            return (source / t / 1e9, t) if t else (None, None)

        enc, _ = rate("encode", "tevrtp", "auto")
        ref, _ = rate("encode", "tevrtp", "reference")
        isal = [(rate("encode", "isal", v)[0], v) for v in ("dispatch", "sse", "avx", "avx2")]
        isal = [x for x in isal if x[0]]
        isal_best, isal_entry = max(isal) if isal else (None, "-")
        dec, dec_t = rate("decode", "tevrtp", "auto")
        _, isal_dec_t = rate("decode", "isal", "dispatch")

        def gb(x):
            return "%.2f GB/s" % x if x else "-"

        print("| k=%d, m=%d, %d B | %s | %s (x%.1f) | %s (%s) | %s | %s (%.2f us) | %s | %s |" % (
            k, m, size, gb(enc), gb(ref), enc / ref if enc and ref else 0,
            gb(isal_best), isal_entry,
            "%.2f" % (enc / isal_best) if enc and isal_best else "-",
            gb(dec), dec_t * 1e6 if dec_t else 0,
            "%.2f us" % (isal_dec_t * 1e6) if isal_dec_t else "-",
            "%.2f" % (dec_t / isal_dec_t) if dec_t and isal_dec_t else "-"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
