"""What the end-to-end test and the screenshot script share: a private X display, a fresh
sandbox, the keyring, the client's window read over AT-SPI, and pictures of the screen."""
import json
import os
import shutil
import re
import struct
import subprocess
import sys
import time
import urllib.request
import zlib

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


def in_private_session(script, argv):
    """Runs script again inside its own D-Bus session (the keyring and AT-SPI live there)."""
    if os.environ.get("ZARVI_E2E_INNER") == "1":
        return False
    env = dict(os.environ, ZARVI_E2E_INNER="1")
    sys.exit(subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(script), *argv],
                            env=env).returncode)


def unlock_keyring():
    keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="zarvi",
                             capture_output=True, text=True, check=True)
    for line in keyring.stdout.splitlines():
        key, _, value = line.partition("=")
        if key:
            os.environ[key] = value


def store_token(token):
    """Stores the token where the client's secure store reads it, as a login would."""
    subprocess.run(["secret-tool", "store", "--label=Zarvi token", "user", "token", "server", "Zarvi",
                    "type", "plaintext"], input=token, text=True, check=True)


def start_xvfb(width, height):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height),
                             "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    if not display:
        fail("Xvfb did not start")
    return xvfb, ":" + display


def start_sandbox(bin_dir, data_dir, extra=(), port=0, realtime_port=0):
    sandbox = subprocess.Popen([os.path.join(bin_dir, "zarvi-sandbox"), "--port", str(port), "--realtime-port",
                                str(realtime_port),
                                "--data-dir", data_dir, *extra], stderr=subprocess.PIPE, text=True)
    ready = re.compile(r"REST on (http://\S+), realtime on ws://[^:]+:(\d+)/")
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        line = sandbox.stderr.readline()
        match = ready.search(line)
        if match:
            return sandbox, match.group(1), match.group(2)
    fail("the sandbox did not come up")


def sandbox_login(base_url, email=EMAIL):
    body = json.dumps({"email": email, "password": PASSWORD, "device_name": "e2e"}).encode()
    request = urllib.request.Request(base_url + "/app/sanctum/token", data=body,
                                     headers={"content-type": "application/json", "accept": "application/json"})
    return urllib.request.urlopen(request, timeout=10).read().decode().strip()


def sandbox_session_names(base_url):
    request = urllib.request.Request(base_url + "/app/operator/active-sessions",
                                     headers={"accept": "application/json",
                                              "authorization": "Bearer " + sandbox_login(base_url)})
    sessions = json.loads(urllib.request.urlopen(request, timeout=10).read())
    return {s["costumer"]["name"] for s in sessions}


def start_client(bin_dir, work, display, base_url, realtime_port, environment=None):
    """environment, when given, replaces the caller's (a second client's own session bus)."""
    env = dict(environment if environment is not None else os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_QUICK_BACKEND="software", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    if environment is None:
        # A runtime folder of its own: a client already running on this machine (its lock is
        # in the session's folder) must not take this start as a second one.
        env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        env["XDG_STATE_HOME"] = os.path.join(work, "state")
    else:
        env["XDG_STATE_HOME"] = os.path.join(env["XDG_DATA_HOME"], os.pardir, "state")
    return subprocess.Popen([os.path.join(bin_dir, "zarvi"), "--server-url", base_url, "--realtime-port",
                             realtime_port], env=env,
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "client.log"), "a"))


def start_desk(bin_dir, work, processes, width=1280, height=800):
    """Xvfb, a sandbox and the client, appended to processes; (display, base_url, shown), shown
    giving what the window holds for a failure's message."""
    xvfb, display = start_xvfb(width, height)
    processes.append(xvfb)
    sandbox, base_url, realtime_port = start_sandbox(bin_dir, os.path.join(work, "sandbox"))
    processes.append(sandbox)
    processes.append(start_client(bin_dir, work, display, base_url, realtime_port))

    def shown():
        return "; the window shows: " + repr(accessible_tree())[:3000]
    return display, base_url, shown


def log_in_and_open(display, customer, shown):
    """Logs in by typing and opens the customer's conversation from the active tab."""
    wait_for("the login card", lambda: find_accessible("text", "E-mail"), 30, shown)
    type_login(display)
    click(display, wait_for("the active tab", lambda: find_accessible("push button", "Sessões Ativas"), 30, shown))
    time.sleep(0.5)
    click(display, wait_for("the session row", lambda: find_accessible("push button", customer), 15, shown))


def _atspi():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


