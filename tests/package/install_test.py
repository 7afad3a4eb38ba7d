#!/usr/bin/env python3
"""The packages as a user gets them: cpack makes the .deb and the tarball from the build folder,
the .deb is unpacked into a scratch root, and what it installs is checked and started there.

Nothing is installed on the machine: apt only simulates the installation.
Usage: install_test.py <build dir> <cpack> <Qt's QML folder> <source dir>
"""
import glob
import hashlib
import json
import os
import re
import secrets
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import urllib.request

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
PROGRAMS = ("usr/bin/zarvi", "usr/bin/zarvi-sandbox")
MODULES = ("usr/lib/zarvi/libzarvi_media.so", "usr/lib/zarvi/libzarvi_phone_validation.so")
EXPECTED = (
    PROGRAMS + MODULES
    + ("usr/share/applications/zarvi.desktop", "usr/share/metainfo/dev.zarvi.client.metainfo.xml",
       "usr/share/icons/hicolor/scalable/apps/zarvi.svg",
       "usr/share/zarvi/sandbox/fixtures/desk.json", "usr/share/zarvi/sandbox/fixtures/sessions.json",
       "usr/share/zarvi/sandbox/fixtures/schedules.json", "usr/share/zarvi/sandbox/fixtures/hostile/desk.json",
       "usr/share/zarvi/sandbox/media/avatar-operador.png")
    + tuple("usr/share/icons/hicolor/%dx%d/apps/zarvi.png" % (s, s) for s in ICON_SIZES))
