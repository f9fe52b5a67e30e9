#!/usr/bin/python3
"""Drives the real brevlane in a real X server through the accessibility bus.

Starts Xvfb, a session bus, the accessibility bus and brevlane, then finds controls by role and
accessible name as a screen reader would. Every step has a time limit and every process started
here is ended by its id. Exits 77 when this machine lacks the programs the test needs.

usage: desktop_test.py BREVLANE [--grab GRAB_SCREEN --shots DIR]
"""

import argparse
import ctypes
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
STEP_SECONDS = 20
# Loading Qt on a busy machine can take long; a program that is slow to start is not a failure.
START_SECONDS = 60
START_PLACE = (160, 120)


def missing_programs():
    missing = [p for p in ("Xvfb", "dbus-run-session", "dbus-send") if not shutil.which(p)]
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER)
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


class Failed(Exception):
    pass


def pump_events():
    """Lets pyatspi take in the signals the bus has sent (a program registering, windows shown
    and hidden); without this its cached view of the desktop can stay as it was."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, probe, seconds=STEP_SECONDS):
    """Polls `probe` until it returns something true; fails the test after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        pump_events()
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failed(f"timed out waiting for {what}")
        time.sleep(0.1)


class Processes:
    """The processes this test started, ended by id in reverse order."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    def end_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_xvfb(processes):
    """Starts Xvfb on a display number of its own and returns the display's name.

    Low numbers are where other X servers and test runs on this machine go, and a display that
    another program takes over or cleans up under us fails the test for nothing; so the number
    comes from a wide range, and a number found busy is skipped. `-noreset` keeps the server
    from resetting when its last client leaves (the bus launcher connects and goes), which
    refuses a program that connects at that moment."""
    rng = random.Random(os.getpid())
    for _ in range(10):
        number = rng.randrange(200, 30000)
        read_end, write_end = os.pipe()
        xvfb = processes.start(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        reported = b""
        deadline = time.monotonic() + STEP_SECONDS
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not reported.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(16)
                if not chunk:
                    break  # the number was busy: Xvfb ended without a word
                reported += chunk
        if reported.strip() == str(number).encode():
            return f":{number}", xvfb
        if xvfb.poll() is None:
            raise Failed("Xvfb did not report its display in time")
    raise Failed("found no free display number for Xvfb")


def accessibility_bus_up():
    """Whether the launcher started here owns its name; asking the name itself would make the
    session bus start a launcher of its own."""
    reply = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
        capture_output=True, text=True, timeout=STEP_SECONDS)
    return reply.returncode == 0 and "boolean true" in reply.stdout


class Desktop:
    """The program's accessible tree, read through pyatspi."""

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        self.app = None

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            child = desktop.getChildAtIndex(index)
            if child is not None and child.name == "brevlane":
                self.app = child
                return child
        return None

    def names_on_desktop(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        return [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)
                if desktop.getChildAtIndex(i) is not None]

    def showing(self, accessible):
        return accessible.getState().contains(self.pyatspi.STATE_SHOWING)

    def window(self, caption):
        """The shown top-level window with this caption, or None."""
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            if child is not None and child.name == caption and self.showing(child):
                return child
        return None

    def wait_window(self, caption):
        return wait_for(f'window "{caption}"', lambda: self.window(caption))

    def only_shown_windows(self):
        return sorted(self.app.getChildAtIndex(i).name for i in range(self.app.childCount)
                      if self.showing(self.app.getChildAtIndex(i)))

    def control(self, window, role, name):
        found = self.pyatspi.findDescendant(
            window, lambda a: a is not None and a.getRole() == role and a.name == name)
        if found is None:
            raise Failed(f'no {role} "{name}" in "{window.name}"')
        return found

    def named(self, window, name, roles):
        """The control called `name` with one of `roles`; fails the test when there is none."""
        found = self.pyatspi.findDescendant(
            window, lambda a: a is not None and a.name == name and a.getRole() in roles)
        if found is None:
            raise Failed(f'nothing called "{name}" in "{window.name}"')
        return found

    def place(self, window):
        extents = window.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (extents.x, extents.y)

    def extents(self, window):
        e = window.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def press(self, accessible):
        """Runs the control's first action. The call returns once the program has run the
        action, which for a command that opens a modal box is only when the box closes, so a
        short reply time is allowed and the box is looked for instead."""
        try:
            accessible.queryAction().doAction(0)
        except Exception:  # the reply timed out while a modal box is open
            pass

    def menu_item(self, window, menu, item):
        menubar = self.control(window, self.pyatspi.ROLE_MENU_BAR, "")
        for index in range(menubar.childCount):
            entry = menubar.getChildAtIndex(index)
            if entry.name.replace("&", "") == menu:
                found = self.pyatspi.findDescendant(
                    entry, lambda a: a is not None and a.name.replace("&", "") == item
                    and a.getRole() == self.pyatspi.ROLE_MENU_ITEM)
                if found is not None:
                    return found
        raise Failed(f"no menu item {menu} > {item} in \"{window.name}\"")

    def message_box(self):
        """The shown box captioned "Brevlane" that is not the Editor: its text and itself."""
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            if child is None or child.name != "Brevlane" or not self.showing(child):
                continue
            if child.getRole() in (self.pyatspi.ROLE_DIALOG, self.pyatspi.ROLE_ALERT):
                return child
        return None

    def texts_of(self, window):
        found = []
        self.pyatspi.findAllDescendants(window, lambda a: found.append(a.name) or False)
        return found


