#!/usr/bin/env python3
"""Fails when a lower layer of the client includes a higher one.

    app, models, utils  <  net  <  providers  <  controllers  <  src/ui  <  src/app

The core (everything under src/core) never includes Qt Quick or QML, nor a file of src/ui.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
CORE = ROOT / "src" / "core"
RANK = {"app": 0, "models": 0, "utils": 0, "net": 1, "providers": 2, "controllers": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QUICK = re.compile(r"^(QtQuick|QtQml|QQuick|QQml|QJS)")


def main():
    ui_files = {p.name for p in (ROOT / "src" / "ui").rglob("*.h")}
    problems = []
    for path in sorted(CORE.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(CORE).parts[0]
        if layer not in RANK:
            problems.append(f"{path}: not in a known layer ({', '.join(RANK)})")
            continue
        for kind, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            top = name.split("/")[0]
            if kind == '"' and top in RANK and RANK[top] > RANK[layer]:
                problems.append(f"{path}: {layer}/ includes {name} ({top}/ is above it)")
            elif QUICK.match(top):
                problems.append(f"{path}: the core includes {name} (Qt Quick / QML)")
            elif kind == '"' and "/" not in name and name in ui_files:
                problems.append(f"{path}: the core includes {name} of src/ui")
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
