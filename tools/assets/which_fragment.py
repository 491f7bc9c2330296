#!/usr/bin/env python3
"""which_fragment.py SHIPPED-FILE KEY: names the fragment under data/xml/ that sets KEY in a file
joined at build time, for carrying an edit made in the running game back to its source.

  which_fragment.py xml/properties.xml root/main_menu/adventure/@position
"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import merge_xml  # noqa: E402

DATA_XML = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "xml")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    shipped = argv[1].replace("\\", "/").lstrip("./")
    with open(os.path.join(DATA_XML, "sets.txt"), encoding="utf-8") as f:
        sets = dict(line.split()[::-1] for line in f if line.strip() and not line.startswith("#"))
    if shipped not in sets:
        print("%s is not joined from fragments (see data/xml/sets.txt)" % argv[1], file=sys.stderr)
        return 1
    fragments = sorted(glob.glob(os.path.join(DATA_XML, sets[shipped], "*.xml")))
    return merge_xml.main(["merge_xml.py", "--which", argv[2]] + fragments)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
