#!/usr/bin/python3
"""What a screen reader finds in the program's windows.

Starts the built program on the shipped database under Xvfb, with a private
D-Bus session and the accessibility bus, as a screen reader meets it
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), and reads its windows through AT-SPI
(pyatspi): the roles and names of the main window and of the About dialog,
the tree's nodes with their expanded and collapsed states, and that nothing
hidden is there. Every wait is for a condition, bounded by a deadline.

Usage: accessibility_test.py <build-dir> [--dump FILE]
  --dump FILE   also writes the role and name of every node of both windows

Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb, D-Bus session, AT-SPI
bus or pyatspi here); with CI=true a missing piece is a failure.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUS_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
INNER = "HERBAL_ACCESSIBILITY_SESSION"

MAIN_CAPTION = "Tavrel软件--Qorva大全V3.0.1"


def skip(reason):
    if os.environ.get("CI") == "true":
        print(f"FAILED: cannot run under CI: {reason}")
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def wait_for(what, condition, seconds=20.0):
    """Polls `condition` until it returns a true value; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except Exception:  # the object went or is not there yet
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        time.sleep(0.05)


def bus_launcher():
    return next((p for p in BUS_LAUNCHERS if os.access(p, os.X_OK)), None)


def outer(build):
    """Checks the tools and runs the test inside a D-Bus session of its own."""
    missing = [t for t in ("Xvfb", "dbus-run-session", "dbus-daemon", "dbus-send") if shutil.which(t) is None]
    if bus_launcher() is None:
        missing.append("at-spi-bus-launcher")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("pyatspi")
    if missing:
        skip("missing " + ", ".join(missing))
    if not os.access(os.path.join(build, "bin", "Project1"), os.X_OK):
        fail(f"no program in {build}/bin")
    env = dict(os.environ, **{INNER: "1"})
    run = subprocess.run(
        ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
        env=env,
        timeout=240,
    )
    sys.exit(run.returncode)


class Session:
    """Xvfb, the accessibility bus and the program, stopped in reverse order."""

    def __init__(self, build, folder):
        self.processes = []
        self.build = build
        self.folder = folder

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, **kwargs)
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

    def display(self):
        read, write = os.pipe()
        self.start(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()  # written once the server listens
        if not number:
            fail("Xvfb did not start")
        return ":" + number

    def accessibility_bus(self, env):
        self.start([bus_launcher(), "--launch-immediately"], env=env, stderr=subprocess.DEVNULL)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]

        def address():
            reply = subprocess.run(ask, env=env, capture_output=True, text=True, timeout=10)
            return reply.returncode == 0 and "unix:" in reply.stdout

        wait_for("the accessibility bus", address)

    def program(self, env):
        home = os.path.join(self.folder, "home")
        odbc = os.path.join(self.folder, "odbc")
        os.makedirs(home)
        os.makedirs(odbc)
        for name in ("odbcinst.ini", "odbc.ini"):
            open(os.path.join(odbc, name), "w").close()
        env.update(HOME=home, ODBCSYSINI=odbc, ODBCINI=os.path.join(odbc, "odbc.ini"))
        subprocess.run(
            ["bash", os.path.join(SOURCE, "scripts", "register-driver.sh"), self.build],
            env=env,
            check=True,
            stdout=subprocess.DEVNULL,
        )
        return self.start([os.path.join(self.build, "bin", "Project1")], env=env)


def role(node):
    return node.getRoleName()


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def states(node):
    return set(node.getState().getStates())


def dump(node, depth=0, lines=None):
    """Role and name of `node` and of everything below it, one line each."""
    import pyatspi

    lines = [] if lines is None else lines
    marks = [
        name
        for state, name in (
            (pyatspi.STATE_EXPANDED, "expanded"),
            (pyatspi.STATE_COLLAPSED, "collapsed"),
            (pyatspi.STATE_FOCUSED, "focused"),
            (pyatspi.STATE_MODAL, "modal"),
        )
        if state in states(node)
    ]
    suffix = f"  ({', '.join(marks)})" if marks else ""
    lines.append(f"{'  ' * depth}[{role(node)}] {node.name!r}{suffix}")
    for child in children(node):
        dump(child, depth + 1, lines)
    return lines


def find(node, wanted_role, name=None):
    """The nodes below `node` (itself included) of that role (and name)."""
    found = []
    if role(node) == wanted_role and (name is None or node.name == name):
        found.append(node)
    for child in children(node):
        found.extend(find(child, wanted_role, name))
    return found


