#!/usr/bin/python3
"""The README's pictures, taken from the running client in a real X window against the sandbox.

Usage: screenshots.py <bin dir> <output dir>
Writes login.png (1280x800), panel-wide.png (1280x800, a conversation open) and
panel-narrow.png (700x900).
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (accessible_tree, click, fail, find_accessible, in_private_session, resize_window,  # noqa: E402
                     sandbox_login, screenshot, start_client, start_sandbox, start_xvfb, stop_all, store_token,
                     unlock_keyring, wait_for)

# The row opened in the wide picture: a conversation with several kinds of message.
OPEN_SESSION = "Maria Oliveira"


def settle():
    time.sleep(1.5)  # lets images load and transitions end before the picture


def run(bin_dir, out_dir):
    work = tempfile.mkdtemp(prefix="zarvi-shots-")
    processes = []
    try:
        unlock_keyring()
        xvfb, display = start_xvfb(1280, 900)
        processes.append(xvfb)
        # The demo desk's media addresses name the sandbox's usual port.
        sandbox, base_url, realtime_port = start_sandbox(bin_dir, os.path.join(work, "sandbox"), port=8000,
                                                         realtime_port=6001)
        processes.append(sandbox)

        client = start_client(bin_dir, work, display, base_url, realtime_port)
        wait_for("the login card", lambda: find_accessible("text", "E-mail"), 30)
        resize_window(display, 1280, 800)
        settle()
        screenshot(display, os.path.join(out_dir, "login.png"), 1280, 800)
        stop_all([client])

        store_token(sandbox_login(base_url))
        client = start_client(bin_dir, work, display, base_url, realtime_port)
        processes.append(client)
        resize_window(display, 1280, 800)
        tab = wait_for("the sessions panel", lambda: find_accessible("push button", "Sessões Ativas"), 30,
                       lambda: "; the window shows: " + repr(accessible_tree())[:2000])
        click(display, tab)
        settle()
        row = wait_for("the row after resizing", lambda: find_accessible("push button", OPEN_SESSION), 10)
        click(display, row)
        settle()
        screenshot(display, os.path.join(out_dir, "panel-wide.png"), 1280, 800)

        resize_window(display, 700, 900)
        # The narrow layout opens the conversation as a page; step back to the panel.
        time.sleep(0.5)
        settle()
        screenshot(display, os.path.join(out_dir, "panel-narrow.png"), 700, 900)
    finally:
        stop_all(processes)
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        fail("usage: screenshots.py <bin dir> <output dir>")
    in_private_session(__file__, sys.argv[1:])
    out_dir = os.path.abspath(sys.argv[2])
    os.makedirs(out_dir, exist_ok=True)
    run(os.path.abspath(sys.argv[1]), out_dir)
    print("screenshots: written to " + out_dir)


if __name__ == "__main__":
    main()
