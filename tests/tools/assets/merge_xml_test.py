"""The merge step that joins XML fragments into the files the game reads."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "..", "tools", "assets", "merge_xml.py")
SKIN = os.path.join(HERE, "fixtures", "skin")


def run(*args):
    return subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True)


class MergeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def fragment(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def joined(self, *fragments):
        out = os.path.join(self.folder.name, "out.xml")
        result = run(out, *fragments)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return f.read()

    def test_two_skin_fragments_join_into_the_expected_document(self):
        with open(os.path.join(SKIN, "expected.xml"), "rb") as f:
            expected = f.read()
        self.assertEqual(self.joined(os.path.join(SKIN, "farm.xml"), os.path.join(SKIN, "front_end.xml")), expected)

    def test_a_key_set_twice_fails_naming_both_fragments(self):
        cases = [
            ("attribute", '<root><a x="1"/></root>', '<root><a x="1"/></root>', "root/a/@x"),
            ("text", "<root><t>one</t></root>", "<root><t>two</t></root>", "text of root/t"),
            ("list", "<root><w/><w/></root>", "<root><w/></root>", "repeated element root/w"),
            ("document", "<root/>", "<other/>", "<other>"),
        ]
        for label, first, second, what in cases:
            with self.subTest(label):
                a = self.fragment("first_%s.xml" % label, first)
                b = self.fragment("second_%s.xml" % label, second)
                result = run(os.path.join(self.folder.name, "out.xml"), a, b)
                self.assertEqual(result.returncode, 1)
                self.assertIn(a, result.stderr)
                self.assertIn(b, result.stderr)
                self.assertIn(what, result.stderr)

    def test_a_list_inside_one_fragment_stays_as_written(self):
        a = self.fragment("a.xml", '<root><wave. key="1"/><wave. key="2"/></root>')
        b = self.fragment("b.xml", '<root><other v="3"/></root>')
        text = self.joined(a, b).decode("utf-8-sig")
        self.assertIn('<wave. key="1"/>\n  <wave. key="2"/>\n  <other v="3"/>', text)

    def test_resources_of_one_group_join_with_their_own_defaults(self):
        a = self.fragment("a.xml", """<ResourceManifest>
  <Resources id="Common">
    <SetDefaults path="data/menu" idprefix="menu_"/>
    <Image id="back" path="back"/>
    <Font id="title" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>""")
        b = self.fragment("b.xml", """<ResourceManifest>
  <Resources id="Common"><Image id="root/farm/ridge" path="data/farm/ridge"/></Resources>
  <Resources id="farm"><Sound id="root/farm/tick" path="data/sounds/tick"/></Resources>
</ResourceManifest>""")
        text = self.joined(a, b).decode("utf-8-sig")
        self.assertEqual(text, """<?xml version="1.0" encoding="utf-8"?>
<ResourceManifest>
  <Resources id="Common">
    <Image id="menu_back" path="data/menu/back"/>
    <Font id="menu_title" path="!sys:DejaVu Sans" size="12"/>
    <Image id="root/farm/ridge" path="data/farm/ridge"/>
  </Resources>
  <Resources id="farm">
    <Sound id="root/farm/tick" path="data/sounds/tick"/>
  </Resources>
</ResourceManifest>
""")

    def test_which_names_the_fragment_that_sets_a_key(self):
        fragments = [os.path.join(SKIN, "farm.xml"), os.path.join(SKIN, "front_end.xml")]
        for key, owner in [("root/main_menu/options/@position", "front_end.xml"),
                           ("root/main_menu/options/@dimensions", "farm.xml"),
                           ("root/game_screen/hint", "farm.xml")]:
            with self.subTest(key):
                result = run("--which", key, *fragments)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(os.path.basename(result.stdout.strip()), owner)
        self.assertEqual(run("--which", "root/main_menu/options/@size", *fragments).returncode, 1)


if __name__ == "__main__":
    unittest.main()
