#!/usr/bin/python3
"""End to end: a conversation in the built client, in a real X window against a fresh sandbox.

Logs in by typing, opens a conversation from the panel, writes and sends a text with the
keyboard, then has the sandbox deliver a customer's reply over the realtime channel, and checks
through the window's accessibility tree that both messages are in the conversation. Last, text
pasted into the composer with the middle mouse button (X11's selection, no key pressed) brings
the send button, which sends it.
Usage: chat_e2e.py <bin dir>
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (accessible_tree, centre_of, check_logs_hold_no_secrets, click, fail,  # noqa: E402
                     find_accessible, finish, in_private_session, is_showing, log_in_and_open, start_desk,
                     unlock_keyring, wait_for, xdotool)

SESSION_ID = 101
CUSTOMER = "Maria Oliveira"
FIELD = "Escreva sua mensagem..."


def names_containing(text):
    return [name for _role, name in accessible_tree() if name and text in name]


def customer_reply(base_url, text):
    now = time.strftime("%Y-%m-%dT%H:%M:%S.000000Z", time.gmtime())
    message = {"id": 990001, "chat_session_id": SESSION_ID, "token": "wamid.e2e", "from": "costumer", "type": "text",
               "has_media": 0, "is_forwarded": 0, "is_status": 0, "is_starred": 0, "is_edited": 0, "broadcast": 0,
               "message": text, "status": "4", "created_at": now, "updated_at": now, "costumer_id": 501,
               "user_id": None, "human_date": "hoje", "location": None, "reply_to": None, "reactions": []}
    body = json.dumps({"channel": "private-user.7", "event": "NewActiveMessageEvent",
                       "data": {"message": message}}).encode()
    request = urllib.request.Request(base_url + "/__sandbox/events", data=body,
                                     headers={"content-type": "application/json"})
    urllib.request.urlopen(request, timeout=10).read()


def run(bin_dir):
    work = tempfile.mkdtemp(prefix="zarvi-e2e-")
    processes = []
    try:
        unlock_keyring()
        display, base_url, shown = start_desk(bin_dir, work, processes)
        log_in_and_open(display, CUSTOMER, shown)

        field = wait_for("the composer", lambda: find_accessible("text", FIELD), 30, shown)
        click(display, field)
        sent = "Teste ponta a ponta %d" % os.getpid()
        xdotool(display, "type", "--delay", "20", sent)
        xdotool(display, "key", "Return")
        wait_for("the sent message in the conversation", lambda: names_containing(sent), 20, shown)

        reply = "Resposta do cliente %d" % os.getpid()
        customer_reply(base_url, reply)
        wait_for("the customer's reply in the conversation", lambda: names_containing(reply), 20, shown)
        if not names_containing(sent):
            fail("the sent message left the conversation when the reply came")
        print("e2e: sent %r and received %r in the conversation with %s" % (sent, reply, CUSTOMER), flush=True)

        hidden = find_accessible("push button", "Enviar mensagem")
        if hidden is not None and is_showing(hidden):
            fail("the send button shows over an empty composer")
        pasted = "Colado com o mouse %d" % os.getpid()
        subprocess.run(["xclip", "-selection", "primary"], input=pasted.encode(), check=True, timeout=10,
                       env=dict(os.environ, DISPLAY=display))
        x, y = centre_of(wait_for("the composer", lambda: find_accessible("text", FIELD), 10, shown))
        xdotool(display, "mousemove", "--sync", str(x), str(y), "click", "2")
        def send_button():
            node = find_accessible("push button", "Enviar mensagem")
            return node if node is not None and is_showing(node) else None
        send = wait_for("the send button shown after a mouse paste", send_button, 10, shown)
        click(display, send)
        wait_for("the pasted message in the conversation", lambda: names_containing(pasted), 20, shown)
        print("e2e: a mouse paste brought the send button and sent %r" % pasted, flush=True)
        check_logs_hold_no_secrets(work, base_url)
    finally:
        finish(processes, work)


def main():
    if len(sys.argv) < 2:
        fail("usage: chat_e2e.py <bin dir>")
    in_private_session(__file__, sys.argv[1:])
    run(os.path.abspath(sys.argv[1]))
    print("e2e: passed")


if __name__ == "__main__":
    main()
