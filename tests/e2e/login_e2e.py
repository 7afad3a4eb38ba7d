#!/usr/bin/python3
"""End to end: the built client in a real X window (Xvfb) against a fresh sandbox.

Logs in through the keyboard alone (xdotool sends real key events to the window), then reads
the window's accessibility tree over AT-SPI, as a screen reader or a UI-automation tool would,
and checks that the sessions panel lists the operator's sessions as the sandbox has them.

Runs itself inside a private D-Bus session with an unlocked keyring (the client keeps its token
in the Secret Service), so it needs nothing of the caller's desktop.
Usage: login_e2e.py <bin dir>
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (accessible_tree, fail, finish, in_private_session, sandbox_session_names,  # noqa: E402
                     start_client, start_sandbox, start_xvfb, type_login, unlock_keyring, wait_for)


def run(bin_dir):
    work = tempfile.mkdtemp(prefix="zarvi-e2e-")
    processes = []
    try:
        unlock_keyring()
        xvfb, display = start_xvfb(1280, 800)
        processes.append(xvfb)
        sandbox, base_url, realtime_port = start_sandbox(bin_dir, os.path.join(work, "sandbox"))
        processes.append(sandbox)
        expected = sandbox_session_names(base_url)
        if not expected:
            fail("the sandbox has no active sessions for the operator")
        client = start_client(bin_dir, work, display, base_url, realtime_port)
        processes.append(client)

        def login_field_shown():
            return any(role == "text" and name == "E-mail" for role, name in accessible_tree())
        wait_for("the login card", login_field_shown, 30, lambda: "; apps: " + repr(accessible_tree(None)))

        # The e-mail field has the focus on arrival; Enter moves on to the password, Enter again
        # submits. Nothing here clicks.
        type_login(display)

        # A list builds only the rows it shows, so the rows on screen are what can be checked:
        # enough of them, each named after one of the operator's sessions.
        wanted = min(len(expected), 4)

        def panel_lists_sessions():
            names = {name for role, name in accessible_tree() if role in ("push button", "list item")}
            shown = names & expected
            return shown if len(shown) >= wanted else None

        def what_is_shown():
            return "; the window shows: " + repr(accessible_tree())[:3000]
        names = wait_for("the panel's sessions", panel_lists_sessions, 30, what_is_shown)
        print("e2e: after a keyboard login the panel shows %d of the operator's %d sessions: %s"
              % (len(names), len(expected), ", ".join(sorted(names))), flush=True)
        if client.poll() is not None:
            fail("the client exited early")
    finally:
        finish(processes, work)


def main():
    if len(sys.argv) < 2:
        fail("usage: login_e2e.py <bin dir>")
    for tool in ("Xvfb", "xdotool", "dbus-run-session", "gnome-keyring-daemon"):
        if shutil.which(tool) is None:
            fail(tool + " is missing; run scripts/bootstrap")
    in_private_session(__file__, sys.argv[1:])
    run(os.path.abspath(sys.argv[1]))
    print("e2e: passed")


if __name__ == "__main__":
    main()
