#!/usr/bin/python3
"""The README's pictures, taken from the running client in a real X window against the sandbox.

Usage: screenshots.py <bin dir> <output dir>
Writes login.png (1280x800), panel-wide.png (1280x800, a conversation open), panel-narrow.png
(700x900), conversation-{newest,middle,earlier,oldest}.png (1280x800, one conversation holding every kind
of message, scrolled from its newest message to its oldest), conversation-narrow.png (700x900),
emoji-panel{,-narrow}.png, menu.png (1280x800, the conversation header's menu open) and
transfer-dialog.png (1280x800, the transfer dialog listing the operators) and new-conversation.png
(1280x800, the new-conversation form with a number typed), location-picker.png (the saved places
sheet, one chosen), scheduled-messages.png (the list of all scheduled messages), schedule-date-picker.png
(the wheels), schedule-form.png (a new scheduled message being written) and shortcuts.png (the
keyboard shortcuts list, F1) and failed-send.png (a text the server refused, with its retry).
"""
import copy
import json
import os
import shutil
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (accessible_tree, centre_of, click, conversation_menu_button, fail, find_accessible,  # noqa: E402
                     in_private_session, is_showing, resize_window, sandbox_login, screenshot, start_client,
                     start_sandbox, start_xvfb, stop_all, store_token, unlock_keyring, wait_for, wait_still, xdotool)

# The row opened in the pictures; its conversation is given one message of every kind.
OPEN_SESSION = "Maria Oliveira"
OPEN_SESSION_ID = 101
CUSTOMER_ID = 501
# One of the operators the transfer dialog lists.
TRANSFER_OPERATOR = "Beatriz Lima"
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sandbox", "fixtures")


def showcase_fixtures(folder):
    """The demo desk, with the open conversation holding every kind of message the desk has:
    texts with emphasis, a reaction, a quote, an edited and a deleted one, audio, image, sticker,
    video, document, link, location, a shared contact and a business card, over two days."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(FIXTURES):
        if name.endswith(".json"):
            shutil.copy(os.path.join(FIXTURES, name), folder)
    with open(os.path.join(FIXTURES, "sessions.json")) as f:
        sessions = json.load(f)
    by_id = {m["id"]: m for s in sessions for m in s.get("messages", [])}
    # (message borrowed from the demo desk, day, time, changes)
    script = [
        (1001, "15", "12:00", {}),
        (1002, "15", "12:01", {}),
        (1003, "15", "12:03", {}),
        (1009, "15", "12:05", {"message": "http://127.0.0.1:8000/media/demo/caixa-amassada.jpg"}),
        (1017, "15", "12:07", {}),
        (1010, "15", "12:08", {}),
        (1024, "15", "12:10", {}),
        (1029, "15", "12:12", {}),
        (1027, "15", "12:13", {}),
        (1032, "16", "09:00", {}),
        (1015, "16", "09:02", {}),
        (1020, "16", "09:04", {}),
        (1006, "16", "09:06", {}),
        (1030, "16", "09:08", {"message": "<b>Operador Demo</b>: Anotado! A troca sai *sem custo*."}),
        (1005, "16", "09:10", {}),
        (1007, "16", "09:15", {}),
    ]
    messages = []
    for n, (source, day, clock, changes) in enumerate(script):
        message = copy.deepcopy(by_id[source])
        message.update(changes)
        message["id"] = 1900001 + n
        message["token"] = "wamid.showcase.%d" % n
        message["chat_session_id"] = OPEN_SESSION_ID
        if message["from"] == "costumer":
            message["costumer_id"] = CUSTOMER_ID
        stamp = "2026-12-%sT%s:00.000000Z" % (day, clock)
        message["created_at"] = message["updated_at"] = stamp
        for reaction in message.get("reactions", []):
            reaction["chat_message_id"] = message["id"]
        if "quoted_id" in message:
            message["quoted_id"] = 1900002  # the operator's greeting, as in the demo
        messages.append(message)
    for session in sessions:
        if session["id"] == OPEN_SESSION_ID:
            session["messages"] = messages
    with open(os.path.join(folder, "sessions.json"), "w") as f:
        json.dump(sessions, f, ensure_ascii=False)


def scroll(display, node, notches):
    """Turns the mouse wheel over the node: up for positive notches."""
    x, y = centre_of(node)
    xdotool(display, "mousemove", "--sync", str(x), str(y))
    for _ in range(abs(notches)):
        xdotool(display, "click", "4" if notches > 0 else "5")


# Wheel notches between the conversation pictures.
SCROLL_NOTCHES = 6


def open_emoji_panel(display):
    """Opens the composer's emoji panel on its first category (a fresh profile has no recents)."""
    click(display, wait_for("the emoji button", lambda: find_accessible("push button", "Emojis"), 10))
    click(display, wait_for("the first category", lambda: find_accessible("push button", "Smileys e emoções"), 10))
    xdotool(display, "mousemove", "--sync", "1", "1")  # no tooltip in the picture
    settle()


