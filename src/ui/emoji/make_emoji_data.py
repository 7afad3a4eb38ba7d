#!/usr/bin/env python3
"""Writes the emoji panel's catalogue as C++ from Unicode's emoji list and CLDR's names.

    make_emoji_data.py EMOJI_TEST PT_ANNOTATIONS PT_DERIVED_ANNOTATIONS OUTPUT_CPP

EMOJI_TEST is Unicode's emoji-test.txt: its groups, in file order, are the panel's
categories; its fully-qualified sequences are the emoji, in the file's (CLDR) order. The
Portuguese name ("tts" annotation) and keywords come from CLDR's annotations/pt.xml, or for
sequences it derives (skin tones, flags, keycaps) from annotationsDerived/pt.xml. An emoji
with no Portuguese name is left out: every cell is announced and searched by that name.

Skin tones: a sequence carrying one skin-tone modifier (the same one wherever it carries
several) is the tone variant of the sequence that reads the same without modifiers.
Variants with mixed tones are not offered; the panel applies one tone at a time.
"""

import sys
import xml.etree.ElementTree as ElementTree

# The panel's label and tab icon for each Unicode group. A group missing here fails the
# build rather than showing up unnamed.
GROUPS = {
    "Smileys & Emotion": ("Smileys e emoções", "smileys"),
    "People & Body": ("Pessoas e corpo", "people"),
    "Animals & Nature": ("Animais e natureza", "animals"),
    "Food & Drink": ("Comidas e bebidas", "food"),
    "Travel & Places": ("Viagens e lugares", "travel"),
    "Activities": ("Atividades", "activities"),
    "Objects": ("Objetos", "objects"),
    "Symbols": ("Símbolos", "symbols"),
    "Flags": ("Bandeiras", "flags"),
}
# Hair and skin-tone swatches: parts of other emoji, not emoji to send.
SKIPPED_GROUPS = {"Component"}

TONES = [0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF]
VS16 = 0xFE0F


def fail(message):
    sys.stderr.write("make_emoji_data: " + message + "\n")
    sys.exit(1)


def read_emoji_test(path):
    """[(group, [codepoints])] of the fully-qualified sequences, in file order."""
    out = []
    groups = []
    group = None
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line.startswith("# group:"):
                    group = line[len("# group:"):].strip()
                    if group not in SKIPPED_GROUPS:
                        if group not in GROUPS:
                            fail("%s: group %r has no label here" % (path, group))
                        groups.append(group)
                    continue
                if not line or line.startswith("#"):
                    continue
                fields, _, _ = line.partition("#")
                codes, _, status = fields.partition(";")
                if status.strip() != "fully-qualified" or group in SKIPPED_GROUPS:
                    continue
                if group is None:
                    fail("%s: an emoji before the first group" % path)
                out.append((group, [int(c, 16) for c in codes.split()]))
    except OSError as error:
        fail("cannot read the emoji list %s: %s" % (path, error.strerror))
    if not out:
        fail("%s holds no fully-qualified emoji" % path)
    return groups, out


def read_annotations(path):
    """{text without VS16: (name, [keywords])}."""
    try:
        root = ElementTree.parse(path).getroot()
    except OSError as error:
        fail("cannot read the annotations %s: %s" % (path, error.strerror))
    except ElementTree.ParseError as error:
        fail("%s is not readable XML: %s" % (path, error))
    names = {}
    keywords = {}
    for node in root.iter("annotation"):
        cp = node.get("cp")
        text = (node.text or "").strip()
        if not cp or not text:
            continue
        if node.get("type") == "tts":
            names[cp] = text
        else:
            keywords[cp] = [k.strip() for k in text.split("|") if k.strip()]
    if not names:
        fail("%s holds no names" % path)
    return {cp: (name, keywords.get(cp, [])) for cp, name in names.items()}


def text_of(codes):
    return "".join(chr(c) for c in codes)


def plain_key(codes):
    """The sequence without VS16 and skin tones: what a tone variant shares with its base."""
    return tuple(c for c in codes if c != VS16 and c not in TONES)


