#!/usr/bin/python3
"""The yardstick of bench_startup: a bare plot window in Python with PyQt6, pyqtgraph, numpy and
scipy (python3-pyqt6, python3-pyqtgraph, python3-numpy, python3-scipy from Debian). It prints
"first paint" and its peak memory once the window has painted and the event loop is idle, and ends,
as the program does with LUMIVANE_EXIT_AFTER_FIRST_PAINT."""
import os
import sys

import numpy
import scipy.signal  # noqa: F401  (loaded as the program loads its numeric routines)
import pyqtgraph
from PyQt6.QtCore import QAbstractEventDispatcher, QEvent, QObject, QTimer
from PyQt6.QtWidgets import QApplication, QMainWindow


def exit_now():
    print("first paint")
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                print("peak memory:", line.split(":", 1)[1].strip())
    sys.stdout.flush()
    os._exit(0)


class ExitAfterFirstPaint(QObject):
    seen = False

    def eventFilter(self, watched, event):
        if event.type() == QEvent.Type.Paint and not self.seen:
            self.seen = True
            QApplication.instance().removeEventFilter(self)
            QTimer.singleShot(0, lambda: QAbstractEventDispatcher.instance().aboutToBlock.connect(
                exit_now))
        return False


app = QApplication(sys.argv)
window = QMainWindow()
plot = pyqtgraph.PlotWidget()
plot.plot(numpy.arange(10), numpy.zeros(10))
window.setCentralWidget(plot)
# On the application: the plot covers the whole window, so the first paint may be the plot's
# alone, and the window itself may never get one.
hook = ExitAfterFirstPaint()
app.installEventFilter(hook)
window.showMaximized()
app.exec()