def grab(args, desktop, window, name):
    if not args.shots:
        return
    x, y, width, height = desktop.extents(window)
    out = os.path.join(args.shots, name)
    subprocess.run([args.grab, out, str(x), str(y), str(width), str(height)], check=True,
                   timeout=STEP_SECONDS, env=dict(os.environ, QT_QPA_PLATFORM="xcb",
                                                         XDG_RUNTIME_DIR=args.shots))
    print(f"screenshot {out}")


def x_server_state(display, xvfb):
    """What became of the X server, for a failure message."""
    alive = "running" if xvfb.poll() is None else f"ended ({xvfb.returncode})"
    socket = f"/tmp/.X11-unix/X{display[1:]}"
    return f"Xvfb {display} {alive}, socket {'present' if os.path.exists(socket) else 'gone'}"


def run_road(args, desktop, editor, place, tree):
    """Next, Create over `tree`, the report, a countdown run, Save Report and the log; ends on
    the Editor, which it returns."""
    import pyatspi
    text = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
    folders = [tree + "/", tree + "/a/", tree + "/a/deep/", tree + "/b/"]

    print("step: the Create window starts in the program's folder")
    desktop.press(desktop.control(editor, pyatspi.ROLE_PUSH_BUTTON, "Next"))
    browse = desktop.wait_window("Create File(s)")
    address = desktop.named(browse, "Save file to location", text)
    if address.queryText().getText(0, -1) != tree:
        raise Failed(f"Address shows {address.queryText().getText(0, -1)!r}, not {tree!r}")
    file_name = desktop.named(browse, "File name to save", text)
    if file_name.queryText().getText(0, -1) != "index":
        raise Failed(f"FileName shows {file_name.queryText().getText(0, -1)!r}")
    # A combo box's accessible name is its current text in Qt 6.4: found by role instead.
    combos = pyatspi.findAllDescendants(browse, lambda a: a.getRole() == pyatspi.ROLE_COMBO_BOX)
    if len(combos) != 2 or "html" not in [c.name for c in combos]:
        raise Failed(f"combo boxes of the Create window: {[c.name for c in combos]}")
    desktop.named(browse, "Folder to list", (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                                             pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE))
    desktop.named(browse, "Note", text)
    for name in ["Minutes", "Seconds"]:
        desktop.named(browse, name, text)
    grab(args, desktop, browse, "create.png")

    print("step: with the repeat on every 2 seconds, Create writes a page into every folder")
    desktop.press(desktop.named(browse, "Create code every", (pyatspi.ROLE_CHECK_BOX,)))
    seconds = desktop.named(browse, "Seconds", text)
    wait_for("the seconds field enabled",
             lambda: seconds.getState().contains(pyatspi.STATE_ENABLED))
    seconds.queryEditableText().setTextContents("2")
    desktop.press(desktop.control(browse, pyatspi.ROLE_PUSH_BUTTON, "Create"))
    report = desktop.wait_window("File Report")
    if desktop.place(report) != place:
        raise Failed(f"Report at {desktop.place(report)}, the Create window was at {place}")
    wait_for("the Create window hidden", lambda: desktop.window("Create File(s)") is None)
    for folder in folders:
        if not os.path.isfile(folder + "index.html"):
            raise Failed(f"no page in {folder}")
    rpt = desktop.named(report, "Run report", text)
    lines = rpt.queryText().getText(0, -1).split("\n")
    if lines[1:] != ["Sucessfully Created File(s) in:", ""] + folders:
        raise Failed(f"report reads {lines}")

    print("step: the countdown runs again by itself, then Stop")
    os.remove(tree + "/b/index.html")
    wait_for("the countdown's run", lambda: os.path.isfile(tree + "/b/index.html"), 10)
    desktop.press(desktop.control(report, pyatspi.ROLE_PUSH_BUTTON, "Stop"))
    timer_button = wait_for("the Start button", lambda: desktop.pyatspi.findDescendant(
        report, lambda a: a is not None and a.getRole() == pyatspi.ROLE_PUSH_BUTTON
        and a.name == "Start"))
    save_report = desktop.control(report, pyatspi.ROLE_PUSH_BUTTON, "Save Report")
    wait_for("Save Report enabled",
             lambda: save_report.getState().contains(pyatspi.STATE_ENABLED))
    del timer_button
    grab(args, desktop, report, "report.png")
    report_text = rpt.queryText().getText(0, -1)

    print("step: Save Report, then OK writes the report as the log and shows the Editor")
    desktop.press(save_report)
    save_log = desktop.wait_window("Save Log File")
    if desktop.place(save_log) != place:
        raise Failed(f"Save Log File at {desktop.place(save_log)}, not {place}")
    stamp = desktop.named(save_log, "Log file name", text).queryText().getText(0, -1)
    if not (stamp.isdigit() and 13 <= len(stamp) <= 15):
        raise Failed(f"the log name is preset to {stamp!r}")
    grab(args, desktop, save_log, "savelog.png")
    desktop.press(desktop.control(save_log, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    editor = desktop.wait_window("Brevlane")
    if desktop.place(editor) != place:
        raise Failed(f"Editor back at {desktop.place(editor)}, not {place}")
    with open(os.path.join(tree, stamp + ".log"), "rb") as log:
        saved = log.read()
    if saved != report_text.replace("\n", "\r\n").encode():
        raise Failed(f"the log holds {saved!r}, the report read {report_text!r}")
    return editor


def drive(args, processes, display, xvfb):
    import pyatspi
    from gi.repository import Atspi
    # A press that opens a modal box gets its reply only when the box closes; the program's
    # start is waited for by polling, not by a long first call.
    Atspi.set_timeout(1500, 1500)

    home = tempfile.mkdtemp(prefix="brevlane-desktop-")
    # The program starts in a small tree of its own: its folder lists open there.
    tree = os.path.join(home, "site")
    for folder in ["a/deep", "b"]:
        os.makedirs(os.path.join(tree, folder))
    try:
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   HOME=home, XDG_RUNTIME_DIR=home)
        brevlane = processes.start(
            [args.brevlane, "-geometry", "+%d+%d" % START_PLACE], env=env, cwd=tree)
        desktop = Desktop(pyatspi)
        try:
            wait_for("brevlane on the accessibility bus", desktop.find_app, START_SECONDS)
        except Failed:
            on_bus = desktop.names_on_desktop()
            state = "running" if brevlane.poll() is None else f"ended ({brevlane.returncode})"
            raise Failed(f"brevlane ({state}) not on the accessibility bus; there: {on_bus}; "
                         f"{x_server_state(display, xvfb)}")

        print("step: the Editor is shown alone")
        editor = desktop.wait_window("Brevlane")
        if desktop.only_shown_windows() != ["Brevlane"]:
            raise Failed(f"shown at start: {desktop.only_shown_windows()}")
        start = desktop.control(editor, pyatspi.ROLE_TEXT, "Page start template")
        text = start.queryText().getText(0, -1)
        if not text.startswith("<HTML>"):
            raise Failed(f"start template begins {text[:40]!r}")
        text = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
        for name, roles in [("Page end template", text), ("Generated rows", text),
                            ("Brevlane", (pyatspi.ROLE_IMAGE, pyatspi.ROLE_LABEL)),
                            ("File Name", (pyatspi.ROLE_CHECK_BOX,)),
                            ("File Size", (pyatspi.ROLE_CHECK_BOX,)),
                            ("Date Created", (pyatspi.ROLE_CHECK_BOX,)),
                            ("Exit", (pyatspi.ROLE_PUSH_BUTTON,))]:
            desktop.named(editor, name, roles)
        grab(args, desktop, editor, "editor.png")
        place = wait_for("the Editor at its place", lambda: desktop.place(editor))
        print(f"  Editor at {place}")

        print("step: Next shows the Create window at the Editor's place")
        desktop.press(desktop.control(editor, pyatspi.ROLE_PUSH_BUTTON, "Next"))
        browse = desktop.wait_window("Create File(s)")
        wait_for("the Editor hidden", lambda: desktop.window("Brevlane") is None)
        if desktop.place(browse) != place:
            raise Failed(f"Create window at {desktop.place(browse)}, Editor was at {place}")

        print("step: Cancel brings the Editor back at the same place")
        desktop.press(desktop.control(browse, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))
        editor = desktop.wait_window("Brevlane")
        if desktop.place(editor) != place:
            raise Failed(f"Editor back at {desktop.place(editor)}, not {place}")

        print("step: Advanced shows the Advanced window at the same place")
        desktop.press(desktop.control(editor, pyatspi.ROLE_PUSH_BUTTON, "Advanced"))
        advanced = desktop.wait_window("Advanced")
        if desktop.place(advanced) != place:
            raise Failed(f"Advanced window at {desktop.place(advanced)}, not {place}")
        for name in ["Folder row attributes", "Folder name cell attributes",
                     "Folder size cell attributes", "Folder date cell attributes", "Split text",
                     "File row attributes", "File name cell attributes",
                     "File size cell attributes", "File date cell attributes",
                     "File type to add"]:
            desktop.named(advanced, name, text)
        desktop.named(advanced, "File types to list", (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX))
        for caption in ["Add", "Remove Selected", "Cancel"]:
            desktop.named(advanced, caption, (pyatspi.ROLE_PUSH_BUTTON,))
        grab(args, desktop, advanced, "advanced.png")
        desktop.press(desktop.control(advanced, pyatspi.ROLE_PUSH_BUTTON, "Ok"))
        editor = desktop.wait_window("Brevlane")

        print("step: Info, About shows \"Brevlane 1.4.0\"")
        desktop.press(desktop.menu_item(editor, "Info", "About"))
        box = wait_for("the about box", desktop.message_box)
        if "Brevlane 1.4.0" not in desktop.texts_of(box):
            raise Failed(f"about box shows {desktop.texts_of(box)}")
        desktop.press(desktop.control(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for("the about box closed", lambda: desktop.message_box() is None)

        editor = run_road(args, desktop, editor, place, tree)

        print("step: File, Exit asks \"Quit Program?\"; Cancel leaves the Editor as it was")
        desktop.press(desktop.menu_item(editor, "File", "Exit"))
        box = wait_for("the exit question", desktop.message_box)
        desktop.press(desktop.control(box, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))
        wait_for("the exit question closed", lambda: desktop.message_box() is None)
        if desktop.only_shown_windows() != ["Brevlane"] or desktop.place(editor) != place:
            raise Failed(f"after Cancel: {desktop.only_shown_windows()} at "
                         f"{desktop.place(editor)}")
        if brevlane.poll() is not None:
            raise Failed(f"brevlane ended after Cancel, status {brevlane.returncode}")

        print("step: File, Exit asks \"Quit Program?\"; OK ends the program with status 0")
        desktop.press(desktop.menu_item(editor, "File", "Exit"))
        box = wait_for("the exit question", desktop.message_box)
        if "Quit Program?" not in desktop.texts_of(box):
            raise Failed(f"exit question shows {desktop.texts_of(box)}")
        desktop.press(desktop.control(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        try:
            status = brevlane.wait(STEP_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failed("brevlane still runs after Exit")
        if status != 0:
            raise Failed(f"brevlane ended with status {status}")
        print("brevlane ended with status 0")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def inner(args):
    processes = Processes()
    try:
        display, xvfb = start_xvfb(processes)
        os.environ["DISPLAY"] = display
        processes.start([BUS_LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        wait_for("the accessibility bus", accessibility_bus_up)
        drive(args, processes, display, xvfb)
        return 0
    except Failed as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        processes.end_all()


PR_SET_CHILD_SUBREAPER = 36


def adopt_orphans():
    """Makes this process the parent of every process the test's processes leave behind (the
    buses start daemons of their own), so that they can be ended and reaped here."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def end_children():
    """Ends, by id, every process still a child of this one and reaps it, until none is left:
    ending one can hand its own children over to this process."""
    mine = str(os.getpid())
    for _ in range(100):
        children = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    if stat.read().rsplit(")", 1)[1].split()[1] == mine:
                        children.append(int(entry))
            except (OSError, IndexError):
                continue
        if not children:
            return
        for pid in children:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for pid in children:
            try:
                os.waitpid(pid, 0)
            except ChildProcessError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("brevlane")
    parser.add_argument("--grab")
    parser.add_argument("--shots")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.brevlane = os.path.abspath(args.brevlane)
    if args.inner:
        return inner(args)
    missing = missing_programs()
    if missing:
        print(f"SKIPPED: this machine lacks {', '.join(missing)}")
        return SKIP
    adopt_orphans()
    # A session bus of its own, ended with the test.
    command = ["dbus-run-session", "--", sys.executable, "-u", os.path.abspath(__file__), "--inner",
               args.brevlane]
    if args.shots:
        command += ["--grab", args.grab, "--shots", args.shots]
    session = subprocess.Popen(command, start_new_session=True)
    try:
        return session.wait(timeout=180)
    except subprocess.TimeoutExpired:
        session.kill()
        print("FAILED: the desktop test ran out of time", file=sys.stderr)
        return 1
    finally:
        end_children()


if __name__ == "__main__":
    sys.exit(main())
