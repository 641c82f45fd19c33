"""A client that is not ours: pyserial talks to the stand-alone simulator as to the instrument."""
import subprocess
import sys
import time

import serial

PROGRAM = sys.argv[1]


class Simulator:
    def __init__(self, *options):
        self.process = subprocess.Popen(
            [PROGRAM, "--timing", "none", "--seed", "3", *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.path = self.process.stdout.readline().strip()
        assert self.path, "no port path on the first line"
        entry = self.process.stdout.readline().strip()
        assert entry.startswith(f"LUMIVANE_EXTRA_PORTS={self.path}:1209:"), entry

    def control(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        assert answer == "ok", (line, answer)

    def open(self):
        return serial.Serial(self.path, 115200, timeout=2)

    def close(self):
        self.process.send_signal(2)
        assert self.process.wait(timeout=10) == 0


def ask(port, command):
    port.write(command)
    return port.readline()


def expect(port, exchanges):
    for command, reply in exchanges:
        got = ask(port, command)
        assert got == reply, (command, got, reply)


fluorometer = Simulator()
with fluorometer.open() as port:
    expect(port, [
        (b"<device?>", b"<device TSF-A200>\r\n"),
        (b"<serial?>", b"<serial 23001>\r\n"),
        (b"<firmware?>", b"<firmware 1.2.0>\r\n"),
        (b"<LS1 50>", b"<LS1 50>\r\n"),
        (b"<LS1?>", b"<LS1 50>\r\n"),
        (b"<MC1 wavelength 452.5>", b"<MC1 wavelength 452.5>\r\n"),
        (b"<MC1 motorstatus?>", b"<MC1 motorstatus 1>\r\n"),
    ])
    statuses = [ask(port, b"<MC1 motorstatus?>") for _ in range(3)]
    assert statuses == [b"<MC1 motorstatus 2>\r\n", b"<MC1 motorstatus 3>\r\n",
                        b"<MC1 motorstatus 0>\r\n"], statuses
    expect(port, [
        (b"<MC1 speed?>", b"<MC1 speed 0.0>\r\n"),
        (b"<MC1 wavelength?>", b"<MC1 wavelength 452.5>\r\n"),
        (b"<PD1 tcomp 1>", b"<PD1 tcomp 1>\r\n"),
        (b"<nonsense 1 2>", b"<invalid command>\r\n"),
        (b"<MC2 bogus?>", b"<MC2 invalid command>\r\n"),
    ])
    count = ask(port, b"<PD2 read>")
    assert count.startswith(b"<PD2 read ") and count.endswith(b">\r\n"), count
    assert 0 <= int(count[10:-3]) <= 16777215, count

    # The link hangs up and comes back at the same path.
    fluorometer.control("drop hangup")
    try:
        port.write(b"<LS1?>")
        lost = port.readline()
    except serial.SerialException:
        lost = b""
    assert lost == b"", lost
fluorometer.control("restore")
with fluorometer.open() as port:
    expect(port, [(b"<LS1?>", b"<LS1 50>\r\n")])
fluorometer.close()

photometer = Simulator("--photometer", "--fault", "late:PD1 read:1")
with photometer.open() as port:
    expect(port, [
        (b"<device?>", b"<device TSP-100>\r\n"),
        (b"<MC2 serial?>", b"<MC2 no response>\r\n"),
        (b"<PD2 serial?>", b"<PD2 no response>\r\n"),
    ])
    port.timeout = 0.5
    assert ask(port, b"<PD1 read>") == b""  # held back longer than the read time-out
photometer.close()
print("ok")
