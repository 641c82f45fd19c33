#!/usr/bin/python3
"""CPU time of compiling units at different debug-information levels, side by side.

    bench/build/debug_info_cpu.py build --targets test_ bench_ [--every 3] [--levels -g -g1 -g0]

Takes the units of the targets whose names start with one of the --targets prefixes from the
build folder's compile_commands.json (every N-th unit with --every), and compiles each with the
compiler directly (no cache), once per level with the level in place of the command's own -g,
the levels alternating unit by unit so that a change of load on the machine falls on all of them
alike. Prints the summed CPU time (user + sys) and object size per level and the ratio to the
first level. The objects go to a temporary folder; the build folder is not touched.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

TARGET = re.compile(r"CMakeFiles/([^/]+)\.dir/")


def compile_cpu(arguments, directory):
    """CPU seconds of one compile; raises when it fails."""
    process = subprocess.Popen(arguments, cwd=directory, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"compile failed: {' '.join(arguments)}\n{process.stderr.read().decode()}")
    return usage.ru_utime + usage.ru_stime


def with_level(arguments, level, output):
    """The command with `level` for its -g option and `output` for its object."""
    result = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument == "-o":
            result += ["-o", output]
            skip = True
        elif argument in ("-MT", "-MF", "-MQ"):  # no dependency file in the build folder
            skip = True
        elif argument in ("-MD", "-MMD") or re.fullmatch(r"-g[0-3]?", argument):
            continue
        else:
            result.append(argument)
    return result[:1] + [level] + result[1:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--targets", nargs="+", default=["test_", "bench_"])
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--levels", nargs="+", default=["-g", "-g1", "-g0"])
    args = parser.parse_args()

    with open(os.path.join(args.build, "compile_commands.json")) as listing:
        entries = json.load(listing)
    units = []
    for entry in entries:
        found = TARGET.search(entry["command"])
        # Generated sources (moc) exist only for targets built in this folder.
        if found and found.group(1).startswith(tuple(args.targets)) and os.path.exists(
                os.path.join(entry["directory"], entry["file"])):
            units.append(entry)
    units = units[:: args.every]
    if not units:
        sys.exit("no units of those targets")

    cpu = {level: 0.0 for level in args.levels}
    size = {level: 0 for level in args.levels}
    folder = tempfile.mkdtemp(prefix="debug-info-cpu-")
    print(f"{len(units)} units, load average {os.getloadavg()[0]:.2f}", flush=True)
    for index, entry in enumerate(units):
        arguments = shlex.split(entry["command"])
        levels = args.levels[index % len(args.levels):] + args.levels[: index % len(args.levels)]
        for level in levels:
            output = os.path.join(folder, "unit.o")
            cpu[level] += compile_cpu(with_level(arguments, level, output), entry["directory"])
            size[level] += os.path.getsize(output)
    first = args.levels[0]
    print(f"load average {os.getloadavg()[0]:.2f}")
    print(f"{'level':6} {'CPU s':>8} {'object MiB':>11} {'CPU ratio':>10}")
    for level in args.levels:
        print(f"{level:6} {cpu[level]:8.1f} {size[level] / 2**20:11.1f} "
              f"{cpu[level] / cpu[first]:10.3f}")


if __name__ == "__main__":
    main()
