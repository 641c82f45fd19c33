#!/usr/bin/env python3
"""Runs two builds of one benchmark program alternately, under the same conditions, and prints
the median of every figure for each with their ratio (second / first).

    bench/support/side_by_side.py OLD_BINARY NEW_BINARY [--runs N] [-- benchmark options]

Example: copy build/bench/control/bench_control aside before a change, rebuild, then
    QT_QPA_PLATFORM=offscreen bench/support/side_by_side.py /tmp/bench_control.old \\
        build/bench/control/bench_control --runs 3
The machine's load average is printed with the figures: compare only runs made while it was low.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def run_once(binary, extra):
    out = subprocess.run([binary, "--benchmark_format=json", *extra], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    figures = {}
    for bench in json.loads(out)["benchmarks"]:
        if bench.get("run_type") == "aggregate" and bench.get("aggregate_name") != "median":
            continue
        name = bench["run_name"]
        for key, value in bench.items():
            if isinstance(value, (int, float)) and key not in (
                    "family_index", "per_family_instance_index", "repetitions",
                    "repetition_index", "threads", "iterations"):
                figures[f"{name} {key}"] = float(value)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("extra", nargs="*")
    args = parser.parse_args()
    results = ([], [])
    for _ in range(args.runs):
        for index, binary in enumerate((args.first, args.second)):
            results[index].append(run_once(binary, args.extra))
    print(f"load average {os.getloadavg()[0]:.2f}, {args.runs} alternating runs each")
    print(f"{'figure':60} {'first':>12} {'second':>12} {'ratio':>8}")
    for key in results[0][0]:
        values = [statistics.median(r[key] for r in runs if key in r) for runs in results]
        ratio = values[1] / values[0] if values[0] else float("nan")
        print(f"{key:60} {values[0]:12.4g} {values[1]:12.4g} {ratio:8.3f}")


if __name__ == "__main__":
    sys.exit(main())