def shown_node(role, name):
    node = find_accessible(role, name)
    return node if node is not None and is_showing(node) else None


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
        fixtures = os.path.join(work, "fixtures")
        showcase_fixtures(fixtures)
        sandbox, base_url, realtime_port = start_sandbox(bin_dir, os.path.join(work, "sandbox"),
                                                         ["--fixtures", fixtures], port=8000, realtime_port=6001)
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
        screenshot(display, os.path.join(out_dir, "conversation-newest.png"), 1280, 800)
        messages = wait_for("the message list", lambda: find_accessible("list", "Mensagens"), 10,
                            lambda: "; the window shows: " + repr(accessible_tree())[:2000])
        for name, notches in (("conversation-middle.png", SCROLL_NOTCHES), ("conversation-earlier.png", SCROLL_NOTCHES),
                              ("conversation-oldest.png", 4 * SCROLL_NOTCHES)):
            scroll(display, messages, notches)
            settle()
            screenshot(display, os.path.join(out_dir, name), 1280, 800)
        open_emoji_panel(display)
        screenshot(display, os.path.join(out_dir, "emoji-panel.png"), 1280, 800)
        xdotool(display, "key", "Escape")
        time.sleep(0.5)

        resize_window(display, 700, 900)
        # The narrow layout opens the conversation as a page; step back to the panel.
        time.sleep(0.5)
        settle()
        screenshot(display, os.path.join(out_dir, "panel-narrow.png"), 700, 900)

        row = wait_for("the row in the narrow panel", lambda: find_accessible("push button", OPEN_SESSION), 10)
        click(display, row)
        settle()
        screenshot(display, os.path.join(out_dir, "conversation-narrow.png"), 700, 900)
        open_emoji_panel(display)
        screenshot(display, os.path.join(out_dir, "emoji-panel-narrow.png"), 700, 900)
        # Escape closes the emoji panel, then leaves the conversation's page for the panel.
        xdotool(display, "key", "Escape")
        time.sleep(0.5)
        xdotool(display, "key", "Escape")

        # Back to the wide layout, last, so the pictures above are taken as they always were.
        resize_window(display, 1280, 800)

        def seen():
            return "; the window shows: " + repr(accessible_tree())[:2000]
        row = wait_still("the row in the wide panel", lambda: shown_node("push button", OPEN_SESSION), 10, seen)
        if conversation_menu_button() is None:
            click(display, row)
        click(display, wait_still("the conversation's menu button", conversation_menu_button, 10, seen))
        wait_still("the menu's last entry", lambda: shown_node("menu item", "Finalizar"), 10, seen)
        xdotool(display, "mousemove", "--sync", "1", "1")  # no tooltip or highlighted entry in the picture
        settle()
        screenshot(display, os.path.join(out_dir, "menu.png"), 1280, 800)

        click(display, wait_still("the transfer entry", lambda: shown_node("menu item", "Transferir"), 10, seen))
        wait_still("the operators", lambda: shown_node("push button", TRANSFER_OPERATOR), 10, seen)
        xdotool(display, "mousemove", "--sync", "1", "1")
        settle()
        screenshot(display, os.path.join(out_dir, "transfer-dialog.png"), 1280, 800)

        xdotool(display, "key", "Escape")
        click(display, wait_still("the person-add button", lambda: shown_node("push button", "Iniciar Atendimento"),
                                  10, seen))
        wait_still("the form's phone field", lambda: shown_node("text", "Telefone"), 10, seen)
        click(display, shown_node("text", "Telefone"))
        xdotool(display, "type", "--delay", "40", "(11) 91234-5678")
        xdotool(display, "mousemove", "--sync", "1", "1")
        settle()
        screenshot(display, os.path.join(out_dir, "new-conversation.png"), 1280, 800)
        xdotool(display, "key", "Escape")

        click(display, wait_still("the paper-clip", lambda: shown_node("push button", "Anexar"), 10, seen))
        click(display, wait_still("the places entry", lambda: shown_node("list item", "Localização"), 10, seen))
        click(display, wait_still("a saved place", lambda: shown_node("list item", "Loja Centro"), 10, seen))
        xdotool(display, "mousemove", "--sync", "1", "1")
        settle()
        screenshot(display, os.path.join(out_dir, "location-picker.png"), 1280, 800)
        xdotool(display, "key", "Escape")

        click(display, wait_still("the scheduled-messages button",
                                  lambda: shown_node("push button", "Mensagens Agendadas"), 10, seen))
        wait_still("the scheduled messages", lambda: shown_node("push button", "Agendar mensagem"), 10, seen)
        xdotool(display, "mousemove", "--sync", "1", "1")
        settle()
        screenshot(display, os.path.join(out_dir, "scheduled-messages.png"), 1280, 800)
        click(display, shown_node("push button", "Agendar mensagem"))
        wait_still("the scheduling form", lambda: shown_node("push button", "Agendar"), 10, seen)
        click(display, wait_still("the channel box", lambda: shown_node("combo box", "Canal"), 10, seen))
        click(display, wait_still("a channel", lambda: shown_node("list item", "Atendimento - (5511999990001)"), 10,
                                  seen))
        click(display, wait_still("the message field",
                                  lambda: shown_node("text", "Digite a mensagem que será enviada"), 10, seen))
        xdotool(display, "type", "--delay", "20", "Seu cupom de aniversario chegou!")
        click(display, wait_still("the date box", lambda: shown_node("push button", "Data e Hora: Selecione a data"),
                                  10, seen))
        wait_still("the wheels", lambda: shown_node("push button", "Confirmar"), 10, seen)
        xdotool(display, "mousemove", "--sync", "1", "1")
        settle()
        screenshot(display, os.path.join(out_dir, "schedule-date-picker.png"), 1280, 800)
        click(display, shown_node("push button", "Confirmar"))
        time.sleep(0.5)
        xdotool(display, "mousemove", "--sync", "1", "1")
        settle()
        screenshot(display, os.path.join(out_dir, "schedule-form.png"), 1280, 800)

        # The form, then the list; Escape closes one at a time.
        for _ in range(2):
            xdotool(display, "key", "Escape")
            time.sleep(0.7)
        wait_for("the scheduling dialogs closed", lambda: shown_node("push button", "Agendar mensagem") is None, 10, seen)
        xdotool(display, "key", "F1")
        wait_still("the shortcuts list", lambda: shown_node("push button", "Fechar"), 10, seen)
        xdotool(display, "mousemove", "--sync", "1", "1")
        settle()
        screenshot(display, os.path.join(out_dir, "shortcuts.png"), 1280, 800)

        # A text the server refuses stays as a failed bubble with its reason and two actions.
        xdotool(display, "key", "Escape")
        wait_for("the shortcuts list closed", lambda: shown_node("push button", "Fechar") is None, 10, seen)
        fault = urllib.request.Request(base_url + "/__sandbox/faults", headers={"content-type": "application/json"},
                                       data=json.dumps({"path": "/app/message/text", "status": 500}).encode())
        urllib.request.urlopen(fault, timeout=10).read()
        xdotool(display, "key", "ctrl+l")
        xdotool(display, "type", "--delay", "20", "Seu pedido saiu para entrega hoje.")
        xdotool(display, "key", "Return")
        wait_still("the failed bubble", lambda: shown_node("push button", "Tentar novamente"), 10, seen)
        xdotool(display, "mousemove", "--sync", "1", "1")
        time.sleep(4.5)  # the message bar fades
        settle()
        screenshot(display, os.path.join(out_dir, "failed-send.png"), 1280, 800)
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
