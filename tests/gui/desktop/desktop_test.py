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
import re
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
# Texts the test sets through the accessibility bus; the pages must carry them. Each attribute
# text differs from the others, so a box whose text went into another box's place shows.
START_TEMPLATE = "<HTML>\n<BODY>\n<!-- start set over the bus -->\n<TABLE>\n"
END_TEMPLATE = "</TABLE>\n<!-- end set over the bus -->\n</BODY>\n</HTML>\n"
ATTRIBUTES = {
    "Folder row attributes": ' class="set-over-the-bus"',
    "Folder name cell attributes": ' data-bus="folder name"',
    "Folder size cell attributes": ' data-bus="folder size"',
    "Folder date cell attributes": ' data-bus="folder date"',
    "Split text": "<!-- split set over the bus -->",
    "File row attributes": ' class="file-set-over-the-bus"',
    "File name cell attributes": ' data-bus="file name"',
    "File size cell attributes": ' data-bus="file size"',
    "File date cell attributes": ' data-bus="file date"',
}
# The one file of the tree's top that the file type set over the bus (.tar.gz, kept as "targz")
# lets onto the page, and one that it keeps off.
LISTED_FILE = ("archive.targz", "twelve bytes")
UNLISTED_FILE = "notes.txt"


def missing_programs():
    missing = [p for p in ("Xvfb", "dbus-run-session", "dbus-send", "xdotool", "openbox")
               if not shutil.which(p)]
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
    # The windows at QT_SCALE_FACTOR=2 need a screen twice the size.
    scale = float(os.environ.get("QT_SCALE_FACTOR", "1"))
    screen = f"{int(1024 * scale)}x{int(768 * scale)}x24"
    for _ in range(10):
        number = rng.randrange(200, 30000)
        read_end, write_end = os.pipe()
        xvfb = processes.start(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", screen,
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

    def set_text(self, accessible, text):
        """Replaces a box's text as voice control or an automation tool does: through the
        accessibility interface, with no key typed."""
        if not accessible.queryEditableText().setTextContents(text):
            raise Failed(f'"{accessible.name}" refused the text {text!r}')

    def text_of(self, accessible):
        return accessible.queryText().getText(0, -1)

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


def answer_alert(args, desktop, window, shot, lines):
    """Waits for the window's shown Alert panel, checks that its message holds `lines` in this
    order (the last one the file that failed), takes the window's picture when `shot` names
    one, and presses its Ok."""
    import pyatspi
    panel = wait_for("an alert panel", lambda: pyatspi.findDescendant(
        window, lambda a: a is not None and a.name == "Alert" and desktop.showing(a)))
    message = desktop.named(panel, "Alert message", (pyatspi.ROLE_TEXT,))
    shown = " ".join(desktop.text_of(message).split())
    at = 0
    for line in lines:
        found = shown.find(line, at)
        if found < 0:
            raise Failed(f"the alert reads {shown!r}, without {line!r}")
        at = found + len(line)
    if shot:
        grab(args, desktop, window, shot)
    desktop.press(desktop.control(panel, pyatspi.ROLE_PUSH_BUTTON, "Ok"))
    wait_for("the alert answered", lambda: not desktop.showing(panel))


def check_top_page(written, page):
    """The tree's top page as the texts set over the bus make it: the start template, the rows of
    folders a and b, the split text, the row of the one file the file type lets through, the end
    template. Folder sizes and dates vary from run to run; every other byte is fixed."""
    for name, text in ATTRIBUTES.items():
        if text not in written:
            raise Failed(f'the page lacks {text!r}, set over the bus into "{name}"')
    at = {name: re.escape(text) for name, text in ATTRIBUTES.items()}
    cell = r"(?:(?!</TD>).)*"

    def folder_row(folder):
        return (f'<TR {at["Folder row attributes"]} >'
                f'<TD {at["Folder name cell attributes"]} >'
                f'<A HREF="{folder}/{re.escape(page)}">{folder}</A></TD>'
                rf'<TD {at["Folder size cell attributes"]} >\d+</TD>'
                f'<TD {at["Folder date cell attributes"]} >{cell}</TD></TR>')

    listed = re.escape(LISTED_FILE[0])
    file_row = (f'<TR {at["File row attributes"]} ><TD {at["File name cell attributes"]} >'
                f'<A HREF="{listed}">{listed}</A></TD>'
                f'<TD {at["File size cell attributes"]} >{len(LISTED_FILE[1])}</TD>'
                f'<TD {at["File date cell attributes"]} >{cell}</TD></TR>')
    # A template box keeps the line breaks of the text it held: CR LF in the default templates.
    start, end = (t.replace("\n", "\r\n") for t in (START_TEMPLATE, END_TEMPLATE))
    if not written.startswith(start):
        raise Failed(f"the page begins {written[:len(start) + 40]!r}, not with the start "
                     "template set over the bus")
    if not written.endswith(end):
        raise Failed(f"the page ends {written[-len(end) - 40:]!r}, not with the end template "
                     "set over the bus")
    rows = written[len(start):len(written) - len(end)]
    if not re.fullmatch(folder_row("a") + folder_row("b") + at["Split text"] + file_row, rows):
        raise Failed(f"the page's rows read {rows!r}")


def run_road(args, desktop, editor, place, tree):
    """Next, Create over `tree`, the report, a countdown run, Save Report and the log; ends on
    the Editor, which it returns."""
    import pyatspi
    text = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
    folders = [tree + "/", tree + "/a/", tree + "/a/deep/", tree + "/b/"]
    page = "listing.html"

    print("step: the Create window starts in the program's folder")
    desktop.press(desktop.control(editor, pyatspi.ROLE_PUSH_BUTTON, "Next"))
    browse = desktop.wait_window("Create File(s)")
    address = desktop.named(browse, "Save file to location", text)
    if address.queryText().getText(0, -1) != tree:
        raise Failed(f"Address shows {address.queryText().getText(0, -1)!r}, not {tree!r}")
    file_name = desktop.named(browse, "File name to save", text)
    if file_name.queryText().getText(0, -1) != "index":
        raise Failed(f"FileName shows {file_name.queryText().getText(0, -1)!r}")
    create = desktop.control(browse, pyatspi.ROLE_PUSH_BUTTON, "Create")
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

    print("step: a name the file system refuses shows an alert naming the page")
    desktop.set_text(file_name, "no/such")
    desktop.press(create)
    answer_alert(args, desktop, browse, None,
                 ["Please check your file", "name for invalid characters.",
                  tree + "/no/such.html"])

    print("step: a read-only page shows the other alert, naming it")
    desktop.set_text(file_name, "listing")
    locked = tree + "/b/" + page
    with open(locked, "w") as old:
        old.write("kept")
    os.chmod(locked, 0o444)
    desktop.press(create)
    answer_alert(args, desktop, browse, "alert.png",
                 ["Make sure Read-Only", "attributes are turned", "off.", locked])
    os.remove(locked)

    print("step: with the repeat on every 1 minute 30 seconds, Create writes a page into every "
          "folder")
    desktop.press(desktop.named(browse, "Create code every", (pyatspi.ROLE_CHECK_BOX,)))
    minutes = desktop.named(browse, "Minutes", text)
    seconds = desktop.named(browse, "Seconds", text)
    wait_for("the interval fields enabled",
             lambda: all(box.getState().contains(pyatspi.STATE_ENABLED)
                         for box in (minutes, seconds)))
    desktop.set_text(minutes, "1")
    desktop.set_text(seconds, "30")
    desktop.press(create)
    report = desktop.wait_window("File Report")
    if desktop.place(report) != place:
        raise Failed(f"Report at {desktop.place(report)}, the Create window was at {place}")
    wait_for("the Create window hidden", lambda: desktop.window("Create File(s)") is None)
    for folder in folders:
        if not os.path.isfile(folder + page):
            raise Failed(f"no {page} in {folder}")
    with open(tree + "/" + page, encoding="utf-8", newline="") as top_page:
        check_top_page(top_page.read(), page)
    rpt = desktop.named(report, "Run report", text)
    lines = rpt.queryText().getText(0, -1).split("\n")
    if lines[1:] != ["Sucessfully Created File(s) in:", ""] + folders:
        raise Failed(f"report reads {lines}")

    print("step: the countdown counts from the minutes and seconds set in the Create window")
    set_minutes = desktop.named(report, "Set minutes", text)
    set_seconds = desktop.named(report, "Set seconds", text)
    # The minutes left stay 1 for the first 30 seconds of the countdown.
    wait_for("the countdown at 1 minute 30 seconds", lambda: (
        desktop.text_of(desktop.named(report, "Minutes left", text)),
        desktop.text_of(set_minutes), desktop.text_of(set_seconds)) == ("1", "1", "30"))

    print("step: Stop, 0 minutes 2 seconds set over the bus, Start: the countdown runs again by "
          "itself")
    desktop.press(desktop.control(report, pyatspi.ROLE_PUSH_BUTTON, "Stop"))
    start = wait_for("the Start button", lambda: desktop.pyatspi.findDescendant(
        report, lambda a: a is not None and a.getRole() == pyatspi.ROLE_PUSH_BUTTON
        and a.name == "Start"))
    wait_for("the new time boxes enabled",
             lambda: all(box.getState().contains(pyatspi.STATE_ENABLED)
                         for box in (set_minutes, set_seconds)))
    desktop.set_text(set_minutes, "0")
    desktop.set_text(set_seconds, "2")
    os.remove(tree + "/b/" + page)
    desktop.press(start)
    # Either box left as it was would put the run 30 seconds or more away.
    wait_for("the countdown's run", lambda: os.path.isfile(tree + "/b/" + page), 10)
    desktop.press(desktop.control(report, pyatspi.ROLE_PUSH_BUTTON, "Stop"))
    timer_button = wait_for("the Start button", lambda: desktop.pyatspi.findDescendant(
        report, lambda a: a is not None and a.getRole() == pyatspi.ROLE_PUSH_BUTTON
        and a.name == "Start"))
    save_report = desktop.control(report, pyatspi.ROLE_PUSH_BUTTON, "Save Report")
    wait_for("Save Report enabled",
             lambda: save_report.getState().contains(pyatspi.STATE_ENABLED))
    del timer_button
    grab(args, desktop, report, "report.png")
    # A note added to the report through the bus goes into the log with it.
    report_text = rpt.queryText().getText(0, -1) + "\nchecked over the accessibility bus"
    desktop.set_text(rpt, report_text)

    print("step: Save Report, then OK writes the report as the log and shows the Editor")
    desktop.press(save_report)
    save_log = desktop.wait_window("Save Log File")
    if desktop.place(save_log) != place:
        raise Failed(f"Save Log File at {desktop.place(save_log)}, not {place}")
    stamp = desktop.named(save_log, "Log file name", text).queryText().getText(0, -1)
    if not (stamp.isdigit() and 13 <= len(stamp) <= 15):
        raise Failed(f"the log name is preset to {stamp!r}")
    grab(args, desktop, save_log, "savelog.png")
    log_name = desktop.named(save_log, "Log file name", text)
    ok = desktop.control(save_log, pyatspi.ROLE_PUSH_BUTTON, "OK")

    print("step: a log name the file system refuses, then a read-only log, show the alerts")
    desktop.set_text(log_name, "no/such")
    desktop.press(ok)
    answer_alert(args, desktop, save_log, None,
                 ["Please check your file", "name for invalid characters.",
                  tree + "/no/such.log"])
    locked = tree + "/locked.log"
    with open(locked, "w") as old:
        old.write("kept")
    os.chmod(locked, 0o444)
    desktop.set_text(log_name, "locked")
    desktop.press(ok)
    answer_alert(args, desktop, save_log, None,
                 ["Make sure Read-Only", "attributes are turned", "off.", locked])

    print("step: a name set over the bus, then OK, writes the log and shows the Editor")
    desktop.set_text(log_name, "set-over-the-bus")
    desktop.press(ok)
    editor = desktop.wait_window("Brevlane")
    if desktop.place(editor) != place:
        raise Failed(f"Editor back at {desktop.place(editor)}, not {place}")
    with open(os.path.join(tree, "set-over-the-bus.log"), "rb") as log:
        saved = log.read()
    if saved != report_text.replace("\n", "\r\n").encode():
        raise Failed(f"the log holds {saved!r}, the report read {report_text!r}")
    return editor


def keys(*names):
    """Presses keys as a keyboard does, into the window that has the X focus."""
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True,
                       timeout=STEP_SECONDS)


