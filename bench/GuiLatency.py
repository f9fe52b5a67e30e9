#!/usr/bin/python3
"""Measures how quickly the desktop program answers while a run works: the program runs in
Xvfb, a run over TREE is started from the Create window through the accessibility bus, and
until the report shows, the Create window is asked for its place and state every 20 ms. Each
answer comes from the program's event thread, so its delay is how long that thread was busy.

usage: GuiLatency.py BREVLANE TREE     (inside a session bus: see bench/gui-latency)
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gui",
                                "desktop"))
import desktop_test as dt  # noqa: E402


def measure(brevlane, tree):
    import pyatspi
    from gi.repository import Atspi
    Atspi.set_timeout(10000, 10000)
    processes = dt.Processes()
    try:
        display, _ = dt.start_xvfb(processes)
        os.environ["DISPLAY"] = display
        processes.start([dt.BUS_LAUNCHER, "--launch-immediately"], stdout=dt.subprocess.DEVNULL,
                        stderr=dt.subprocess.DEVNULL)
        dt.wait_for("the accessibility bus", dt.accessibility_bus_up)
        home = os.path.dirname(tree)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   HOME=home, XDG_RUNTIME_DIR=home)
        processes.start([brevlane], env=env, cwd=tree)
        desktop = dt.Desktop(pyatspi)
        dt.wait_for("brevlane on the accessibility bus", desktop.find_app, dt.START_SECONDS)
        editor = desktop.wait_window("Brevlane")
        desktop.press(desktop.control(editor, pyatspi.ROLE_PUSH_BUTTON, "Next"))
        browse = desktop.wait_window("Create File(s)")
        create = desktop.control(browse, pyatspi.ROLE_PUSH_BUTTON, "Create")

        delays = []
        started = time.monotonic()
        desktop.press(create)
        pressed = time.monotonic() - started
        while True:
            asked = time.monotonic()
            browse.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            browse.getState()
            delays.append(time.monotonic() - asked)
            dt.pump_events()
            if desktop.window("File Report") is not None:
                break
            if time.monotonic() - started > 600:
                raise dt.Failed("the run did not end in 10 minutes")
            time.sleep(0.02)
        run_seconds = time.monotonic() - started
        delays.sort()
        print(f"run_s {run_seconds:.2f}")
        print(f"press_ms {pressed * 1000:.0f}")
        print(f"probes {len(delays)}")
        print(f"median_ms {statistics.median(delays) * 1000:.1f}")
        print(f"p99_ms {delays[int(len(delays) * 0.99) - 1 if len(delays) > 1 else 0] * 1000:.1f}")
        print(f"max_ms {delays[-1] * 1000:.1f}")
        return 0
    except dt.Failed as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        processes.end_all()


if __name__ == "__main__":
    sys.exit(measure(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
