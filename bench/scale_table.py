#!/usr/bin/env python3
"""Markdown tables from the scale benchmark's JSON: the median of the
repetitions of each row, sessions beside rtph264depay, then the threads."""
import json
import statistics
import sys
from collections import defaultdict


def main(path):
    with open(path) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    rows = defaultdict(list)
    for b in runs:
        rows[b["run_name"]].append(b)

    def median(name, key):
        return statistics.median(b[key] for b in rows[name] if key in b)

    print("| sessions | RS 10/4 ns/dgram | no FEC ns/dgram | rtph264depay ns/dgram (beside RS / no FEC) | RS / GStreamer "
          "| no FEC / GStreamer | kB per session (RS) | kB per session (no FEC) | GStreamer kB "
          "| allocs/dgram (RS) | sessions one core holds (RS) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for n in (1, 10, 100, 1000):
        rs = f"BM_ScaleBesideGst/rs10_4/{n}/iterations:2/manual_time"
        no = f"BM_ScaleBesideGst/no_fec/{n}/iterations:2/manual_time"
        if rs not in rows or no not in rows:
            continue
        rs_ns = median(rs, "ns_per_dgram")
        no_ns = median(no, "ns_per_dgram")
        gst_ns = median(no, "gst_ns_per_dgram")
        gst_rs_ns = median(rs, "gst_ns_per_dgram")
        # A 2 Mbit/s stream with RS 10/4 brings this many datagrams a second.
        dgrams_per_s = median(rs, "dgram_per_s_per_session") if "dgram_per_s_per_session" in rows[rs][0] else 0
        holds = f"{1e9 / (rs_ns * dgrams_per_s):.0f}" if dgrams_per_s else "-"
        print(f"| {n} | {rs_ns:.0f} | {no_ns:.0f} | {gst_rs_ns:.0f} / {gst_ns:.0f} | {rs_ns / gst_rs_ns:.2f} | {no_ns / gst_ns:.2f} "
              f"| {median(rs, 'kb_per_session'):.0f} | {median(no, 'kb_per_session'):.0f} "
              f"| {median(no, 'gst_kb_per_session'):.0f} | {median(rs, 'allocs_per_dgram'):.4f} | {holds} |")
    print()
    print("| threads | RS 10/4 datagrams/s per thread | vs 1 thread | no FEC datagrams/s per thread | vs 1 thread |")
    print("|---:|---:|---:|---:|---:|")
    base = {}
    for t in (1, 2, 4, 8):
        cells = []
        for kind in ("rs10_4", "no_fec"):
            name = f"BM_ScaleThreads/{kind}/1000/{t}/iterations:2/manual_time"
            if name not in rows:
                cells += ["-", "-"]
                continue
            rate = median(name, "per_thread_dgram_per_s")
            base.setdefault(kind, rate)
            cells += [f"{rate / 1e6:.2f} M", f"{rate / base[kind]:.2f}"]
        print(f"| {t} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1])
