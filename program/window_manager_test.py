#!/usr/bin/python3
"""The program's windows under a real window manager: Xvfb with openbox.

Starts openbox, then (once openbox manages the screen) the built program on
the shipped database with a private ODBC configuration, and drives it as a
user does, with xdotool, reading what the window manager was told with xprop
and xwininfo:

- the main window's frame lies at 132,152 with 749 x 546 outside, and the
  window manager offers to maximise it;
- a drag on the fixed frame's corner changes nothing; maximising (a double
  click on the title bar) gives it the screen, and restoring brings back
  its place and size, drag after drag;
- the About dialog lies at 310,320 with 392 x 210, and can be neither
  resized nor maximised; it asks for no minimise or maximise button
  (_MOTIF_WM_HINTS), which window managers that read the request honour.

Every wait is for a condition, bounded by a deadline.

Usage: window_manager_test.py <build-dir>
Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb, openbox, xdotool or
xprop here); with CI=true a missing tool is a failure.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)

MAIN = (132, 152, 749, 546)  # outer left, top, width, height
ABOUT = (310, 320, 392, 210)
MWM_FUNC_MINIMIZE = 0x08
MWM_FUNC_MAXIMIZE = 0x10
MWM_FLAG_FUNCTIONS = 0x01


def skip(reason):
    if os.environ.get("CI") == "true":
        print(f"FAILED: cannot run under CI: {reason}")
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


failures = []


def fail(message):
    print(f"FAILED: {message}")
    failures.append(message)


def wait_for(condition, seconds=10.0):
    """Polls `condition` until it returns a true value; returns the last value."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except (subprocess.SubprocessError, ValueError, IndexError):
            value = None
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


