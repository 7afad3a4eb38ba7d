#!/usr/bin/python3
"""End to end: a message scheduled from an open conversation arrives in it at its time.

In the built client, in a real X window against a fresh sandbox: logs in, opens a
conversation, opens its scheduled messages from the conversation's menu, schedules a text for
the next minute (channel from the drop-down, the wheels' first moment), sees
it listed, closes the list, and waits for the sandbox to send it into the conversation.
Usage: schedule_e2e.py <bin dir>
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (accessible_tree, click, conversation_menu_button, fail, find_accessible, finish,  # noqa: E402
                     in_private_session, is_showing, log_in_and_open, start_desk, unlock_keyring, wait_for,
                     wait_still, xdotool)

CUSTOMER = "Maria Oliveira"
CHANNEL = "Atendimento - (5511999990001)"


def names_containing(text):
    return [name for _role, name in accessible_tree() if name and text in name]


def showing(role, name):
    node = find_accessible(role, name)
    return node if node is not None and is_showing(node) else None


def press(display, role, name, shown, timeout=20):
    click(display, wait_still("%s %r" % (role, name), lambda: showing(role, name), timeout, shown))


def run(bin_dir):
    work = tempfile.mkdtemp(prefix="zarvi-e2e-")
    processes = []
    try:
        unlock_keyring()
        display, base_url, shown = start_desk(bin_dir, work, processes)
        log_in_and_open(display, CUSTOMER, shown)
        wait_for("the composer", lambda: showing("text", "Escreva sua mensagem..."), 30, shown)

        click(display, wait_still("the conversation's menu", conversation_menu_button, 20, shown))
        press(display, "menu item", "Mensagens Agendadas", shown)
        wait_for("the customer's scheduled messages", lambda: showing("label", "Mensagens Agendadas para " + CUSTOMER),
                 20, shown)
        press(display, "push button", "Agendar mensagem", shown)
        press(display, "combo box", "Canal", shown)
        press(display, "list item", CHANNEL, shown)

        # The wheels open on the next whole minute; leave time to save before it comes.
        while time.localtime().tm_sec > 35:
            time.sleep(1)
        press(display, "push button", "Data e Hora: Selecione a data", shown)
        wait_for("the wheels", lambda: showing("push button", "Confirmar"), 20, shown)
        due = time.localtime(time.time() + 60)
        press(display, "push button", "Confirmar", shown)
        wait_for("the chosen moment in the form",
                 lambda: names_containing("Data e Hora: %02d/%02d/%d %02d:%02d" % (
                     due.tm_mday, due.tm_mon, due.tm_year, due.tm_hour, due.tm_min)), 10, shown)

        text = "Lembrete agendado %d" % os.getpid()
        press(display, "text", "Digite a mensagem que será enviada", shown)
        xdotool(display, "type", "--delay", "20", text)
        press(display, "push button", "Agendar", shown)
        wait_for("the success notice", lambda: names_containing("Mensagem agendada com sucesso!"), 20, shown)
        wait_for("the message listed", lambda: showing("list item", text), 20, shown)
        print("e2e: scheduled %r for %02d:%02d" % (text, due.tm_hour, due.tm_min), flush=True)

        # Escape closes the notice first while it shows, then the list.
        def list_closed():
            if showing("label", "Mensagens Agendadas para " + CUSTOMER) is None:
                return True
            xdotool(display, "key", "Escape")
            time.sleep(0.5)
            return False
        wait_for("the list closed", list_closed, 10, shown)

        def in_conversation():
            # A row of the message list: "Operador, <time>: <sender>: <text>".
            return [name for role, name in accessible_tree()
                    if role == "list item" and name and name.startswith("Operador, ") and text in name]
        wait_for("the scheduled message in the conversation", in_conversation, 90, shown)
        print("e2e: the scheduled message arrived in the conversation at %s" % time.strftime("%H:%M:%S"), flush=True)
    finally:
        finish(processes, work)


def main():
    if len(sys.argv) < 2:
        fail("usage: schedule_e2e.py <bin dir>")
    in_private_session(__file__, sys.argv[1:])
    run(os.path.abspath(sys.argv[1]))
    print("e2e: passed")


if __name__ == "__main__":
    main()
