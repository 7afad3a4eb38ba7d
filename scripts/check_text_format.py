#!/usr/bin/env python3
"""Fails on any Text or Label in the given QML tree that leaves textFormat to its default.

Text and Label guess the format (AutoText): a string that looks like markup is rendered as
markup, so a customer's name holding <img src=...> would load that picture. Every one of them
must say which format it shows.
"""
import pathlib
import re
import sys

ELEMENT = re.compile(r"(?<![\w.])(?:\w+\.)?(Text|Label)\s*\{")
FORMAT = re.compile(r"(?<![\w.])textFormat\s*:")


def blank_comments_and_strings(source: str) -> str:
    """Same length as the source, with comments and string contents blanked, lines kept."""
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            end = source.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", source[i:end]))
            i = end
        elif c in "\"'`":
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + re.sub(r"[^\n]", " ", source[i + 1:j - 1]) + (c if j - 1 > i else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def missing_formats(source: str):
    text = blank_comments_and_strings(source)
    for match in ELEMENT.finditer(text):
        depth, i, body_start = 1, match.end(), match.end()
        while i < len(text) and depth:
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
            i += 1
        body = text[body_start:i - 1]
        # Only the element's own bindings count, not those of the children it holds.
        own, level = [], 0
        for ch in body:
            if ch == "{":
                level += 1
            elif ch == "}":
                level -= 1
            own.append(ch if level == 0 else " ")
        if not FORMAT.search("".join(own)):
            yield text.count("\n", 0, match.start()) + 1, match.group(0).rstrip("{ ").strip()


def main(roots):
    failures = 0
    for root in roots:
        for path in sorted(pathlib.Path(root).rglob("*.qml")):
            for line, element in missing_formats(path.read_text(encoding="utf-8")):
                print(f"{path}:{line}: {element} without an explicit textFormat")
                failures += 1
    if failures:
        print(f"{failures} Text/Label element(s) leave textFormat to AutoText", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or ["src/ui"]))
