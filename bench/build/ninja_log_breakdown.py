#!/usr/bin/env python3
"""Where a build's time went, from ninja's own log (build/.ninja_log).

Each line of the log is one step with its start and end in milliseconds; a step run again replaces
the older entry. The figures are wall time per step, so they include the wait for a core when other
jobs ran at the same time; the shares between steps hold all the same.

    bench/build/ninja_log_breakdown.py build/.ninja_log [--top 20]
"""
import argparse
import collections
import re


def read_steps(path):
    steps = {}
    with open(path, encoding="utf-8") as log:
        for line in log:
            if line.startswith("#"):
                continue
            start, end, _mtime, output, _hash = line.rstrip("\n").split("\t")
            steps[output] = (int(end) - int(start)) / 1000.0
    return steps


def kind_of(output):
    if output.endswith(".o"):
        if "_autogen/mocs_compilation" in output:
            return "compile moc"
        if "/.rcc/" in output or "qrc_" in output:
            return "compile resources"
        return "compile"
    if re.search(r"(^|/)(test_|bench_|probe_|lumivane)[^/.]*$", output):
        return "link executable"
    if output.endswith(".a"):
        return "archive"
    if "autogen" in output:
        return "moc/uic/rcc"
    return "other"


def target_of(output):
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if match:
        return match.group(1)
    return output.rsplit("/", 1)[-1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--top", type=int, default=20)
    args = parser.parse_args()
    steps = read_steps(args.log)
    total = sum(steps.values())
    print(f"{len(steps)} steps, {total:.0f} s summed\n")

    for title, key in (("By kind", kind_of), ("By target", target_of)):
        sums = collections.Counter()
        counts = collections.Counter()
        for output, seconds in steps.items():
            sums[key(output)] += seconds
            counts[key(output)] += 1
        print(f"{title}:")
        for name, seconds in sums.most_common(args.top):
            print(f"  {seconds:8.1f} s {100 * seconds / total:5.1f} % {counts[name]:4d} steps  {name}")
        print()

    print(f"Slowest {args.top} steps:")
    for output, seconds in sorted(steps.items(), key=lambda s: -s[1])[: args.top]:
        print(f"  {seconds:8.1f} s  {output}")


if __name__ == "__main__":
    main()
