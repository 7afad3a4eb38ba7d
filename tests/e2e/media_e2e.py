#!/usr/bin/python3
"""End to end: pictures and a document sent from the built client, in a real X window against a
fresh sandbox, each picked through the platform's file dialog.

Opens a conversation, opens the attachment menu with the paper clip, picks two pictures in the
image sheet (one dialog each), sends them, then a document through the document sheet. Checks
that the conversation shows them confirmed and that the sandbox holds each file byte for byte.
Usage: media_e2e.py <bin dir>
"""
import json
import os
import re
import struct
import sys
import tempfile
import time
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (accessible_nodes, accessible_tree, click, fail, finish, in_private_session,  # noqa: E402
                     is_showing, log_in_and_open, sandbox_login, start_desk, unlock_keyring, wait_for, wait_still,
                     xdotool)

SESSION_ID = 101
CUSTOMER = "Maria Oliveira"


def png(width, height, rgb):
    """A small true-colour PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def pdf(text):
    body = ("%%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n%% %s\ntrailer << /Root 1 0 R >>\n%%%%EOF\n" % text)
    return body.encode()


def showing(role, name, prefix=False):
    """A finder of the control of that role and name (or name's start) that is on screen (role
    None: any role)."""
    def find():
        for node in accessible_nodes():
            try:
                named = node.get_name() or ""
                if ((role is None or node.get_role_name() == role) and (named.startswith(name) if prefix else named == name)
                        and is_showing(node)):
                    return node
            except Exception:
                pass  # a node that went away while we looked
        return None
    return find


def session_messages(base_url):
    request = urllib.request.Request(base_url + "/app/operator/session",
                                     data=json.dumps({"id": SESSION_ID}).encode(),
                                     headers={"content-type": "application/json", "accept": "application/json",
                                              "authorization": "Bearer " + sandbox_login(base_url)})
    answer = json.loads(urllib.request.urlopen(request, timeout=10).read())
    session = answer.get("session", answer) if isinstance(answer, dict) else answer
    return session.get("messages", [])


def fetch(url):
    return urllib.request.urlopen(url, timeout=10).read()


def pick_in_dialog(display, path, shown):
    """Chooses path in the file dialog that is open: its folder typed into the dialog's location
    (Ctrl+L), then the file by its name, then the dialog's open button."""
    wait_for("the file dialog", showing("dialog", "Selecionar arquivo"), 15, shown)
    time.sleep(0.5)
    xdotool(display, "key", "ctrl+l")
    time.sleep(0.3)
    xdotool(display, "key", "ctrl+a")
    xdotool(display, "type", "--delay", "10", os.path.dirname(path))
    xdotool(display, "key", "Return")
    click(display, wait_still("the file " + os.path.basename(path), showing("label", os.path.basename(path)), 15, shown))
    click(display, wait_still("the dialog's open button", showing("push button", "Open"), 10, shown))
    wait_for("the file dialog closed", lambda: showing("dialog", "Selecionar arquivo")() is None, 15, shown)


def run(bin_dir):
    work = tempfile.mkdtemp(prefix="zarvi-e2e-")
    processes = []
    try:
        unlock_keyring()
        files = os.path.join(work, "arquivos")
        os.makedirs(files)
        pictures = {}
        for name, colour in (("vermelho.png", (220, 30, 30)), ("azul.png", (30, 30, 220))):
            pictures[name] = png(64, 48, colour)
            with open(os.path.join(files, name), "wb") as out:
                out.write(pictures[name])
        document = pdf("Contrato %d" % os.getpid())
        with open(os.path.join(files, "contrato.pdf"), "wb") as out:
            out.write(document)

        display, base_url, shown = start_desk(bin_dir, work, processes)
        log_in_and_open(display, CUSTOMER, shown)

        click(display, wait_still("the paper clip", showing("push button", "Anexar"), 30, shown))
        click(display, wait_still("the image entry", showing("list item", "Imagem"), 10, shown))
        click(display, wait_still("the image sheet's pick", showing(None, "Selecionar imagens"), 10, shown))
        pick_in_dialog(display, os.path.join(files, "vermelho.png"), shown)
        wait_for("one picture in the sheet", showing("push button", "Enviar 1"), 15, shown)
        click(display, wait_still("the sheet's second pick", showing("push button", "Selecionar mais fotos"), 10, shown))
        pick_in_dialog(display, os.path.join(files, "azul.png"), shown)
        click(display, wait_still("the send of two", showing("push button", "Enviar 2"), 15, shown))
        wait_for("the image sheet closed", lambda: showing("push button", "Selecionar mais fotos")() is None, 30, shown)

        click(display, wait_still("the paper clip", showing("push button", "Anexar"), 30, shown))
        click(display, wait_still("the document entry", showing("list item", "Documento"), 10, shown))
        click(display, wait_still("the document sheet's pick", showing(None, "Selecionar Documento"), 10, shown))
        pick_in_dialog(display, os.path.join(files, "contrato.pdf"), shown)
        wait_for("the picked document", showing(None, "Documento Selecionado: contrato.pdf", prefix=True), 15, shown)
        click(display, wait_still("the document's send", showing(None, "Enviar Documento"), 15, shown))
        wait_for("the document sheet closed", lambda: showing(None, "Enviar Documento")() is None, 30, shown)

        # Confirmed in the conversation: each new row says what it is and shows the server's status.
        def confirmed_rows():
            rows = []
            for node in accessible_nodes():
                try:
                    name = node.get_name() or ""
                    if node.get_role_name() != "list item" or not re.fullmatch(r"Operador, \d\d:\d\d: (Imagem|Documento)", name):
                        continue
                    states = [node.get_child_at_index(k).get_name() for k in range(node.get_child_count())
                              if node.get_child_at_index(k).get_role_name() == "image"]
                    if "Enviada" in states or "Entregue" in states or "Lida" in states:
                        rows.append(name.rsplit(": ", 1)[1])
                except Exception:
                    pass  # a row that went away while we looked
            return rows if sorted(rows) == ["Documento", "Imagem", "Imagem"] else None
        wait_for("two pictures and a document confirmed in the conversation", confirmed_rows, 30, shown)

        # Byte for byte on the server: the newest operator messages are the three files.
        sent = [m for m in session_messages(base_url) if m.get("from") != "costumer" and m.get("type") in ("image", "document")]
        if len(sent) < 3:
            fail("the server holds %d pictures or documents from the operator: %r" % (len(sent), sent))
        expected = sorted([pictures["vermelho.png"], pictures["azul.png"], document])
        received = []
        for message in sent[-3:]:
            # The server names the file by its address, or in a JSON object with "url".
            text = message.get("message") or ""
            url = json.loads(text).get("url", "") if text.startswith("{") else text
            if not url.startswith(base_url):
                fail("a sent file's address is not the sandbox's: %r" % url)
            received.append(fetch(url))
        if sorted(received) != expected:
            fail("the files on the server differ from those picked: sizes %r, expected %r"
                 % (sorted(len(r) for r in received), sorted(len(e) for e in expected)))
        print("e2e: two pictures and a document picked in the file dialog reached the server byte for byte",
              flush=True)
    finally:
        finish(processes, work)


def main():
    if len(sys.argv) < 2:
        fail("usage: media_e2e.py <bin dir>")
    in_private_session(__file__, sys.argv[1:])
    run(os.path.abspath(sys.argv[1]))
    print("e2e: passed")


if __name__ == "__main__":
    main()