def one(node, wanted_role, name=None):
    found = find(node, wanted_role, name)
    if len(found) != 1:
        fail(f"expected one {wanted_role} {name!r}, found {len(found)}:\n" + "\n".join(dump(node)))
    return found[0]


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("Press", "Toggle"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    fail(f"{node.name!r} offers no press or toggle action, only {names}")


def window(app, wanted_role):
    found = [w for w in children(app) if role(w) == wanted_role]
    return found[0] if len(found) == 1 else None


def check_main_window(frame, failures):
    import pyatspi

    expect = [
        ("the caption", frame.name == MAIN_CAPTION, frame.name),
        ("one tool bar", len(find(frame, "tool bar")) == 1, ""),
        ("one status bar", len(find(frame, "status bar")) == 1, ""),
    ]
    toolbar = one(frame, "tool bar")
    buttons = [b.name for b in children(toolbar)]
    expect.append(("the four visible buttons, unpadded", buttons == ["查询", "维护", "关于", "退出"], buttons))
    expect.append(("the toolbar named", toolbar.name == "工具栏", toolbar.name))
    status = one(frame, "status bar")
    expect.append(
        ("the status bar's panels readable", "电话：" in status.name and "网址：" in status.name, status.name)
    )
    tree = one(frame, "tree")
    expect.append(("the tree named", tree.name == "药物分类", tree.name))
    roots = children(tree)
    expect.append(("categories under the tree", len(roots) > 1, len(roots)))
    expect.append(("no column header", not find(frame, "table column header"), ""))
    expect.append(("no hidden edit", [t.name for t in find(frame, "text")] == ["药物详情"], ""))
    for name in ("产生目录树", "创建ACCESS"):
        expect.append((f"no hidden button {name}", not find(frame, "push button", name), ""))
    for node in roots:
        s = states(node)
        if pyatspi.STATE_EXPANDABLE in s and pyatspi.STATE_COLLAPSED not in s:
            expect.append((f"category {node.name} collapsed at start", False, ""))
        if node.childCount != 0:
            expect.append((f"collapsed category {node.name} shows no herbs", False, node.childCount))
    for what, ok, detail in expect:
        if not ok:
            failures.append(f"main window: {what} ({detail})")
    return tree


def check_expanding(tree, failures):
    """A category opened through its toggle action: its herbs nested below."""
    import pyatspi

    category = next(
        (n for n in children(tree) if pyatspi.STATE_EXPANDABLE in states(n)), None
    )
    if category is None:
        failures.append("tree: no expandable category")
        return []
    press(category)
    wait_for("the category to open", lambda: pyatspi.STATE_EXPANDED in states(category))
    herbs = children(category)
    if not herbs:
        failures.append(f"tree: opened category {category.name} shows no herbs")
    for herb in herbs:
        if role(herb) != role(category) or not herb.name or herb.childCount != 0:
            failures.append(f"tree: herb {herb.name!r} of {category.name} ({role(herb)})")
        if herb.parent.name != category.name:
            failures.append(f"tree: herb {herb.name!r} not under {category.name}")
    if pyatspi.STATE_COLLAPSED in states(category):
        failures.append(f"tree: opened category {category.name} still collapsed")
    opened = dump(category)
    press(category)
    wait_for("the category to close", lambda: category.childCount == 0)
    if pyatspi.STATE_COLLAPSED not in states(category):
        failures.append(f"tree: closed category {category.name} not collapsed")
    return opened


def check_about(dialog, failures):
    import pyatspi

    expect = [
        ("the caption", dialog.name == "关于", dialog.name),
        ("modal", pyatspi.STATE_MODAL in states(dialog), ""),
        ("the close button", [b.name for b in find(dialog, "push button")] == ["关闭"], ""),
    ]
    texts = find(dialog, "text")
    expect.append(("the notice named", [t.name for t in texts] == ["软件说明"], [t.name for t in texts]))
    if texts:
        text = texts[0].queryText()
        notice = text.getText(0, text.characterCount)
        expect.append(("the notice readable", "开发商：" in notice, notice))
    for what, ok, detail in expect:
        if not ok:
            failures.append(f"About dialog: {what} ({detail})")


def inner(build, dump_file):
    folder = tempfile.mkdtemp(prefix="herbal-accessibility-")
    session = Session(build, folder)
    try:
        env = dict(os.environ)
        env["DISPLAY"] = session.display()
        session.accessibility_bus(env)
        env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        env.pop("QT_ACCESSIBILITY", None)
        program = session.program(env)

        import pyatspi
        from gi.repository import Atspi

        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            if program.poll() is not None:
                fail(f"the program ended with code {program.returncode}")
            for app in children(desktop):
                if app is not None and app.get_process_id() == program.pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            return None

        app = wait_for("the program on the accessibility bus", application)
        frame = wait_for(
            "the main window with its tree",
            lambda: (w := window(app, "frame")) and w.name == MAIN_CAPTION and one(w, "tree").childCount and w,
        )
        failures = []
        tree = check_main_window(frame, failures)
        opened = check_expanding(tree, failures)
        lines = ["main window:"] + dump(frame) + ["", "a category opened (toggle action):"] + opened

        press(one(frame, "push button", "关于"))
        dialog = wait_for("the About dialog", lambda: window(app, "dialog"))
        wait_for("the About dialog's text", lambda: find(dialog, "text"))
        check_about(dialog, failures)
        lines += ["", "About dialog:"] + dump(dialog)
        press(one(dialog, "push button", "关闭"))
        wait_for("the About dialog to close", lambda: window(app, "dialog") is None)

        press(one(frame, "push button", "退出"))
        try:
            code = program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("the program did not end after Exit")
        if code != 0:
            failures.append(f"the program ended with code {code}")

        if dump_file:
            with open(dump_file, "w", encoding="utf-8") as out:
                out.write("\n".join(lines) + "\n")
        if failures:
            print("\n".join(lines))
            fail("\n  " + "\n  ".join(failures))
        print("\n".join(lines))
        print("passed")
    finally:
        session.stop()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    args = sys.argv[1:]
    dump_file = None
    if "--dump" in args:
        i = args.index("--dump")
        if i + 1 >= len(args):
            print(__doc__)
            sys.exit(2)
        dump_file = os.path.abspath(args[i + 1])
        del args[i : i + 2]
    if len(args) != 1:
        print(__doc__)
        sys.exit(2)
    build = os.path.abspath(args[0])
    if os.environ.get(INNER) == "1":
        inner(build, dump_file)
    else:
        outer(build)


if __name__ == "__main__":
    main()
