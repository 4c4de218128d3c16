#!/usr/bin/python3
"""Renders the program's XPM icon as PNG files for the hicolor icon theme.

The icon is pixel art: each size is scaled by nearest neighbour (every output
pixel takes the colour of the source pixel it falls on), so no colour appears
that the icon does not hold and no edge is blurred.

Usage: render_icons.py <icon.xpm> <out-dir> <name> <size>...
Writes <out-dir>/<size>x<size>/apps/<name>.png for each size. A malformed XPM
(bad header, unknown colour, short or long rows) is refused with a message
naming the line, and nothing is written.
"""

import os
import re
import struct
import sys
import zlib


class XpmError(Exception):
    pass


def parse_xpm(text):
    """Returns (width, height, rows of RGBA tuples)."""
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    if not strings:
        raise XpmError("no quoted lines")
    header = strings[0].split()
    if len(header) < 4 or not all(h.isdigit() for h in header[:4]):
        raise XpmError(f"bad header {strings[0]!r}")
    width, height, ncolors, cpp = (int(h) for h in header[:4])
    if width == 0 or height == 0 or cpp == 0:
        raise XpmError(f"empty image in header {strings[0]!r}")
    if len(strings) != 1 + ncolors + height:
        raise XpmError(f"{len(strings) - 1 - ncolors} pixel rows, header says {height}")
    colours = {}
    for line in strings[1:1 + ncolors]:
        key, fields = line[:cpp], line[cpp:].split()
        if len(fields) < 2 or fields[0] != "c":
            raise XpmError(f"colour line without a 'c' value: {line!r}")
        value = fields[1]
        if value.lower() == "none":
            colours[key] = (0, 0, 0, 0)
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            colours[key] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
        else:
            raise XpmError(f"colour {value!r} is not #RRGGBB or None")
    rows = []
    for number, line in enumerate(strings[1 + ncolors:], start=1):
        if len(line) != width * cpp:
            raise XpmError(f"pixel row {number} has {len(line) // cpp} pixels, header says {width}")
        row = []
        for x in range(width):
            key = line[x * cpp:(x + 1) * cpp]
            if key not in colours:
                raise XpmError(f"pixel row {number} uses undefined colour {key!r}")
            row.append(colours[key])
        rows.append(row)
    return width, height, rows


def scale_nearest(width, height, rows, size):
    return [[rows[y * height // size][x * width // size] for x in range(size)]
            for y in range(size)]


def png_bytes(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 5:
        print("usage: render_icons.py <icon.xpm> <out-dir> <name> <size>...", file=sys.stderr)
        return 2
    source, out_dir, name, sizes = argv[1], argv[2], argv[3], argv[4:]
    try:
        with open(source, encoding="ascii") as f:
            width, height, rows = parse_xpm(f.read())
        numbers = []
        for size in sizes:
            if not size.isdigit() or not 1 <= int(size) <= 1024:
                raise XpmError(f"size {size!r} is not a number from 1 to 1024")
            numbers.append(int(size))
    except (OSError, UnicodeDecodeError, XpmError) as error:
        print(f"{argv[0]}: {source}: {error}", file=sys.stderr)
        return 1
    for size in numbers:
        folder = os.path.join(out_dir, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png_bytes(scale_nearest(width, height, rows, size)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
