#!/usr/bin/env python3
"""Names each test entry of a ctest log that took over a third of its time bound:
entries_near_their_bound.py LOG DEFAULT_BOUND TREE... An entry's bound is its TIMEOUT property in
one of the trees (those that are there), else the default (the --timeout ctest ran with). Growth shows here long before
an entry times out on a busy machine. A tree or a log that cannot be read is said on stderr and the
script still ends with 0: it reports on a run, it never decides one."""
import json
import os
import re
import subprocess
import sys

LINE = re.compile(r"^ *\d+/\d+ Test +#\d+: (\S+) .* ([0-9.]+) sec$")


def say(text):
    print(f"entries_near_their_bound: {text}", file=sys.stderr)


def bounds(trees):
    found = {}
    for tree in trees:
        if not os.path.isdir(tree):
            continue
        try:
            shown = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], capture_output=True,
                                   text=True, check=True)
            for test in json.loads(shown.stdout).get("tests", []):
                for prop in test.get("properties", []):
                    if prop.get("name") == "TIMEOUT":
                        found[test["name"]] = float(prop["value"])
        except (OSError, subprocess.SubprocessError, ValueError, KeyError, TypeError, AttributeError) as error:
            say(f"the time bounds of {tree} could not be read ({error}): its entries are held to the default bound")
    return found


def main():
    if len(sys.argv) < 3:
        say("usage: entries_near_their_bound.py LOG DEFAULT_BOUND TREE...")
        return
    log, trees = sys.argv[1], sys.argv[3:]
    try:
        default = float(sys.argv[2])
    except ValueError:
        say(f"the default bound {sys.argv[2]!r} is not a number: no entry is named")
        return
    limits = bounds(trees)
    try:
        with open(log, errors="replace") as f:
            for line in f:
                match = LINE.match(line.rstrip("\n"))
                if not match:
                    continue
                name, seconds = match.group(1), float(match.group(2))
                bound = limits.get(name, default)
                if seconds > bound / 3:
                    print(f"  {name} took {seconds:.1f} s, over a third of its {bound:.0f}-s bound")
    except OSError as error:
        say(f"the log {log} could not be read ({error}): no entry is named")


if __name__ == "__main__":
    main()
