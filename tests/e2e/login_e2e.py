#!/usr/bin/python3
"""End to end: the built client in a real X window (Xvfb) against a fresh sandbox.

Logs in through the keyboard alone (xdotool sends real key events to the window), then reads
the window's accessibility tree over AT-SPI, as a screen reader or a UI-automation tool would,
and checks that the sessions panel lists the operator's sessions as the sandbox has them.

Runs itself inside a private D-Bus session with an unlocked keyring (the client keeps its token
in the Secret Service), so it needs nothing of the caller's desktop.
Usage: login_e2e.py <bin dir>
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

EMAIL = "operador@zarvi.dev"
PASSWORD = "zarvi-demo"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, predicate, timeout, seen=lambda: ""):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what + seen())


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    if not display:
        fail("Xvfb did not start")
    return xvfb, ":" + display


def start_sandbox(bin_dir, data_dir):
    sandbox = subprocess.Popen([os.path.join(bin_dir, "zarvi-sandbox"), "--port", "0", "--realtime-port", "0",
                                "--data-dir", data_dir], stderr=subprocess.PIPE, text=True)
    ready = re.compile(r"REST on (http://\S+), realtime on ws://[^:]+:(\d+)/")
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        line = sandbox.stderr.readline()
        match = ready.search(line)
        if match:
            return sandbox, match.group(1), match.group(2)
    fail("the sandbox did not come up")


def sandbox_session_names(base_url):
    body = json.dumps({"email": EMAIL, "password": PASSWORD, "device_name": "e2e"}).encode()
    request = urllib.request.Request(base_url + "/app/sanctum/token", data=body,
                                     headers={"content-type": "application/json", "accept": "application/json"})
    token = urllib.request.urlopen(request, timeout=10).read().decode().strip()
    request = urllib.request.Request(base_url + "/app/operator/active-sessions",
                                     headers={"accept": "application/json", "authorization": "Bearer " + token})
    sessions = json.loads(urllib.request.urlopen(request, timeout=10).read())
    if isinstance(sessions, dict):
        sessions = sessions.get("data", sessions.get("sessions", []))
    return {s["costumer"]["name"] for s in sessions}


def accessible_tree(app_name):
    """Every (role, name) under the application's windows, read over AT-SPI."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    desktop = Atspi.get_desktop(0)
    found = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or (app_name is not None and app.get_name() != app_name):
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                found.append((node.get_role_name(), node.get_name()))
                stack.extend(node.get_child_at_index(k) for k in range(node.get_child_count()))
            except Exception:
                pass  # a node that went away while we walked
    return found


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=True,
                   stdout=subprocess.DEVNULL)


def inner(bin_dir):
    work = tempfile.mkdtemp(prefix="zarvi-e2e-")
    processes = []
    try:
        keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="zarvi",
                                 capture_output=True, text=True, check=True)
        for line in keyring.stdout.splitlines():
            key, _, value = line.partition("=")
            if key:
                os.environ[key] = value

        xvfb, display = start_xvfb()
        processes.append(xvfb)
        sandbox, base_url, realtime_port = start_sandbox(bin_dir, os.path.join(work, "sandbox"))
        processes.append(sandbox)
        expected = sandbox_session_names(base_url)
        if not expected:
            fail("the sandbox has no active sessions for the operator")

        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_QUICK_BACKEND="software",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), QT_ACCESSIBILITY="1")
        client = subprocess.Popen([os.path.join(bin_dir, "zarvi"), "--server-url", base_url,
                                   "--realtime-port", realtime_port], env=env,
                                  stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "client.log"), "w"))
        processes.append(client)

        def login_field_shown():
            return any(role == "text" and name == "E-mail" for role, name in accessible_tree("Zarvi"))
        wait_for("the login card", login_field_shown, 30, lambda: "; apps: " + repr(accessible_tree(None)))

        # The e-mail field has the focus on arrival; Enter moves on to the password, Enter again
        # submits. Nothing here clicks.
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "zarvi"],
                                env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                                timeout=30).stdout.split()
        if not window:
            fail("no client window on the display")
        xdotool(display, "windowfocus", "--sync", window[0])
        xdotool(display, "type", "--delay", "20", EMAIL)
        xdotool(display, "key", "Return")
        xdotool(display, "type", "--delay", "20", PASSWORD)
        xdotool(display, "key", "Return")

        # A list builds only the rows it shows, so the rows on screen are what can be checked:
        # enough of them, each named after one of the operator's sessions.
        wanted = min(len(expected), 4)

        def panel_lists_sessions():
            names = {name for role, name in accessible_tree("Zarvi") if role in ("push button", "list item")}
            shown = names & expected
            return shown if len(shown) >= wanted else None
        def what_is_shown():
            return "; the window shows: " + repr(accessible_tree("Zarvi"))[:3000]
        names = wait_for("the panel's sessions", panel_lists_sessions, 30, what_is_shown)
        print("e2e: after a keyboard login the panel shows %d of the operator's %d sessions: %s"
              % (len(names), len(expected), ", ".join(sorted(names))), flush=True)
        if client.poll() is not None:
            fail("the client exited early")
    finally:
        for process in reversed(processes):
            process.terminate()
        for process in reversed(processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        if os.environ.get("ZARVI_E2E_KEEP") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("e2e: kept " + work)


def main():
    if len(sys.argv) < 2:
        fail("usage: login_e2e.py <bin dir>")
    for tool in ("Xvfb", "xdotool", "dbus-run-session", "gnome-keyring-daemon"):
        if shutil.which(tool) is None:
            fail(tool + " is missing; run scripts/bootstrap")
    if os.environ.get("ZARVI_E2E_INNER") != "1":
        env = dict(os.environ, ZARVI_E2E_INNER="1")
        sys.exit(subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(__file__), *sys.argv[1:]],
                                env=env).returncode)
    inner(os.path.abspath(sys.argv[1]))
    print("e2e: passed")


if __name__ == "__main__":
    main()
