#!/usr/bin/env python3
"""Names each test entry of a ctest log that took over a third of its time bound:
entries_near_their_bound.py LOG DEFAULT_BOUND TREE... An entry's bound is its TIMEOUT property in
one of the trees (those that are there), else the default (the --timeout ctest ran with). Growth shows here long before
an entry times out on a busy machine."""
import json
import os
import re
import subprocess
import sys

LINE = re.compile(r"^ *\d+/\d+ Test +#\d+: (\S+) .* ([0-9.]+) sec$")


def bounds(trees):
    found = {}
    for tree in trees:
        if not os.path.isdir(tree):
            continue
        shown = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], capture_output=True,
                               text=True, check=True)
        for test in json.loads(shown.stdout).get("tests", []):
            for prop in test.get("properties", []):
                if prop.get("name") == "TIMEOUT":
                    found[test["name"]] = float(prop["value"])
    return found


def main():
    log, default, trees = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    limits = bounds(trees)
    with open(log, errors="replace") as f:
        for line in f:
            match = LINE.match(line.rstrip("\n"))
            if not match:
                continue
            name, seconds = match.group(1), float(match.group(2))
            bound = limits.get(name, default)
            if seconds > bound / 3:
                print(f"  {name} took {seconds:.1f} s, over a third of its {bound:.0f}-s bound")


if __name__ == "__main__":
    main()
