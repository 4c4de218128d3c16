#!/usr/bin/python3
"""Checks that every message of the Access driver has a Chinese text.

Reads the driver's sources (driver/, jet/ and common/, tests and test
helpers left out) for the messages it makes: the text given to each Status
factory (Status::NotFound(...), Status::Corruption(...), ...), the standard
texts of the SQLSTATE table (driver/odbc/sqlstate.cpp) and the details given
with them (diag.Fail(DriverError::..., "...")). A message written as pieces
joined by + becomes one key: its string literals as they are, %s for every
other piece (a file name, a number, another message). The keys must all be
msgids of driver/odbc/po/zh_CN.po with a translation that is neither empty
nor fuzzy and that takes as many parts as the key.

Usage: check_messages.py <source-dir> [--list]
  --list   prints the keys found, one per line, and checks nothing

Exit codes: 0 every message has its text, 1 some have none (they are
listed with the file that makes them), 2 bad usage.
"""

import glob
import os
import re
import sys

FACTORIES = ("NotFound|Corruption|NotSupported|InvalidArgument|IOError|SyntaxError|AccessDenied|"
             "ReadOnly|UnknownTable|UnknownColumn|Timeout|Cancelled|ResourceLimit")
STATUS_CALL = re.compile(r"\bStatus::(?:" + FACTORIES + r")\s*\(")
DETAIL_CALL = re.compile(r"\b(?:Fail|Warn)\s*\(\s*DriverError::\w+\s*,")
TABLE_TEXT = re.compile(r'\{\s*DriverError::\w+\s*,\s*\{\s*"[0-9A-Z]{5}"\s*,\s*')
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
PLACEHOLDER = re.compile(r"%(?:(\d+)\$)?s")


def sources(root):
    for folder in ("driver", "jet", "common"):
        for path in sorted(glob.glob(os.path.join(root, folder, "**", "*.cpp"), recursive=True)):
            relative = os.path.relpath(path, root)
            if relative.endswith("_test.cpp") or "/testing/" in relative:
                continue
            yield relative, path


def skip_literal(text, i, quote):
    """The index just past the literal starting at text[i]."""
    j = i + 1
    while text[j] != quote:
        j += 2 if text[j] == "\\" else 1
    return j + 1


def argument(text, start):
    """The argument text from `start` to the comma or parenthesis that ends it."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            i = skip_literal(text, i, c)
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == "," and depth == 0:
            break
        i += 1
    return text[start:i]


def unescape(literal):
    if "\\" not in literal:
        return literal
    return literal.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def key_of(expression):
    """The key of a message expression: literals kept, other pieces as %s."""
    pieces, depth, current, i = [], 0, "", 0
    while i < len(expression):
        c = expression[i]
        if c in "\"'":
            end = skip_literal(expression, i, c)
            current += expression[i:end]
            i = end
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "+" and depth == 0:
            pieces.append(current.strip())
            current = ""
        else:
            current += c
        i += 1
    pieces.append(current.strip())
    key = ""
    for piece in pieces:
        if re.fullmatch(r'(?:"(?:[^"\\]|\\.)*"\s*)+', piece, re.S):
            key += "".join(unescape(lit) for lit in STRING.findall(piece)).replace("%", "%%")
        else:
            key += "%s"
    return key


def driver_messages(root):
    """{key: first file making it} for every message with fixed text."""
    keys = {}
    for relative, path in sources(root):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for pattern in (STATUS_CALL, DETAIL_CALL, TABLE_TEXT):
            for match in pattern.finditer(text):
                expression = argument(text, match.end()).strip()
                if not expression:
                    continue
                key = key_of(expression)
                if PLACEHOLDER.sub("", key).replace("%%", "").strip(" :;,.()") == "":
                    continue  # another message passed on, nothing of its own
                keys.setdefault(key, relative)
    return keys


def catalogue(path):
    """{msgid: (msgstr, fuzzy)} of a .po file."""
    entries, msgid, msgstr, fuzzy, field = {}, None, None, False, None

    def flush():
        if msgid:  # the header has an empty msgid
            entries[msgid] = (msgstr or "", fuzzy)

    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#,") and "fuzzy" in line:
                fuzzy = True
            elif line.startswith("msgid "):
                flush()
                msgid, msgstr, field = unescape(line[6:].strip()[1:-1]), None, "id"
            elif line.startswith("msgstr "):
                msgstr, field = unescape(line[7:].strip()[1:-1]), "str"
            elif line.startswith('"') and field == "id":
                msgid += unescape(line[1:-1])
            elif line.startswith('"') and field == "str":
                msgstr += unescape(line[1:-1])
            elif not line:
                flush()
                msgid, msgstr, fuzzy, field = None, None, False, None
    flush()
    return entries


def parts(text):
    return len(PLACEHOLDER.findall(text))


def main():
    args = [a for a in sys.argv[1:] if a != "--list"]
    if len(args) != 1:
        print(__doc__)
        return 2
    root = args[0]
    keys = driver_messages(root)
    if "--list" in sys.argv:
        for key in sorted(keys):
            print(key)
        return 0
    po = catalogue(os.path.join(root, "driver", "odbc", "po", "zh_CN.po"))
    problems = []
    for key, where in sorted(keys.items(), key=lambda kv: (kv[1], kv[0])):
        if key not in po:
            problems.append(f"{where}: no Chinese text for: {key}")
            continue
        text, fuzzy = po[key]
        if not text or fuzzy:
            problems.append(f"{where}: the Chinese text is empty or fuzzy for: {key}")
        elif parts(text) != parts(key):
            problems.append(f"{where}: the Chinese text takes {parts(text)} parts, the message "
                            f"{parts(key)}: {key}")
    for problem in problems:
        print(problem)
    print(f"{len(keys)} driver messages, {len(po)} Chinese texts, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
