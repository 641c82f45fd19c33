#!/usr/bin/env python3
"""Splits the CPU samples of program starts by the step of the start on their stack.

Record each start with a deep enough stack copy, so that Qt's deep layout and font stacks unwind:

    LUMIVANE_EXIT_AFTER_FIRST_PAINT=1 QT_QPA_PLATFORM=offscreen \
        perf record -F 1000 --call-graph dwarf,65528 -o start1.data build/src/lumivane --simulate
    bench/startup/cpu_breakdown.py build/src/lumivane start1.data start2.data ...

The program's own frames are named with addr2line: perf misnames them when the linker leaves the
executable's file offsets apart from its addresses. A sample counts for the first step of the table
found on its stack (the outermost step wins where steps nest: the table lists them outer first).
`--rest` lists the most frequent stacks that no step matched.
"""
import collections
import re
import subprocess
import sys

STEPS = [
    ("dynamic linking", ["_dl_start", "_dl_relocate_object", "_dl_map_object", "_dl_fixup",
                         "_dl_runtime_resolve"]),
    ("library initialisers", ["_dl_init", "call_init"]),
    ("control tab", ["ControlArea::ControlArea"]),
    ("control presenter", ["ControlPresenter::ControlPresenter"]),
    ("measurement tab", ["MeasurementTab::", "MeasurementPresenter::MeasurementPresenter"]),
    ("main view, rest", ["MainView::MainView"]),
    ("splash: image and show", ["create_splash_screen"]),
    ("loading steps", ["run_loading_steps"]),
    ("theme", ["apply_startup_theme", "apply_light_theme", "apply_dark_theme"]),
    ("program fonts", ["load_program_fonts"]),
    ("log file", ["configure_logging"]),
    ("simulator", ["start_simulator"]),
    ("first show (readWindowConfig)", ["readWindowConfig"]),
    ("first paint (inside QSplashScreen::finish)", ["QSplashScreen::finish"]),
    ("main window, rest", ["MainWindow::MainWindow"]),
    ("application object", ["LumivaneApplication::LumivaneApplication",
                            "QApplication::QApplication"]),
    ("event loop", ["QCoreApplication::exec", "QEventLoop::exec"]),
]
OTHER_THREADS = "other threads (device search on the pool, simulator, log)"


def load_segments(program):
    """(file offset, address, size) of each loaded segment."""
    out = subprocess.run(["readelf", "-lW", program], capture_output=True, text=True).stdout
    segments = []
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[0] == "LOAD":
            segments.append((int(fields[1], 16), int(fields[2], 16), int(fields[4], 16)))
    return segments


def frame_names(program, offsets):
    """The function names (inlined ones too) at each file offset of the program."""
    segments = load_segments(program)

    def address(offset):
        for start, vaddr, size in segments:
            if start <= offset < start + size:
                return offset - start + vaddr
        return offset

    out = subprocess.run(["addr2line", "-f", "-C", "-i", "-a", "-e", program] +
                         ["0x%x" % address(int(o, 16)) for o in offsets],
                         capture_output=True, text=True).stdout
    names, index = {}, -1
    for line in out.splitlines():
        if line.startswith("0x"):
            index += 1
            names[offsets[index]] = []
        elif not line.startswith(("/", "??")):
            names[offsets[index]].append(line)
    return names


def main():
    args = [a for a in sys.argv[1:] if a != "--rest"]
    if len(args) < 2:
        sys.exit(__doc__)
    program, recordings = args[0], args[1:]
    own = re.compile(r"^\s*([0-9a-f]+) .*\(.*/" + re.escape(program.split("/")[-1]) + r"\)$", re.M)
    samples, offsets = [], set()
    for path in recordings:
        text = subprocess.run(["perf", "script", "-i", path, "-F", "tid,ip,sym,dso"],
                              capture_output=True, text=True).stdout
        stacks = [s for s in text.split("\n\n") if s.strip()]
        main_thread = min({s.split()[0] for s in stacks}, key=int)
        for stack in stacks:
            samples.append((stack.split()[0] == main_thread, stack))
            offsets.update(own.findall(stack))
    names = frame_names(program, sorted(offsets))
    shares, unmatched = collections.Counter(), collections.Counter()
    for on_main_thread, stack in samples:
        if not on_main_thread:
            shares[OTHER_THREADS] += 1
            continue
        named = stack + "\n" + "\n".join(" ".join(names[o]) for o in own.findall(stack))
        step = next((name for name, keys in STEPS if any(k in named for k in keys)), None)
        shares[step or "main thread, rest"] += 1
        if step is None:
            outer = [line.strip()[:60] for line in stack.splitlines()[1:]][-6:]
            unmatched[" < ".join(reversed(outer))] += 1
    print(f"{len(samples)} samples in {len(recordings)} recordings")
    for name, count in shares.most_common():
        print(f"{100 * count / len(samples):5.1f} %  {count:5d}  {name}")
    if "--rest" in sys.argv:
        for stack, count in unmatched.most_common(15):
            print(count, stack)


if __name__ == "__main__":
    main()