def _app_pid(app):
    try:
        return app.get_process_id()
    except Exception:
        return None


def accessible_nodes(app_name="Zarvi", pid=None):
    """Every accessible object under the application (all applications when app_name is None);
    with pid, only that process's (two clients have the same name)."""
    Atspi = _atspi()
    desktop = Atspi.get_desktop(0)
    found = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or (app_name is not None and app.get_name() != app_name):
            continue
        if pid is not None and _app_pid(app) != pid:
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                found.append(node)
                stack.extend(node.get_child_at_index(k) for k in range(node.get_child_count()))
            except Exception:
                pass  # a node that went away while we walked
    return found


def accessible_tree(app_name="Zarvi", pid=None):
    """(role, name) of every accessible object under the application."""
    out = []
    for node in accessible_nodes(app_name, pid):
        try:
            out.append((node.get_role_name(), node.get_name()))
        except Exception:
            pass
    return out


def find_accessible(role, name, app_name="Zarvi", pid=None):
    for node in accessible_nodes(app_name, pid):
        try:
            if node.get_role_name() == role and node.get_name() == name:
                return node
        except Exception:
            pass
    return None


def is_showing(node):
    """Whether the node is on screen: the tree also holds controls that are hidden."""
    Atspi = _atspi()
    try:
        states = node.get_state_set()
        return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)
    except Exception:
        return False


def is_enabled(node):
    Atspi = _atspi()
    try:
        return node.get_state_set().contains(Atspi.StateType.ENABLED)
    except Exception:
        return False


def extents_of(node):
    """(x, y, width, height) on the screen."""
    Atspi = _atspi()
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def wait_still(what, find, timeout, seen=lambda: ""):
    """What find gives, once it takes input and stands where it stood at the last look: menus and
    dialogs grow into place as they open, and a click on the way lands elsewhere."""
    last = {}

    def ready():
        node = find()
        try:
            place = extents_of(node) if node is not None else None
        except Exception:
            place = None  # gone while we looked
        still = place is not None and place == last.get("place")
        last["place"] = place
        return node if still and is_enabled(node) else None
    return wait_for(what, ready, timeout, seen)


def conversation_menu_button(pid=None):
    """The open conversation's menu button, or None: the sessions panel has a button of the same
    name, left of it."""
    buttons = []
    for node in accessible_nodes(pid=pid):
        try:
            if node.get_role_name() == "push button" and node.get_name() == "Abrir Menu" and is_showing(node):
                buttons.append((centre_of(node)[0], node))
        except Exception:
            pass  # a node that went away while we looked
    return max(buttons, key=lambda found: found[0])[1] if len(buttons) == 2 else None


def centre_of(node):
    Atspi = _atspi()
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x + box.width // 2, box.y + box.height // 2


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=True,
                   stdout=subprocess.DEVNULL, timeout=30)


def resize_window(display, width, height):
    xdotool(display, "search", "--sync", "--onlyvisible", "--class", "zarvi", "windowmove", "--sync", "0", "0",
            "windowsize", "--sync", str(width), str(height))


def click(display, node):
    x, y = centre_of(node)
    xdotool(display, "mousemove", "--sync", str(x), str(y), "click", "1")


def screenshot(display, path, width=None, height=None):
    """The X screen's top-left width x height as a PNG (xwd's 24-bit picture, re-encoded here)."""
    raw = subprocess.run(["xwd", "-root", "-silent", "-display", display], capture_output=True,
                         check=True).stdout
    header_size, version, _fmt, depth, screen_width, screen_height = struct.unpack(">6I", raw[:24])
    fields = struct.unpack(">25I", raw[:100])
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    byte_order = fields[7]
    if version != 7 or bits_per_pixel not in (24, 32) or depth != 24:
        fail("unexpected xwd picture (version %d, %d bpp, depth %d)" % (version, bits_per_pixel, depth))
    step = bits_per_pixel // 8
    pixels = raw[header_size + ncolors * 12:]
    width = min(width or screen_width, screen_width)
    height = min(height or screen_height, screen_height)
    # Least significant byte first stores B G R (x); most significant first (x) R G B.
    if byte_order == 0:
        r, g, b = 2, 1, 0
    else:
        r, g, b = step - 3, step - 2, step - 1
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        rgb = bytearray(width * 3)
        rgb[0::3] = line[r::step]
        rgb[1::3] = line[g::step]
        rgb[2::3] = line[b::step]
        rows.append(b"\x00" + bytes(rgb))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def type_login(display, email=EMAIL):
    """Logs in with the keyboard alone: the e-mail field has the focus on arrival, Enter moves on
    to the password, Enter again submits."""
    xdotool(display, "search", "--sync", "--onlyvisible", "--class", "zarvi", "windowfocus", "--sync")
    xdotool(display, "type", "--delay", "20", email)
    xdotool(display, "key", "Return")
    xdotool(display, "type", "--delay", "20", PASSWORD)
    xdotool(display, "key", "Return")


