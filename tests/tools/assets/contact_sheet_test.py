"""The review sheet: every picture placed with its name, and a file that is no PNG refused."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "..", "tools", "assets", "contact_sheet.py")
RSVG = os.environ.get("FH_RSVG_CONVERT", "rsvg-convert")


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class ContactSheetTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def picture(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def run_tool(self, *names):
        out = os.path.join(self.root, "sheet.png")
        result = subprocess.run([sys.executable, TOOL, out, RSVG, self.root] + list(names),
                                capture_output=True, text=True)
        return result, out

    def test_pictures_are_laid_out_in_name_order_with_their_names_and_sizes(self):
        self.picture("data/b/leaf.png", png(3, 2, (0, 200, 0, 255)))
        self.picture("data/a/big.png", png(600, 300, (200, 0, 0, 128)))
        result, out = self.run_tool("data/b/leaf.png", "data/a/big.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            width, height = struct.unpack(">II", f.read(24)[16:24])
        # Two cells of 256 with a label strip of 30, 12 apart and around.
        self.assertEqual((width, height), (12 + 2 * 268, 12 + 298))
        with open(os.path.join(self.root, "sheet.svg"), encoding="utf-8") as f:
            svg = f.read()
        self.assertLess(svg.index("data/a/big.png (600x300)"), svg.index("data/b/leaf.png (3x2)"))
        # The large one shrinks to the cell, the tiny one grows by a whole factor.
        self.assertIn('width="256" height="128"', svg)
        self.assertIn('width="126" height="84"', svg)

    def test_a_file_that_is_no_png_fails_naming_it(self):
        self.picture("data/note.png", b"not a picture")
        result, out = self.run_tool("data/note.png")
        self.assertEqual(result.returncode, 1)
        self.assertIn("data/note.png: not a PNG", result.stderr)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
