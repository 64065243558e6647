#!/usr/bin/env python3
"""Prints the session benchmark's per-packet figures as a Markdown table.

    tevrtp_session_bench --benchmark_out=session.json --benchmark_out_format=json
    python3 bench/session_bench_table.py session.json [before.json]

With repetitions the medians are shown. Given a second file (an earlier
run), each row shows that run's figures beside this one's.
"""
import json
import sys

FIELDS = ("ns_per_pkt", "memcpy_ns_per_pkt", "x_memcpy", "allocs_per_pkt")


def load(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
    rows = {}
    for r in runs:
        if "ns_per_pkt" not in r or r.get("run_type") == "aggregate":
            continue
        name = r["run_name"] if "run_name" in r else r["name"]
        rows.setdefault(name, medians.get(name, r))
    return rows


def order(name):
    """Send first, then the mix, then FU-A by order and fragment count."""
    group = 0 if "Send" in name else 1 if "ReceiveMix" in name else 2
    parts = label(name).split("/")
    return (group,) + tuple((0, int(p), "") if p.isdigit() else (1, 0, p) for p in parts)


def label(name):
    return name.replace("BM_Session", "").replace("/manual_time", "")


def main(args):
    now = load(args[0])
    before = load(args[1]) if len(args) > 1 else None
    if before is None:
        print("| benchmark | ns/packet | memcpy ns/packet | x memcpy | allocations/packet |")
        print("|---|---:|---:|---:|---:|")
        for name, r in sorted(now.items(), key=lambda item: order(item[0])):
            print(f"| {label(name)} | {r['ns_per_pkt']:.0f} | {r['memcpy_ns_per_pkt']:.0f} | "
                  f"{r['x_memcpy']:.1f} | {r['allocs_per_pkt']:.2f} |")
        return
    print("| benchmark | ns/packet before | after | x memcpy before | after | allocations/packet before | after |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, r in sorted(now.items(), key=lambda item: order(item[0])):
        b = before.get(name)
        if b is None:
            continue
        print(f"| {label(name)} | {b['ns_per_pkt']:.0f} | {r['ns_per_pkt']:.0f} | {b['x_memcpy']:.1f} | "
              f"{r['x_memcpy']:.1f} | {b['allocs_per_pkt']:.2f} | {r['allocs_per_pkt']:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1:] if len(sys.argv) > 1 else ["session.json"])