def c_string(text):
    """A C string literal; every non-ASCII byte as an octal escape (never greedy)."""
    out = ['"']
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C):
            out.append("\\" + chr(byte))
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def main(argv):
    if len(argv) != 5:
        fail("usage: make_emoji_data.py EMOJI_TEST PT_ANNOTATIONS PT_DERIVED OUTPUT_CPP")
    emoji_test, pt_path, derived_path, output = argv[1:]
    groups, sequences = read_emoji_test(emoji_test)
    annotations = read_annotations(derived_path)
    annotations.update(read_annotations(pt_path))  # the hand-made names win

    def annotation(codes):
        return annotations.get(text_of([c for c in codes if c != VS16]))

    tone_names = []
    for tone in TONES:
        found = annotation([tone])
        if not found:
            fail("%s names no skin tone U+%X" % (pt_path, tone))
        tone_names.append(found[0])

    bases = []  # [group, codes, name, keywords, {tone index: (codes, name)}]
    by_key = {}
    variants = []
    unnamed = []
    for group, codes in sequences:
        tones = {c for c in codes if c in TONES}
        if tones:
            if len(tones) == 1:
                variants.append((codes, TONES.index(tones.pop())))
            continue
        found = annotation(codes)
        if not found:
            unnamed.append(codes)
            continue
        base = [group, codes, found[0], found[1], {}]
        bases.append(base)
        by_key.setdefault(plain_key(codes), base)

    for codes, tone in variants:
        base = by_key.get(plain_key(codes))
        if base is None:
            continue
        found = annotation(codes)
        name = found[0] if found else base[2] + ": " + tone_names[tone]
        base[4].setdefault(tone, (codes, name))

    toned_lines = []
    entry_lines = []
    group_lines = []
    incomplete = 0
    for group in groups:
        members = [b for b in bases if b[0] == group]
        if not members:
            fail("%s: group %r has no named emoji" % (emoji_test, group))
        label, icon = GROUPS[group]
        group_lines.append("    {%s, %s, %d, %d}," % (c_string(label), c_string(icon), len(entry_lines), len(members)))
        for _, codes, name, keywords, tones in members:
            first_tone = -1
            if len(tones) == len(TONES):
                first_tone = len(toned_lines)
                for tone in range(len(TONES)):
                    toned_codes, toned_name = tones[tone]
                    toned_lines.append("    {%s, %s}," % (c_string(text_of(toned_codes)), c_string(toned_name)))
            elif tones:
                incomplete += 1
            entry_lines.append("    {%s, %s, %s, %d}," % (
                c_string(text_of(codes)), c_string(name), c_string("|".join(keywords)), first_tone))

    with open(output, "w", encoding="ascii") as f:
        f.write("// Generated by make_emoji_data.py from %s and the CLDR Portuguese annotations.\n" % emoji_test.split("/")[-1])
        f.write("// Do not edit: the build writes it again.\n")
        f.write('#include "emoji/emoji_data.h"\n\nnamespace emojidata {\n\n')
        f.write("const Group groups[] = {\n%s\n};\nconst int groupCount = %d;\n\n" % ("\n".join(group_lines), len(group_lines)))
        f.write("const Entry entries[] = {\n%s\n};\nconst int entryCount = %d;\n\n" % ("\n".join(entry_lines), len(entry_lines)))
        f.write("const Toned toned[] = {\n%s\n};\nconst int tonedCount = %d;\n\n" % ("\n".join(toned_lines), len(toned_lines)))
        f.write("const char *const toneNames[5] = {%s};\n\n" % ", ".join(c_string(n) for n in tone_names))
        f.write("} // namespace emojidata\n")

    print("emoji catalogue: %d emoji in %d groups, %d with skin tones; %d left out for want of a Portuguese name%s" % (
        len(entry_lines), len(group_lines), len(toned_lines) // len(TONES), len(unnamed),
        ", %d with an incomplete set of tones" % incomplete if incomplete else ""))


if __name__ == "__main__":
    main(sys.argv)
