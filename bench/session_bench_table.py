#!/usr/bin/env python3
"""Prints the session benchmark's per-packet figures as a Markdown table.

    tevrtp_session_bench --benchmark_out=session.json --benchmark_out_format=json
    python3 bench/session_bench_table.py session.json
"""
import json
import sys


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    print("| benchmark | ns/packet | memcpy ns/packet | x memcpy | allocations/packet | MB/s |")
    print("|---|---:|---:|---:|---:|---:|")
    for r in runs:
        if r.get("run_type") == "aggregate" or "ns_per_pkt" not in r:
            continue
        name = r["name"].replace("BM_Session", "").replace("/manual_time", "")
        print(f"| {name} | {r['ns_per_pkt']:.0f} | {r['memcpy_ns_per_pkt']:.0f} | {r['x_memcpy']:.1f} "
              f"| {r['allocs_per_pkt']:.2f} | {r['bytes_per_second'] / 1e6:.0f} |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "session.json")