def keyboard_pass(processes, args, env, tree):
    """The wizard by keyboard alone, with a window manager giving each window shown the focus,
    as a desktop does: Editor, Advanced, Escape, Next, a run, Save Report, Enter, Exit."""
    import pyatspi
    print("step: keyboard only, under a window manager")
    processes.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, env=env)
    # A window mapped before the window manager runs is never given the focus.
    wait_for("the window manager", lambda: subprocess.run(
        ["xdotool", "get_num_desktops"], capture_output=True, timeout=STEP_SECONDS,
        env=env).returncode == 0)
    brevlane = processes.start([args.brevlane], env=env, cwd=tree)
    desktop = Desktop(pyatspi)
    wait_for("brevlane on the accessibility bus again", desktop.find_app, START_SECONDS)

    def active(caption):
        """The window once shown and active: where the keys go."""
        return wait_for(f'window "{caption}" active', lambda: (
            lambda w: w if w is not None and w.getState().contains(pyatspi.STATE_ACTIVE)
            else None)(desktop.window(caption)))

    active("Brevlane")
    keys("alt+a")
    active("Advanced")
    keys("Escape")
    active("Brevlane")
    keys("alt+n")
    active("Create File(s)")
    keys("alt+r")
    active("File Report")
    if not os.path.isfile(os.path.join(tree, "b", "index.html")):
        raise Failed("the run started by Alt+R wrote no page into b/")
    keys("alt+s")
    save_log = active("Save Log File")
    name_box = desktop.named(save_log, "Log file name", (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY))
    stamp = desktop.text_of(name_box)
    # Tab, as a user does, until the name has the keyboard; then Enter presses OK.
    for _ in range(12):
        if name_box.getState().contains(pyatspi.STATE_FOCUSED):
            break
        keys("Tab")
        time.sleep(0.2)
        pump_events()
    else:
        raise Failed("Tab never reached the log name")
    keys("Return")
    active("Brevlane")
    wait_for(f"{stamp}.log written", lambda: os.path.isfile(os.path.join(tree, stamp + ".log")))
    keys("alt+x")
    try:
        status = brevlane.wait(STEP_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failed("brevlane still runs after Alt+X")
    if status != 0:
        raise Failed(f"brevlane ended with status {status} after Alt+X")
    print("keyboard pass done: the log was written and Alt+X ended the program")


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
    for name, content in [LISTED_FILE, (UNLISTED_FILE, "not a targz")]:
        with open(os.path.join(tree, name), "w") as file:
            file.write(content)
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

        print("step: texts set through the accessibility bus count: .tar.gz, then Add")
        file_add = desktop.named(advanced, "File type to add", text)
        desktop.set_text(file_add, ".tar.gz")
        desktop.press(desktop.control(advanced, pyatspi.ROLE_PUSH_BUTTON, "Add"))
        types = desktop.named(advanced, "File types to list",
                              (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX))
        wait_for("targz in the list of file types", lambda: [
            a.name for a in pyatspi.findAllDescendants(
                types, lambda a: a.getRole() == pyatspi.ROLE_LIST_ITEM)] == ["targz"])
        if desktop.text_of(file_add) != "":
            raise Failed(f"Add left {desktop.text_of(file_add)!r} in the box")

        print("step: the other attribute boxes and both templates take texts set over the bus")
        for name, attributes in ATTRIBUTES.items():
            desktop.set_text(desktop.named(advanced, name, text), attributes)
        desktop.press(desktop.control(advanced, pyatspi.ROLE_PUSH_BUTTON, "Ok"))
        editor = desktop.wait_window("Brevlane")
        desktop.set_text(desktop.control(editor, pyatspi.ROLE_TEXT, "Page start template"),
                         START_TEMPLATE)
        desktop.set_text(desktop.control(editor, pyatspi.ROLE_TEXT, "Page end template"),
                         END_TEMPLATE)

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
        wait_for("brevlane gone from the accessibility bus",
                 lambda: "brevlane" not in desktop.names_on_desktop())

        keyboard_pass(processes, args, env, tree)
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
