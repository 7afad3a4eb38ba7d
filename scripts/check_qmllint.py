#!/usr/bin/env python3
"""Runs qmllint over the module Zarvi.Ui (target zarvi_ui_qmllint, levels in src/ui/.qmllint.ini)
and fails on every warning but the false reports of Qt 6.4's qmllint listed below.

    check_qmllint.py BUILD_DIR
"""
import re
import subprocess
import sys

# Qt 6.4's qmllint reports these on code that is right; each pattern names one such report.
FALSE_REPORTS = [
    # 64-bit integer properties (every record id): its built-in types lack qlonglong.
    (r'Type "qlonglong" of property "\w+" not found', "qint64 properties"),
    # Qt.callLater is a method of the Qt object, typed as a plain JavaScript value.
    (r'Property "callLater" is a QJSValue property', "Qt.callLater"),
    # Qt.size() is typed as QSizeF, which an Image's sourceSize (QSize) takes.
    (r"Cannot assign binding of type QSizeF to QSize", "Qt.size to sourceSize"),
    # Array literals are typed as QVariantList, without JavaScript's array methods.
    (r'Property "(indexOf|map|slice|concat|filter|some)" not found on type "QVariantList"', "array methods"),
    (r'Type is a list\. You cannot access "(slice|concat|map)" from here', "array methods"),
    # A QVariantMap has no declared keys (a list model's get(row)).
    (r'Property "\w+" not found on type "QVariantMap"', "keys of a map"),
    # Qt.styleHints is typed as QObject.
    (r'Property "(cursorFlashTime|useHoverEffects)" not found on type "QObject"', "Qt.styleHints"),
]
WARNING = re.compile(r"^Warning: (\S+?):(\d+):(\d+): (.*)$")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    run = subprocess.run(["cmake", "--build", build, "--target", "zarvi_ui_qmllint"],
                         capture_output=True, text=True)
    output = run.stdout + run.stderr
    if "qmllint" not in output:
        print(output)
        print("qmllint did not run")
        return 1
    failures = []
    for line in output.splitlines():
        m = WARNING.match(line)
        if not m:
            if line.startswith("Warning: "):
                failures.append(line)  # a warning about a whole file (an import that failed)
            continue
        if not any(re.search(pattern, m.group(4)) for pattern, _ in FALSE_REPORTS):
            failures.append(line)
    for line in failures:
        print(line)
    print(f"qmllint: {len(failures)} warning(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