_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _bus_call(bus, service, path, interface, method, arguments, answer_type):
    from gi.repository import Gio, GLib
    answer = bus.call_sync(service, path, interface, method, arguments, GLib.VariantType(answer_type),
                           Gio.DBusCallFlags.NONE, 10000, None)
    return answer.unpack()[0]


def second_session(work, processes):
    """The environment of a second client beside the first: a session bus and a keyring of its
    own (the client reads its token from one fixed key at every request, so two clients on one
    keyring would both act as whoever logged in last), and the first session's accessibility
    bus, so one AT-SPI view sees both windows. The bus has no activatable services: nothing on it starts another
    accessibility bus; it answers org.a11y.Bus.GetAddress with the first session's bus.
    The processes started go to processes, to be stopped with the rest."""
    from gi.repository import Gio, GLib
    a11y = _bus_call(Gio.bus_get_sync(Gio.BusType.SESSION, None), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                     "GetAddress", None, "(s)")
    folder = os.path.join(work, "second-session")
    os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
    config = os.path.join(folder, "bus.conf")
    with open(config, "w") as f:
        f.write(_BUS_CONFIG)
    read_fd, write_fd = os.pipe()
    daemon = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=%d" % write_fd],
                              pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    processes.append(daemon)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        address = f.readline().strip()
    if not address:
        fail("the second session bus did not start")
    env = {key: value for key, value in os.environ.items() if not key.startswith("GNOME_KEYRING")}
    env.update(DBUS_SESSION_BUS_ADDRESS=address, XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_RUNTIME_DIR=os.path.join(folder, "runtime"))
    keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
    processes.append(keyring)
    keyring.stdin.write("zarvi")
    keyring.stdin.close()
    relay = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           "a11y_bus_relay.py"), a11y],
                             env=env, stdout=subprocess.PIPE, text=True)
    processes.append(relay)
    if relay.stdout.readline().strip() != "ready":
        fail("the accessibility bus relay did not start")
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None,
        None)
    wait_for("the second keyring", lambda: _bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "NameHasOwner",
                                                     GLib.Variant("(s)", ("org.freedesktop.secrets",)), "(b)"), 15)
    bus.close_sync(None)
    return env


def check_logs_hold_no_secrets(work, base_url):
    """The client's console output and every log file it wrote: no token the sandbox issued and
    no channel signature (an app key, a colon and 64 hex digits). Run after a login, a send and
    the realtime subscriptions, so the lines that would carry them were written."""
    tokens = json.loads(urllib.request.urlopen(base_url + "/__sandbox/tokens", timeout=10).read())
    if not tokens:
        fail("the sandbox issued no token: nothing to look for")
    folder = os.path.join(work, "state", "zarvi")
    files = [os.path.join(work, "client.log")] + sorted(
        os.path.join(folder, name) for name in os.listdir(folder) if name.startswith("zarvi.log"))
    signature = re.compile(r"[0-9a-fA-F]{64}")
    seen = 0
    for path in files:
        text = open(path, encoding="utf-8", errors="replace").read()
        seen += text.count("\n")
        for token in tokens:
            for part in {token, token.split("|")[-1]}:
                if part in text:
                    fail("%s holds a token" % path)
        match = signature.search(text)
        if match:
            fail("%s holds a signature-like value near %r" % (path, text[max(0, match.start() - 60):match.end()]))
    file_log = open(os.path.join(folder, "zarvi.log"), encoding="utf-8").read()
    if "subscription_succeeded" not in file_log:
        fail("the log file does not show the realtime subscriptions")
    print("e2e: %d log lines in %d files hold none of %d tokens and no signature" % (seen, len(files), len(tokens)),
          flush=True)


def finish(processes, work):
    """Stops the processes and removes the working folder (kept with ZARVI_E2E_KEEP set)."""
    stop_all(processes)
    if os.environ.get("ZARVI_E2E_KEEP") is None:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("e2e: kept " + work)


def stop_all(processes):
    for process in reversed(processes):
        process.terminate()
    for process in reversed(processes):
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
