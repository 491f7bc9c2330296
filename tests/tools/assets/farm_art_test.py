"""The farm art generators: particle definitions byte for byte, picture catalogues and creature
strips at the sizes the game cuts them by, and the errors a bad source gives."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "..", "tools", "assets")
RSVG = os.environ.get("FH_RSVG_CONVERT", "rsvg-convert")


def run(tool, *args):
    return subprocess.run([sys.executable, os.path.join(TOOLS, tool)] + list(args), capture_output=True, text=True)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class FarmArtTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def source(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_a_particle_definition_is_the_128_bytes_the_reader_takes(self):
        recipe = self.source("spray.particles", "# a fixture\nemission 25\nlifetime -1\nlife 0.5 1.5\n"
                                                "direction 1.5\nspread 0.25\nrelative 1\nspeed 2 3\ngravity -1 4\n"
                                                "size 1 0.5 0.25\ncolour_start 1 0.5 0.25 1\ncolour_end 0 0 1 0\n"
                                                "alpha_variation 0.5\n")
        out = os.path.join(self.folder.name, "spray.psi")
        result = run("make_psi.py", recipe, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            data = f.read()
        # Written out field by field: the motion fields are stored a hundred times larger.
        expected = (b"\0\0\0\0" + struct.pack("<i", 25) + struct.pack("<5f", -1, 0.5, 1.5, 1.5, 0.25) + b"\1\0\0\0"
                    + struct.pack("<8f", 200, 300, -100, 400, 0, 0, 0, 0) + struct.pack("<3f", 1, 0.5, 0.25)
                    + struct.pack("<3f", 0, 0, 0) + struct.pack("<4f", 1, 0.5, 0.25, 1) + struct.pack("<4f", 0, 0, 1, 0)
                    + struct.pack("<2f", 0, 0.5))
        self.assertEqual(len(expected), 128)
        self.assertEqual(data, expected)

    def test_a_bad_particle_recipe_is_refused(self):
        for label, text, message in (("unknown field", "glow 3\n", "unknown field 'glow'"),
                                     ("count", "life 1\n", "life takes 2 value(s)"),
                                     ("number", "emission many\n", "not a number")):
            with self.subTest(label):
                result = run("make_psi.py", self.source("bad.particles", text), os.path.join(self.folder.name, "x.psi"))
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)

    def test_a_catalogue_makes_every_line_at_its_size_and_sheets_side_by_side(self):
        catalogue = self.source("tiny.catalog", "# pictures\nflowers/bud flower size=20x16 petals=5\n"
                                                "shadows/bud shadow size=24x20 of=flowers/bud\n"
                                                "icons/bud icon size=30x30 frames=3 of=flowers/bud\n")
        out = os.path.join(self.folder.name, "out")
        result = run("farm_pictures.py", catalogue, out, RSVG)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(png_size(os.path.join(out, "flowers", "bud.png")), (20, 16))
        self.assertEqual(png_size(os.path.join(out, "shadows", "bud.png")), (24, 20))
        self.assertEqual(png_size(os.path.join(out, "icons", "bud.png")), (90, 30))
        with open(os.path.join(out, "shadows", "bud.svg"), encoding="utf-8") as f:
            shadow = f.read()
        # The shadow is the flower's shape in black, nothing of its colours.
        colours = set(re.findall(r'(?:fill|stroke|stop-color)="([^"]*)"', shadow))
        self.assertEqual(colours - {"none"}, {"#000000"})

    def test_a_bad_catalogue_line_is_refused_with_its_place(self):
        cases = (("unknown kind", "a/b cube size=4x4\n", "unknown kind 'cube'"),
                 ("twice", "a/b flower size=4x4\na/b flower size=4x4\n", "a/b is listed twice"),
                 ("size", "a/b flower size=big\n", "needs size=WxH"),
                 ("reuse", "a/b shadow size=4x4 of=a/c\n", "no picture a/c"),
                 ("pair", "a/b flower size=4x4 petals\n", "expected key=value"))
        for label, text, message in cases:
            with self.subTest(label):
                result = run("farm_pictures.py", self.source("bad.catalog", text), self.folder.name, RSVG)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)

    def test_creature_strips_stand_upright_facing_up_and_square_on_the_diagonals(self):
        creature = self.source("bug.bug", "# a fixture\nplan caterpillar\nsize 24 16\nbody #88cc44\nhead #f0c040\n"
                                      "kinds move=3x1 hit=2x2\n")
        out = os.path.join(self.folder.name, "bug")
        result = run("creature_strips.py", creature, out, RSVG)
        self.assertEqual(result.returncode, 0, result.stderr)
        sizes = {"right": (24, 16), "up": (16, 24), "down": (16, 24), "right_up": (24, 24), "right_down": (24, 24)}
        for direction, (w, h) in sizes.items():
            self.assertEqual(png_size(os.path.join(out, "move", direction + ".png")), (3 * w, h), direction)
            self.assertEqual(png_size(os.path.join(out, "hit", direction + ".png")), (2 * w, 2 * h), direction)
        self.assertEqual(sorted(os.listdir(out)), ["hit", "move"])

    def test_a_bad_creature_is_refused(self):
        base = "size 24\nbody red\nhead blue\n"
        cases = (("plan", "plan dragon\n" + base + "kinds move=2x1\n", "plan must be one of"),
                 ("kind", "plan moth\n" + base + "kinds fly=2x1\n", "bad kind 'fly=2x1'"),
                 ("grid", "plan moth\n" + base + "kinds move=2\n", "needs a grid"),
                 ("missing", "plan moth\nsize 24\nkinds move=2x1\n", "needs a body line"),
                 ("size", "plan moth\nsize 0\nbody red\nhead blue\nkinds move=2x1\n", "size needs"))
        for label, text, message in cases:
            with self.subTest(label):
                result = run("creature_strips.py", self.source("bad.bug", text), self.folder.name, RSVG)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
