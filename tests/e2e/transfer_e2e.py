#!/usr/bin/python3
"""End to end: two operators of one desk, each in a built client of their own, against one
sandbox. The first hands a conversation to the second through the conversation header's menu
and the transfer dialog; the session leaves the first one's panel and arrives, over the
realtime channel, in the second one's. Then the first ends another session through the menu
and its confirmation, and that one leaves the panel too.

Each client has its own X display, settings and keyring (the token is kept under one fixed
key); both join one accessibility bus and are told apart there by process id.
Usage: transfer_e2e.py <bin dir>
"""
import json
import os
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (EMAIL, accessible_nodes, accessible_tree, click, conversation_menu_button, fail,  # noqa: E402
                     find_accessible, finish, in_private_session, is_showing, second_session, start_client,
                     start_sandbox, start_xvfb, type_login, unlock_keyring, wait_for, wait_still)

RECEIVER_ID = 8
RECEIVER_NAME = "Beatriz Lima"
RECEIVER_EMAIL = "beatriz@zarvi.dev"
RECEIVER_OWN = {"Gabriel Moreira", "Larissa Freitas"}
TRANSFERRED = "Maria Oliveira"
# Near the top of the giver's panel, on screen without scrolling.
ENDED = "Thiago Rocha"
# The giver's sessions that stay: some of them on screen shows the panel is still listing.
GIVER_STAYING = {"Ana Costa", "Pedro Santos", "Lucas Almeida", "Fernanda Ribeiro", "Rafael Gomes", "Camila Martins",
                 "Bruno Carvalho", "Juliana Ferreira", "Patrícia Dias"}
ROW_ROLES = ("list item", "push button")


class Window:
    """One client's window: its display for input, its process id for the accessibility tree."""

    def __init__(self, label, display, process):
        self.label, self.display, self.pid = label, display, process.pid

    def find(self, role, name):
        node = find_accessible(role, name, pid=self.pid)
        return node if node is not None and is_showing(node) else None

    def rows(self):
        """The names of the session rows on screen."""
        names = set()
        for node in accessible_nodes(pid=self.pid):
            try:
                if node.get_role_name() in ROW_ROLES and is_showing(node):
                    names.add(node.get_name())
            except Exception:
                pass  # a row that went away while we looked
        return names

    def shown(self):
        return "; %s's window shows: %s" % (self.label, repr(accessible_tree(pid=self.pid))[:3000])

    def wait(self, what, predicate, timeout=20):
        return wait_for(what + " in " + self.label + "'s window", predicate, timeout, self.shown)

    def click_when_still(self, what, find, timeout=20):
        click(self.display, wait_still(what + " in " + self.label + "'s window", find, timeout, self.shown))

    def press(self, role, name, timeout=20):
        self.click_when_still("%s %r" % (role, name), lambda: self.find(role, name), timeout)

    def log_in(self, email):
        self.wait("the login card", lambda: self.find("text", "E-mail"), 30)
        type_login(self.display, email)
        self.press("push button", "Sessões Ativas", 30)

    def open_row(self, name):
        def row():
            return next((node for node in map(lambda role: self.find(role, name), ROW_ROLES) if node), None)
        self.click_when_still("the row of " + name, row)

    def open_menu_entry(self, entry):
        self.click_when_still("the conversation's menu button", lambda: conversation_menu_button(self.pid))
        self.press("menu item", entry)


def subscribers(base_url, channel):
    """How many realtime connections hear the channel: a probe no client listens for is published
    on it, and the sandbox tells to how many it went."""
    body = json.dumps({"channel": channel, "event": "E2eProbe", "data": {}}).encode()
    request = urllib.request.Request(base_url + "/__sandbox/events", data=body,
                                     headers={"content-type": "application/json"})
    return json.loads(urllib.request.urlopen(request, timeout=10).read())["delivered"]


def run(bin_dir):
    work = tempfile.mkdtemp(prefix="zarvi-e2e-")
    processes = []
    try:
        unlock_keyring()
        xvfb, display_a = start_xvfb(1280, 800)
        processes.append(xvfb)
        xvfb, display_b = start_xvfb(1280, 800)
        processes.append(xvfb)
        sandbox, base_url, realtime_port = start_sandbox(bin_dir, os.path.join(work, "sandbox"))
        processes.append(sandbox)

        folder_a = os.path.join(work, "a")
        os.makedirs(folder_a)
        client = start_client(bin_dir, folder_a, display_a, base_url, realtime_port)
        processes.append(client)
        a = Window("the giver", display_a, client)
        env_b = second_session(work, processes)
        folder_b = os.path.join(work, "b")
        os.makedirs(folder_b)
        client = start_client(bin_dir, folder_b, display_b, base_url, realtime_port, env_b)
        processes.append(client)
        b = Window("the receiver", display_b, client)

        a.log_in(EMAIL)
        b.log_in(RECEIVER_EMAIL)
        b.wait("the receiver's own sessions", lambda: RECEIVER_OWN <= b.rows())
        if TRANSFERRED in b.rows():
            fail("the receiver lists %s before the transfer" % TRANSFERRED)
        # The transfer's event goes out once; the receiver has to be listening by then.
        wait_for("the receiver's realtime subscription", lambda: subscribers(base_url, "private-user.%d" % RECEIVER_ID),
                 30)

        a.wait("the row of " + TRANSFERRED, lambda: TRANSFERRED in a.rows())
        a.open_row(TRANSFERRED)
        a.open_menu_entry("Transferir")
        a.press("push button", RECEIVER_NAME)
        a.press("push button", "Transferir Atendimento")
        a.wait("the transfer's success", lambda: a.find("alert", "Atendimento transferido com sucesso!"))
        a.wait("the transferred session gone from the panel",
               lambda: TRANSFERRED not in a.rows() and a.rows() & GIVER_STAYING)
        b.wait("the transferred session arriving", lambda: TRANSFERRED in b.rows())
        if not RECEIVER_OWN <= b.rows():
            fail("the receiver's own sessions left its panel when the transfer came" + b.shown())
        print("e2e: %s went from the giver's panel to %s's" % (TRANSFERRED, RECEIVER_NAME), flush=True)

        a.open_row(ENDED)
        a.open_menu_entry("Finalizar")
        a.press("push button", "Sim")
        a.wait("the end's success", lambda: a.find("alert", "Sessão finalizada com sucesso."))
        a.wait("the ended session gone from the panel", lambda: ENDED not in a.rows() and a.rows() & GIVER_STAYING)
        print("e2e: %s was ended and left the giver's panel" % ENDED, flush=True)
    finally:
        finish(processes, work)


def main():
    if len(sys.argv) < 2:
        fail("usage: transfer_e2e.py <bin dir>")
    in_private_session(__file__, sys.argv[1:])
    run(os.path.abspath(sys.argv[1]))
    print("e2e: passed")


if __name__ == "__main__":
    main()