class Desktop:
    """Xvfb, openbox and the program, stopped in reverse order."""

    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.env = dict(os.environ)

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              timeout=20).stdout

    def display(self):
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                    "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()  # written once the server listens
        if not number:
            print("FAILED: Xvfb did not start")
            sys.exit(1)
        self.env["DISPLAY"] = ":" + number

    def window_manager(self):
        self.start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")):
            print("FAILED: openbox did not start")
            sys.exit(1)

    def program(self, build):
        home = os.path.join(self.folder, "home")
        odbc = os.path.join(self.folder, "odbc")
        os.makedirs(home)
        os.makedirs(odbc)
        self.env.update(HOME=home, ODBCSYSINI=odbc, ODBCINI=os.path.join(home, ".odbc.ini"),
                        QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.folder)
        subprocess.run(["bash", os.path.join(SOURCE, "scripts", "register-driver.sh"), build],
                       env=self.env, check=True, stdout=subprocess.DEVNULL)
        self.start([os.path.join(build, "bin", "Project1")], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

    def framed_window(self, name):
        """The visible window named `name`, once the window manager has framed it."""
        def framed():
            ids = self.run("xdotool", "search", "--onlyvisible", "--name", name).split()
            if ids and "=" in self.run("xprop", "-id", ids[0], "_NET_FRAME_EXTENTS"):
                return ids[0]
            return None
        return wait_for(framed, 20.0)

    def outer(self, window):
        """The frame's left, top, width and height, and the window state."""
        info = self.run("xwininfo", "-id", window)
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        w = int(re.search(r"Width:\s+(\d+)", info).group(1))
        h = int(re.search(r"Height:\s+(\d+)", info).group(1))
        extents = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS").split("=")[1]
        left, right, top, bottom = (int(v) for v in extents.split(","))
        state = self.run("xprop", "-id", window, "_NET_WM_STATE")
        return (x - left, y - top, w + left + right, h + top + bottom), "MAXIMIZED" in state

    def allowed_actions(self, window):
        return self.run("xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS")

    def motif_functions(self, window):
        """(flags, functions) of _MOTIF_WM_HINTS, or None without it."""
        text = self.run("xprop", "-id", window, "_MOTIF_WM_HINTS")
        if "=" not in text:
            return None
        values = [int(v, 16) for v in text.split("=")[1].split(",")]
        return values[0], values[1]

    def double_click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay",
                 "80", "1")

    def drag(self, x, y, dx, dy):
        self.run("xdotool", "mousemove", str(x), str(y), "mousedown", "1", "mousemove",
                 str(x + dx // 2), str(y + dy // 2), "mousemove", str(x + dx), str(y + dy),
                 "mouseup", "1")


def check_main_window(desktop, main):
    placed = wait_for(lambda: desktop.outer(main)[0] == MAIN and desktop.outer(main))
    if not placed:
        fail(f"the main window is at {desktop.outer(main)[0]}, not {MAIN}")
        return
    actions = desktop.allowed_actions(main)
    if "MAXIMIZE_HORZ" not in actions or "MAXIMIZE_VERT" not in actions:
        fail(f"the window manager does not offer to maximise the main window: {actions}")
    left, top, width, height = MAIN
    for round_number in (1, 2):
        # A drag on the fixed frame's lower right corner, outward.
        desktop.drag(left + width - 1, top + height - 1, 40, 30)
        time.sleep(0.3)
        after_drag = desktop.outer(main)[0]
        if after_drag != MAIN:
            fail(f"round {round_number}: the frame drag changed the window to {after_drag}")
        desktop.double_click(left + width // 2, top + 8)  # the title bar
        maximised = wait_for(lambda: desktop.outer(main)[1] and desktop.outer(main)[0][2] >= 1024)
        if not maximised:
            fail(f"round {round_number}: maximising gave {desktop.outer(main)}")
            return
        desktop.double_click(512, 8)  # the maximised title bar
        restored = wait_for(lambda: desktop.outer(main) == (MAIN, False))
        time.sleep(0.5)  # nothing moves it afterwards
        if not restored or desktop.outer(main) != (MAIN, False):
            fail(f"round {round_number}: restoring gave {desktop.outer(main)}, not {MAIN}")
            return


def check_about_dialog(desktop, main):
    left, top = MAIN[0], MAIN[1]
    desktop.run("xdotool", "mousemove", str(left + 175), str(top + 40), "click", "1")
    about = desktop.framed_window("关于")
    if not about:
        fail("the About dialog did not appear")
        return
    placed = wait_for(lambda: desktop.outer(about)[0] == ABOUT)
    if not placed:
        fail(f"the About dialog is at {desktop.outer(about)[0]}, not {ABOUT}")
    actions = desktop.allowed_actions(about)
    for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"):
        if f"_NET_WM_ACTION_{action}" in actions:
            fail(f"the window manager offers {action} for the About dialog: {actions}")
    if "_NET_WM_ACTION_CLOSE" not in actions:
        fail(f"the About dialog cannot be closed: {actions}")
    motif = desktop.motif_functions(about)
    if motif is None or not motif[0] & MWM_FLAG_FUNCTIONS or motif[1] & (MWM_FUNC_MINIMIZE |
                                                                          MWM_FUNC_MAXIMIZE):
        fail(f"the About dialog asks for a minimise or maximise function: {motif}")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    build = os.path.abspath(sys.argv[1])
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo")
               if shutil.which(t) is None]
    if missing:
        skip("missing " + ", ".join(missing))
    if not os.access(os.path.join(build, "bin", "Project1"), os.X_OK):
        print(f"FAILED: no program in {build}/bin")
        sys.exit(1)
    with tempfile.TemporaryDirectory() as folder:
        desktop = Desktop(folder)
        try:
            desktop.display()
            desktop.window_manager()
            desktop.program(build)
            main_window = desktop.framed_window("Qorva")
            if not main_window:
                print("FAILED: the main window did not appear")
                sys.exit(1)
            check_main_window(desktop, main_window)
            check_about_dialog(desktop, main_window)
        finally:
            desktop.stop()
    if failures:
        sys.exit(1)
    print("PASSED")


if __name__ == "__main__":
    main()
