#!/usr/bin/python3
"""Tests of render_icons.py: the program icon at every theme size is its
nearest-neighbour enlargement (or reduction), and malformed XPM is refused
with a message and without writing anything."""

import os
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RENDER = os.path.join(HERE, "render_icons.py")
ICON = os.path.join(HERE, "..", "program", "pictures", "program_icon.xpm")
sys.path.insert(0, HERE)
import render_icons  # noqa: E402


def read_png(path):
    """Decodes the 8-bit RGBA, filter-0 PNG files the renderer writes."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        crc = int.from_bytes(data[pos + 8 + length:pos + 12 + length], "big")
        assert zlib.crc32(kind + body) == crc, kind
        if kind == b"IHDR":
            width, height = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8:10] == b"\x08\x06"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


class RenderIcons(unittest.TestCase):
    def test_every_size_is_the_nearest_neighbour_scaling_of_the_icon(self):
        with open(ICON, encoding="ascii") as f:
            width, height, source = render_icons.parse_xpm(f.read())
        self.assertEqual((width, height), (32, 32))
        palette = {pixel for row in source for pixel in row}
        with tempfile.TemporaryDirectory() as out:
            sizes = [16, 32, 48, 64, 128, 256]
            subprocess.run([RENDER, ICON, out, "qorva"] + [str(s) for s in sizes], check=True)
            for size in sizes:
                w, h, rows = read_png(os.path.join(out, f"{size}x{size}", "apps", "qorva.png"))
                self.assertEqual((w, h), (size, size))
                colours = {pixel for row in rows for pixel in row}
                self.assertLessEqual(colours, palette, f"{size}: blended colours")
                for y in range(size):
                    for x in range(size):
                        self.assertEqual(rows[y][x], source[y * 32 // size][x * 32 // size],
                                         f"{size}: pixel {x},{y}")

    def test_malformed_input_is_refused_and_writes_nothing(self):
        good_colours = '". c None",\n"G c #00FF00",\n'
        cases = [
            ("no quoted lines", "static char* x[] = {};", "no quoted lines"),
            ("bad header", '"2 two 2 1",\n' + good_colours + '"GG",\n"GG"', "bad header"),
            ("too few rows", '"2 2 2 1",\n' + good_colours + '"GG"', "header says 2"),
            ("short row", '"2 2 2 1",\n' + good_colours + '"GG",\n"G"', "pixel row 2"),
            ("undefined colour", '"2 2 2 1",\n' + good_colours + '"GG",\n"GX"',
             "undefined colour 'X'"),
            ("named colour", '"2 2 1 1",\n"G c green",\n"GG",\n"GG"', "not #RRGGBB"),
        ]
        for name, text, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                source = os.path.join(tmp, "icon.xpm")
                with open(source, "w", encoding="ascii") as f:
                    f.write(text)
                out = os.path.join(tmp, "out")
                result = subprocess.run([RENDER, source, out, "qorva", "16"],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_a_bad_size_is_refused(self):
        with tempfile.TemporaryDirectory() as out:
            for size in ["0", "x", "2000"]:
                result = subprocess.run([RENDER, ICON, out, "qorva", "16", size],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 1, size)
                self.assertIn("size", result.stderr)
            self.assertEqual(os.listdir(out), [])


if __name__ == "__main__":
    unittest.main()
