#!/usr/bin/python3
"""Start time and peak memory of the program beside the Python yardstick, in one run.

    bench/startup/start_side_by_side.py build/src/lumivane [--before OLD_LUMIVANE] [--runs N]

Starts the program (`--simulate`, LUMIVANE_EXIT_AFTER_FIRST_PAINT=1) and reference_plot_window.py
in turn, N times each after one unmeasured start of each, all under the same conditions
(offscreen unless a display is set, a private HOME and temporary folder), and prints the median
time from process start to the "first paint" line, the median CPU time (user + sys) of the
process until it ends right after that line, the median peak memory (VmHWM), and the ratios
program / Python. The CPU time is the figure to compare on a loaded machine: the wall time
grows with the other jobs, the CPU time much less. With --before, an older build of the program is run in the same turns
and its ratios are printed too. The load average is printed with the figures.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "reference_plot_window.py")
PEAK = re.compile(rb"peak memory: (\d+) kB")
TIMEOUT_S = 60


def start_once(command, env):
    """Seconds to the "first paint" line, CPU seconds and peak MiB; None when it never painted."""
    began = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    painted = None
    out = b""
    for line in process.stdout:
        out += line
        if painted is None and line.startswith(b"first paint"):
            painted = time.perf_counter() - began
    cpu = None
    deadline = time.monotonic() + TIMEOUT_S
    while cpu is None:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            cpu = usage.ru_utime + usage.ru_stime
        elif time.monotonic() > deadline:
            process.kill()
            return None
        else:
            time.sleep(0.01)
    match = PEAK.search(out)
    if painted is None or not match:
        return None
    return painted, cpu, int(match.group(1)) / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", help="the lumivane binary")
    parser.add_argument("--before", help="an older lumivane binary, run in the same turns")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="start-side-by-side-")
    env = dict(os.environ)
    if "QT_QPA_PLATFORM" not in env and "DISPLAY" not in env:
        env["QT_QPA_PLATFORM"] = "offscreen"
    env.update(TMPDIR=folder, HOME=folder, XDG_CONFIG_HOME=folder + "/config",
               XDG_DATA_HOME=folder + "/data", LUMIVANE_EXIT_AFTER_FIRST_PAINT="1")

    commands = {"python": ["/usr/bin/python3", REFERENCE]}
    if args.before:
        commands["before"] = [args.before, "--simulate"]
    commands["program"] = [args.program, "--simulate"]
    figures = {name: [] for name in commands}
    for name, command in commands.items():  # warm the caches, unmeasured
        if start_once(command, env) is None:
            sys.exit(f"{name} did not paint its window: {' '.join(command)}")
    for _ in range(args.runs):
        for name, command in commands.items():
            result = start_once(command, env)
            if result is None:
                sys.exit(f"{name} did not paint its window: {' '.join(command)}")
            figures[name].append(result)

    medians = {name: [statistics.median(r[i] for r in runs) for i in range(3)]
               for name, runs in figures.items()}
    print(f"load average {os.getloadavg()[0]:.2f}, {args.runs} alternating starts each")
    print(f"{'':10} {'start s':>9} {'CPU s':>9} {'peak MiB':>9} {'start/py':>9} {'CPU/py':>9} "
          f"{'peak/py':>9}")
    python = medians["python"]
    for name, (start, cpu, peak) in medians.items():
        print(f"{name:10} {start:9.3f} {cpu:9.3f} {peak:9.1f} {start / python[0]:9.3f} "
              f"{cpu / python[1]:9.3f} {peak / python[2]:9.3f}")
    if args.before:
        before = medians["before"]
        start, cpu, peak = medians["program"]
        print(f"program / before: start {start / before[0]:.3f}, CPU {cpu / before[1]:.3f}, "
              f"peak {peak / before[2]:.3f}")

if __name__ == "__main__":
    sys.exit(main())
