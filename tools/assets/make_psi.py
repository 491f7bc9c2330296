#!/usr/bin/env python3
"""Writes a 128-byte particle definition ("NAME.psi") from a text recipe ("NAME.particles").

  make_psi.py RECIPE OUT.psi

A recipe sets fields by name, one "name value" a line ("#" starts a comment line); fields not
named are 0. Values are as the emitter uses them: the reader divides the eight motion fields
(speed, gravity, radial, tangential) by 100, so they are stored multiplied by 100. Angles are in
radians, colours four values 0..1 (red green blue alpha), relative is 0 or 1.
    emission 40          particles per second (a whole number)
    lifetime 0.8         emitter seconds, -1 endless
    life 0.3 0.6         particle life, min max
    direction 1.57       spread 0.6
    speed 20 60          gravity 0 80          radial 0 0         tangential 0 0
    size 0.8 0.2 0.1     start end variation
    spin 0 3 0.5         start end variation
    colour_start 0.6 0.85 1 1        colour_end 0.4 0.7 1 0
    colour_variation 0.1             alpha_variation 0
"""
import struct
import sys

LAYOUT = [("emission", 1, "i"), ("lifetime", 1, "f"), ("life", 2, "f"), ("direction", 1, "f"), ("spread", 1, "f"),
          ("relative", 1, "B"), ("speed", 2, "F"), ("gravity", 2, "F"), ("radial", 2, "F"), ("tangential", 2, "F"),
          ("size", 3, "f"), ("spin", 3, "f"), ("colour_start", 4, "f"), ("colour_end", 4, "f"),
          ("colour_variation", 1, "f"), ("alpha_variation", 1, "f")]


def build(values):
    out = bytearray(struct.pack("<I", 0))
    for name, count, kind in LAYOUT:
        given = values.get(name, [0.0] * count)
        if len(given) != count:
            raise ValueError("%s takes %d value(s)" % (name, count))
        if kind == "i":
            out += struct.pack("<i", int(given[0]))
        elif kind == "B":
            out += struct.pack("<B3x", int(given[0]))
        else:
            scale = 100.0 if kind == "F" else 1.0
            out += struct.pack("<%df" % count, *[v * scale for v in given])
    assert len(out) == 128
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    values = {}
    names = {name for name, _, _ in LAYOUT}
    with open(argv[1], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] not in names:
                print("make_psi: %s:%d: unknown field %r" % (argv[1], number, words[0]), file=sys.stderr)
                return 1
            try:
                values[words[0]] = [float(v) for v in words[1:]]
            except ValueError:
                print("make_psi: %s:%d: not a number" % (argv[1], number), file=sys.stderr)
                return 1
    try:
        data = build(values)
    except ValueError as error:
        print("make_psi: %s: %s" % (argv[1], error), file=sys.stderr)
        return 1
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
