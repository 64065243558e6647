#!/usr/bin/env python3
"""Prints the comparison with rtph264depay (H.265 rows: rtph265depay) as a Markdown table.

    tevrtp_depay_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \\
        --benchmark_out=depay.json --benchmark_out_format=json
    python3 bench/depay_table.py depay.json

One row per workload and arrival rate: the session's and the depayloader's
ns per packet, their ratio (x_gst, below 1 when the session is faster) and
the session's heap allocations per packet; medians when repeated.
"""
import json
import sys

WORKLOADS = (("mix", "access-unit mix"), ("fua10", "FU-A of 10"), ("fua2000", "FU-A of 2000"),
             ("single", "single NAL packets"), ("h265_fu10", "H.265: FU of 10"),
             ("h265_single", "H.265: single NAL packets"))
RATES = (("30", "30 access units/s"), ("120", "120 access units/s"), ("0", "link rate (1 Gbit/s)"))


def load(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    rows = {}
    for r in runs:
        if "x_gst" not in r:
            continue
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
            continue
        name = r.get("run_name", r["name"]).replace("BM_ReceiveBesideGst/", "").replace("/manual_time", "")
        if r.get("aggregate_name") == "median" or name not in rows:
            rows[name] = r
    return rows


def main(args):
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    rows = load(args[0])
    print("| workload | arrivals | tevrtp ns/packet | depayloader ns/packet | ratio | allocations/packet |")
    print("|---|---|---:|---:|---:|---:|")
    for key, workload in WORKLOADS:
        for rate, arrivals in RATES:
            r = rows.get(key + "/" + rate)
            if r is None:
                continue
            print("| %s | %s | %.0f | %.0f | %.2f | %.2f |" % (workload, arrivals, r["ns_per_pkt"],
                                                           r["gst_ns_per_pkt"], r["x_gst"],
                                                           r["allocs_per_pkt"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
