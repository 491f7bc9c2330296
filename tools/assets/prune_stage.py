#!/usr/bin/env python3
"""prune_stage.py LIST ROOT: deletes every file below ROOT that LIST (relative paths, one a
line) does not name, and the folders left empty, so a removed source leaves nothing packed."""
import os
import sys


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        keep = {line.strip() for line in f if line.strip()}
    root = argv[2]
    for folder, dirs, files in os.walk(root, topdown=False):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.relpath(path, root).replace(os.sep, "/") not in keep:
                os.remove(path)
        if folder != root and not os.listdir(folder):
            os.rmdir(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