# Qt's build-time QML modules and other platforms' styles: never loaded here.
# Loaded by a module's plugin rather than imported: the dialogs that are not the platform's.
QML_LOADS = {"QtQuick.Dialogs": ("QtQuick.Dialogs.quickimpl",)}
QML_NOT_LOADED = re.compile(r"^(QtQuick\.tooling|QtQuick\.Controls\.(iOS|macOS|Windows)(\..*)?)$")


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def run(command, timeout=120, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG" % path)
    return struct.unpack(">II", header[16:24])


def files_under(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return found


def make_packages(build, cpack, work):
    started = time.monotonic()
    made = run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB;TGZ", "-B", work],
               timeout=240)
    print("cpack (DEB and TGZ) took %.1f s" % (time.monotonic() - started), flush=True)
    if made.returncode != 0:
        fail("cpack failed:\n" + made.stdout[-3000:] + made.stderr[-3000:])
    debs = glob.glob(os.path.join(work, "zarvi_*.deb"))
    tarballs = glob.glob(os.path.join(work, "zarvi-*.tar.gz"))
    if len(debs) != 1 or len(tarballs) != 1:
        fail("cpack made %s, not one .deb and one tarball" % os.listdir(work))
    for package in debs + tarballs:
        print("%s: %d KiB" % (os.path.basename(package), os.path.getsize(package) // 1024), flush=True)
    return debs[0], tarballs[0]


def package_names(field):
    """The package names a Depends-style field lists, alternatives included."""
    return {re.sub(r"\s*\(.*\)", "", alt).strip() for entry in field.split(",") for alt in entry.split("|")}


def qml_packages(qml_dir, source):
    """The Debian packages of every QML module the screens import, followed through the modules'
    own imports (a style's, a dialog's)."""
    wanted = set()
    for path in glob.glob(os.path.join(source, "src", "ui", "**", "*.qml"), recursive=True):
        with open(path, encoding="utf-8") as f:
            wanted |= set(re.findall(r"^import\s+([A-Za-z][\w.]*)", f.read(), re.M))
    wanted.discard("Zarvi.Ui")
    seen, qmldirs = set(), []
    while wanted:
        module = wanted.pop()
        if module in seen or QML_NOT_LOADED.match(module):
            continue
        seen.add(module)
        folder = os.path.join(qml_dir, *module.split("."))
        qmldir = os.path.join(folder, "qmldir")
        if not os.path.exists(qmldir):
            fail("the QML module %s is not installed in %s" % (module, qml_dir))
        qmldirs.append(os.path.realpath(qmldir))
        with open(qmldir) as f:
            for line in f:
                words = line.split()
                if words[:1] in (["import"], ["depends"]):
                    wanted.add(words[1])
                elif words[:2] == ["optional", "import"]:
                    wanted.add(words[2])
        wanted |= set(QML_LOADS.get(module, ()))
        # The module's own QML files (its style variants in +Style/ folders too), not those of
        # the modules in its sub-folders nor the designer's property sheets.
        for here, folders, names in os.walk(folder):
            folders[:] = [d for d in folders
                          if d != "designer" and not os.path.exists(os.path.join(here, d, "qmldir"))]
            for name in names:
                if name.endswith(".qml"):
                    with open(os.path.join(here, name), encoding="utf-8") as f:
                        wanted |= set(re.findall(r"^import\s+([A-Za-z][\w.]*)", f.read(), re.M))
    owners = run(["dpkg", "-S"] + qmldirs)
    if owners.returncode != 0:
        fail("dpkg -S cannot name the QML modules' packages: " + owners.stderr)
    return {line.split(":")[0] for line in owners.stdout.splitlines()}


def check_deb(deb, qml_dir, source):
    depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout.strip()
    print("Depends: " + depends, flush=True)
    names = package_names(depends)
    needed = qml_packages(qml_dir, source) | {
        "qml6-module-qtquick-controls", "qml6-module-qt-labs-folderlistmodel", "qt6-qpa-plugins", "libqt6svg6",
        "gstreamer1.0-plugins-bad", "gstreamer1.0-pulseaudio"}
    if needed - names:
        fail("Depends lacks what is loaded at run time: %s" % ", ".join(sorted(needed - names)))
    # shlibdeps ran: the libraries the programs link are there too.
    for library in ("libqt6quick6", "libqt6keychain1", "libphonenumber8-protobuf32"):
        if not any(n.startswith(library) for n in names):
            fail("Depends lacks %s: did dpkg-shlibdeps run?" % library)
    simulated = run(["apt-get", "install", "-s", os.path.abspath(deb)], timeout=180)
    if simulated.returncode != 0 or not re.search(r"^Inst zarvi ", simulated.stdout, re.M):
        fail("apt-get install -s failed:\n" + simulated.stdout[-2000:] + simulated.stderr[-2000:])


def check_tree(root, tarball, work):
    installed = files_under(root)
    missing = [path for path in EXPECTED if path not in installed]
    if missing:
        fail("the .deb does not install " + ", ".join(missing))
    for size in ICON_SIZES:
        shown = png_size(os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/zarvi.png" % (size, size)))
        if shown != (size, size):
            fail("the %d px icon is %dx%d" % (size, size, *shown))

    # The tarball holds the same files under its own top folder, byte for byte.
    with tarfile.open(tarball) as tar:
        tar.extractall(os.path.join(work, "tgz"))
    tops = os.listdir(os.path.join(work, "tgz"))
    if len(tops) != 1:
        fail("the tarball has %d top folders" % len(tops))
    unpacked = files_under(os.path.join(work, "tgz", tops[0]))
    from_deb = {os.path.relpath(path, "usr"): digest for path, digest in installed.items()}
    if unpacked != from_deb:
        differing = sorted(set(unpacked.items()) ^ set(from_deb.items()))
        fail("the tarball and the .deb differ: %s" % differing[:10])

    desktop = os.path.join(root, "usr/share/applications/zarvi.desktop")
    checked = run(["desktop-file-validate", desktop])
    if checked.returncode != 0 or checked.stdout.strip() or checked.stderr.strip():
        fail("desktop-file-validate: " + checked.stdout + checked.stderr)
    metainfo = os.path.join(root, "usr/share/metainfo/dev.zarvi.client.metainfo.xml")
    for command in (["appstreamcli", "validate", "--no-net", "--strict", metainfo],
                    # the whole tree: the launchable names a desktop file that is there
                    ["appstreamcli", "validate-tree", "--no-net", root]):
        checked = run(command)
        if checked.returncode != 0:
            fail(" ".join(command[:2]) + ": " + checked.stdout + checked.stderr)


def dynamic_symbols(path, defined):
    """The names in a file's dynamic symbol table: those it defines, or those it must be given
    (weak ones left out: they may stay unresolved)."""
    listed = run(["nm", "-D", "--defined-only" if defined else "--undefined-only", path])
    if listed.returncode != 0:
        fail("nm -D %s: %s" % (path, listed.stderr))
    rows = (line.split() for line in listed.stdout.splitlines() if line.strip())
    return {row[-1].split("@")[0] for row in rows if defined or row[-2] == "U"}


def check_libraries(root):
    linked = {}
    for path in PROGRAMS + MODULES:
        resolved = run(["ldd", os.path.join(root, path)])
        if resolved.returncode != 0 or "not found" in resolved.stdout:
            fail("ldd %s:\n%s%s" % (path, resolved.stdout, resolved.stderr))
        linked[path] = re.findall(r"=> (/\S+)", resolved.stdout)
    # The media module takes the client's classes from the executable: after stripping, the
    # executable must still export every symbol the module's libraries do not give it.
    module = MODULES[0]
    wanted = dynamic_symbols(os.path.join(root, module), defined=False)
    for library in linked[module]:
        wanted -= dynamic_symbols(library, defined=True)
    wanted -= dynamic_symbols(os.path.join(root, PROGRAMS[0]), defined=True)
    if wanted:
        fail("the installed client does not export what its media module needs: %s" % sorted(wanted)[:10])


def check_sandbox(root, work):
    sandbox = os.path.join(root, "usr/bin/zarvi-sandbox")
    helped = run([sandbox, "--help"], timeout=30)
    if helped.returncode != 0 or "--fixtures" not in helped.stdout:
        fail("zarvi-sandbox --help: %d %s" % (helped.returncode, helped.stdout + helped.stderr))

    # Marks on the installed desk, so that the source tree's (which the build also knows) cannot
    # stand in for them.
    share = os.path.join(root, "usr/share/zarvi/sandbox")
    desk_path = os.path.join(share, "fixtures", "desk.json")
    with open(desk_path, encoding="utf-8") as f:
        desk = json.load(f)
    desk["password"] = "pacote-" + secrets.token_hex(6)
    with open(desk_path, "w", encoding="utf-8") as f:
        json.dump(desk, f)
    marker = secrets.token_bytes(64)
    with open(os.path.join(share, "media", "pacote-instalado.png"), "wb") as f:
        f.write(marker)

    data = os.path.join(work, "sandbox-data")
    process = subprocess.Popen([sandbox, "--port", "0", "--realtime-port", "0", "--data-dir", data],
                               stderr=subprocess.PIPE, text=True)
    try:
        base_url, logins = None, None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and logins is None:
            line = process.stderr.readline()
            if not line:
                break
            match = re.search(r"REST on (http://\S+),", line)
            base_url = match.group(1) if match else base_url
            if "demo logins" in line:
                logins = line
        if base_url is None or logins is None:
            fail("the installed sandbox did not come up (exit %s)" % process.poll())
        if '"%s"' % desk["password"] not in logins:
            fail("the installed sandbox did not read the installed fixtures: " + logins.strip())
        served = urllib.request.urlopen(base_url + "/media/demo/pacote-instalado.png", timeout=10).read()
        if served != marker:
            fail("the installed sandbox does not serve the installed demo media")
    finally:
        process.terminate()
        process.wait(timeout=10)
    print("sandbox: read the installed fixtures and media", flush=True)


def check_client(root, work, deb):
    client = os.path.join(root, "usr/bin/zarvi")
    home = os.path.join(work, "home")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software", HOME=home,
               XDG_RUNTIME_DIR=runtime, XDG_STATE_HOME=os.path.join(home, "state"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    # No keyring here: the client starts on its login page without asking any.
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    version = run([client, "--version"], env=env, timeout=30)
    packaged = run(["dpkg-deb", "-f", deb, "Version"]).stdout.strip()
    if version.returncode != 0 or not version.stdout.startswith("zarvi %s " % packaged):
        fail("zarvi --version says %r, the package is %s" % (version.stdout + version.stderr, packaged))

    shot = os.path.join(work, "client.png")
    started = run([client], env=dict(env, ZARVI_SCREENSHOT=shot), timeout=90)
    if started.returncode != 0 or not os.path.exists(shot):
        fail("the installed client ended with %d and no screenshot: %s" % (started.returncode, started.stderr[-2000:]))
    width, height = png_size(shot)
    if width <= 300 or height <= 300:
        fail("the installed client's window is %dx%d" % (width, height))
    print("client: started from the package, window %dx%d" % (width, height), flush=True)


def main():
    if len(sys.argv) != 5:
        fail("usage: install_test.py <build dir> <cpack> <Qt's QML folder> <source dir>")
    build, cpack, qml_dir, source = sys.argv[1:]
    for tool in ("dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli", "apt-get", "nm", "ldd"):
        if shutil.which(tool) is None:
            fail(tool + " is missing; run scripts/bootstrap")
    work = tempfile.mkdtemp(prefix="zarvi-package-")
    try:
        deb, tarball = make_packages(build, cpack, work)
        check_deb(deb, qml_dir, source)
        root = os.path.join(work, "root")
        unpacked = run(["dpkg-deb", "-x", deb, root])
        if unpacked.returncode != 0:
            fail("dpkg-deb -x: " + unpacked.stderr)
        check_tree(root, tarball, work)
        check_libraries(root)
        check_sandbox(root, work)
        check_client(root, work, deb)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("package: passed", flush=True)


if __name__ == "__main__":
    main()
