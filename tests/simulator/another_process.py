"""The stand-alone simulator used by other processes: lumivane-cli finds it through the
LUMIVANE_EXTRA_PORTS entry that lumivane-sim prints, and every program's --help names the
variable. Arguments: lumivane-sim, lumivane-cli, lumivane."""
import os
import subprocess
import sys

SIM, CLI, PROGRAM = sys.argv[1:4]


def start(*options):
    process = subprocess.Popen([SIM, "--timing", "none", *options],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    path = process.stdout.readline().strip()
    entry = process.stdout.readline().strip()
    return process, path, entry


def stop(process):
    process.send_signal(2)
    assert process.wait(timeout=10) == 0


def devices(extra_ports):
    environment = dict(os.environ, LUMIVANE_EXTRA_PORTS=extra_ports, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([CLI, "devices"], env=environment, capture_output=True, text=True,
                         timeout=60)
    return run.returncode, run.stdout


fluorometer, path, entry = start()
photometer, photometer_path, photometer_entry = start(
    "--photometer", "--product-id", "TSP-900", "--serial", "77", "--usb-pid", "0101")
try:
    assert entry == f"LUMIVANE_EXTRA_PORTS={path}:1209:0101", entry
    name, value = entry.split("=", 1)
    both = value + "," + photometer_entry.split("=", 1)[1]
    code, listed = devices(both)
    assert code == 0, (code, listed)
    lines = {line.split("\t")[0]: line for line in listed.splitlines()}
    assert path in lines and "TSF-A200" in lines[path], listed
    assert photometer_path in lines and "TSP-900" in lines[photometer_path], listed
    assert "\t77\t" in lines[photometer_path], listed

    # Another USB product ID is not the instrument's: not probed, not listed.
    code, listed = devices(path + ":1209:0102")
    assert path not in listed, listed
finally:
    stop(fluorometer)
    stop(photometer)

for program in (SIM, CLI, PROGRAM):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    shown = subprocess.run([program, "--help"], env=environment, capture_output=True, text=True,
                           timeout=60)
    assert shown.returncode == 0, (program, shown.returncode, shown.stderr)
    assert "LUMIVANE_EXTRA_PORTS" in shown.stdout, (program, shown.stdout)
print("ok")
