#!/usr/bin/env python3
"""The client as a desktop program: its command line, one instance per user, the window that
opens where it was left, and the log file. Each start runs offscreen with folders of its own."""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG" % path)
    return struct.unpack(">II", header[16:24])


class Desk:
    def __init__(self, bin_dir, root):
        self.client = os.path.join(bin_dir, "zarvi")
        self.root = root
        self.runtime = os.path.join(root, "runtime")
        self.state = os.path.join(root, "state")
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software", HOME=root,
                        XDG_RUNTIME_DIR=self.runtime, XDG_STATE_HOME=self.state,
                        XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_DATA_HOME=os.path.join(root, "data"))
        # No keyring here: the client starts on its login page without asking any.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    def run(self, *args, timeout=30, **extra):
        return subprocess.run([self.client, *args], env=dict(self.env, **extra), capture_output=True, text=True,
                              timeout=timeout)

    def start(self):
        return subprocess.Popen([self.client], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(self.root, "first.err"), "w"))

    def screenshot(self, name):
        path = os.path.join(self.root, name)
        done = self.run(timeout=60, ZARVI_SCREENSHOT=path, ZARVI_SCREENSHOT_DELAY_MS="800")
        if done.returncode != 0:
            fail("a start with a screenshot ended with %d: %s" % (done.returncode, done.stderr[-2000:]))
        return png_size(path)

    def placement(self):
        with open(os.path.join(self.state, "zarvi", "window.ini")) as f:
            text = f.read()
        match = re.search(r"geometry=@Rect\((-?\d+) (-?\d+) (\d+) (\d+)\)", text)
        if not match:
            fail("window.ini holds no geometry: %r" % text)
        return tuple(int(v) for v in match.groups()), "maximized=true" in text

    def place(self, x, y, w, h, maximized=False):
        with open(os.path.join(self.state, "zarvi", "window.ini"), "w") as f:
            f.write("[window]\ngeometry=@Rect(%d %d %d %d)\nmaximized=%s\n" % (x, y, w, h, str(maximized).lower()))


def wait_until(what, predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def command_line(desk):
    shown = desk.run("--help")
    if shown.returncode != 0 or "--server-url <value>" not in shown.stdout or "Exit codes:" not in shown.stdout:
        fail("--help: %d %r" % (shown.returncode, shown.stdout[:400]))
    version = desk.run("--version")
    if version.returncode != 0 or not re.match(r"zarvi \d+\.\d+\.\d+ \(build \d+, commit \S+, \S+\)$",
                                               version.stdout.strip()):
        fail("--version: %d %r" % (version.returncode, version.stdout))
    for args in (["--no-such-option"], ["--stall-timeout", "0"], ["stray"]):
        refused = desk.run(*args)
        if refused.returncode != 2 or refused.stderr.count("\n") != 1:
            fail("%s: exit %d, stderr %r" % (args, refused.returncode, refused.stderr))
    sandbox = os.path.join(os.path.dirname(desk.client), "zarvi-sandbox")
    for args, code, needle in ((["--help"], 0, "--fixtures <dir>"), (["--version"], 0, "zarvi-sandbox "),
                               (["--no-such-option"], 2, "no-such-option")):
        done = subprocess.run([sandbox, *args], capture_output=True, text=True, timeout=20)
        if done.returncode != code or needle not in done.stdout + done.stderr:
            fail("zarvi-sandbox %s: exit %d, %r" % (args, done.returncode, (done.stdout + done.stderr)[:300]))
    print("command line: --help, --version and three refusals with exit code 2; the sandbox's likewise", flush=True)


def one_instance(desk):
    first = desk.start()
    try:
        wait_until("the first client's socket", lambda: os.path.exists(os.path.join(desk.runtime, "zarvi.socket")), 30)
        began = time.monotonic()
        second = desk.run(timeout=20)
        took = time.monotonic() - began
        if second.returncode != 0 or "already running" not in second.stderr:
            fail("the second start: exit %d, %r" % (second.returncode, second.stderr))
        log = os.path.join(desk.state, "zarvi", "zarvi.log")
        wait_until("the first client to be asked forward",
                   lambda: "bringing it forward" in open(log, encoding="utf-8").read(), 10)
        if first.poll() is not None:
            fail("the first client ended when a second one started")
        print("one instance: a second start left after %.2f s and the first came forward" % took, flush=True)
    finally:
        # A crash: the lock and the socket stay behind.
        first.send_signal(signal.SIGKILL)
        first.wait(10)
    if not os.path.exists(os.path.join(desk.runtime, "zarvi.lock")):
        fail("the crashed client left no lock: the stale case is not tested")
    size = desk.screenshot("after-crash.png")
    print("one instance: after a crash the next start ran (window %dx%d)" % size, flush=True)


def remembered_window(desk):
    shutil.rmtree(os.path.join(desk.state, "zarvi"), ignore_errors=True)
    first_size = desk.screenshot("first.png")
    (x, y, w, h), maximized = desk.placement()
    if (w, h) != first_size or maximized:
        fail("the first start's window %s was kept as %s" % (first_size, (x, y, w, h, maximized)))
    desk.place(30, 40, 600, 500)
    if desk.screenshot("kept.png") != (600, 500) or desk.placement() != ((30, 40, 600, 500), False):
        fail("a kept place was not used: %s" % (desk.placement(),))
    desk.place(30, 40, 600, 500, maximized=True)
    size = desk.screenshot("maximized.png")
    if size[0] <= 600 or size[1] <= 500 or desk.placement() != ((30, 40, 600, 500), True):
        fail("maximised: window %s, kept %s" % (size, desk.placement()))
    desk.place(5000, 4000, 600, 500)
    size = desk.screenshot("offscreen.png")
    (x, y, w, h), _ = desk.placement()
    if size != (600, 500) or not (0 <= x < first_size[0] and 0 <= y < first_size[1]):
        fail("a place off every screen was kept: window %s at %s" % (size, (x, y)))
    print("window: first start %dx%d, a kept place, maximised, and one off the screens brought back to %d,%d"
          % (first_size + (x, y)), flush=True)


def log_file(desk):
    log = os.path.join(desk.state, "zarvi", "zarvi.log")
    mode = os.stat(log).st_mode & 0o777
    lines = open(log, encoding="utf-8").read().splitlines()
    dated = [l for l in lines if re.match(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+ (debug|info|warning|critical): ", l)]
    if mode != 0o600 or not lines or len(dated) != len(lines):
        fail("log file: mode %o, %d lines, %d well formed" % (mode, len(lines), len(dated)))
    print("log: %d lines in %s, mode 600" % (len(lines), log), flush=True)


def main():
    bin_dir = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zarvi-desktop-")
    try:
        desk = Desk(bin_dir, root)
        command_line(desk)
        one_instance(desk)
        remembered_window(desk)
        log_file(desk)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
