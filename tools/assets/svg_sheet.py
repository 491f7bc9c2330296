#!/usr/bin/env python3
"""Lays animation frames out in a columns x rows sheet and renders it to PNG.

  svg_sheet.py SOURCE OUT.png RSVG_CONVERT

SOURCE is either
  - a parametrised picture "NAME.sheet.svg": its document element declares the frame size
    (width, height) and the grid (data-cols, data-rows, optional data-frames); every "{{ expr }}"
    in its text is worked out per frame with i (frame index), n (frame count), t = i / n,
    col, row and the functions of math (sin, cos, pi, ...);
  - a folder "NAME.frames" holding "grid.txt" ("COLS ROWS") and one SVG per frame, taken in
    name order.
Frames fill the grid row by row. The composed SVG is written beside OUT for review.
"""
import ast
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

SVG_NS = "http://www.w3.org/2000/svg"
ET.register_namespace("", SVG_NS)
ET.register_namespace("xlink", "http://www.w3.org/1999/xlink")

EXPRESSION = re.compile(r"\{\{(.*?)\}\}", re.S)
FUNCTIONS = {name: getattr(math, name) for name in ("sin", "cos", "tan", "sqrt", "floor", "ceil", "fabs", "exp", "log")}
FUNCTIONS.update(abs=abs, min=min, max=max, round=round, int=int)
OPERATORS = {
    ast.Add: lambda a, b: a + b, ast.Sub: lambda a, b: a - b, ast.Mult: lambda a, b: a * b,
    ast.Div: lambda a, b: a / b, ast.Mod: lambda a, b: a % b, ast.Pow: lambda a, b: a ** b,
    ast.FloorDiv: lambda a, b: a // b,
}


class SheetError(Exception):
    pass


def evaluate(text, names):
    """Arithmetic only: numbers, the frame's names, math functions, + - * / % ** // and a if c else b."""

    def walk(node):
        if isinstance(node, ast.Expression):
            return walk(node.body)
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
            return node.value
        if isinstance(node, ast.Name):
            if node.id in names:
                return names[node.id]
            raise SheetError("unknown name %r in {{%s}}" % (node.id, text))
        if isinstance(node, ast.BinOp) and type(node.op) in OPERATORS:
            return OPERATORS[type(node.op)](walk(node.left), walk(node.right))
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.USub, ast.UAdd)):
            value = walk(node.operand)
            return -value if isinstance(node.op, ast.USub) else value
        if isinstance(node, ast.Compare) and len(node.ops) == 1:
            left, right = walk(node.left), walk(node.comparators[0])
            op = type(node.ops[0])
            table = {ast.Lt: left < right, ast.LtE: left <= right, ast.Gt: left > right,
                     ast.GtE: left >= right, ast.Eq: left == right, ast.NotEq: left != right}
            if op in table:
                return 1 if table[op] else 0
        if isinstance(node, ast.IfExp):
            return walk(node.body) if walk(node.test) else walk(node.orelse)
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id in FUNCTIONS:
            return FUNCTIONS[node.func.id](*[walk(argument) for argument in node.args])
        raise SheetError("not allowed in {{%s}}" % text)

    try:
        return walk(ast.parse(text.strip(), mode="eval"))
    except SyntaxError as error:
        raise SheetError("bad expression {{%s}}: %s" % (text, error))


def number_text(value):
    if isinstance(value, int) or float(value).is_integer():
        return str(int(value))
    return ("%.4f" % value).rstrip("0").rstrip(".")


def dimension(root, name, source):
    value = root.get(name, "")
    match = re.fullmatch(r"\s*(\d+)(px)?\s*", value)
    if not match:
        raise SheetError("%s: the document element needs a whole %s in pixels" % (source, name))
    return int(match.group(1))


def parametrised_frames(source):
    with open(source, encoding="utf-8") as f:
        template = f.read()
    # The grid and frame size sit on the document element, outside any expression.
    head = ET.fromstring(EXPRESSION.sub("0", template))
    cols = int(head.get("data-cols", "0"))
    rows = int(head.get("data-rows", "0"))
    if cols <= 0 or rows <= 0:
        raise SheetError("%s: data-cols and data-rows must be positive" % source)
    count = int(head.get("data-frames", cols * rows))
    if not 0 < count <= cols * rows:
        raise SheetError("%s: data-frames must lie in 1..cols*rows" % source)
    frames = []
    for i in range(count):
        names = dict(FUNCTIONS, pi=math.pi, i=i, n=count, t=i / count, col=i % cols, row=i // cols)
        text = EXPRESSION.sub(lambda m: number_text(evaluate(m.group(1), names)), template)
        frames.append(ET.fromstring(text))
    return cols, rows, frames


def folder_frames(source):
    try:
        with open(os.path.join(source, "grid.txt"), encoding="utf-8") as f:
            cols, rows = (int(v) for v in f.read().split())
    except (OSError, ValueError):
        raise SheetError("%s: grid.txt must hold COLS ROWS" % source)
    names = sorted(n for n in os.listdir(source) if n.endswith(".svg"))
    if not names or len(names) > cols * rows:
        raise SheetError("%s: %d frames do not fit a %d x %d grid" % (source, len(names), cols, rows))
    return cols, rows, [ET.parse(os.path.join(source, n)).getroot() for n in names]


def compose(cols, rows, frames, source):
    width = dimension(frames[0], "width", source)
    height = dimension(frames[0], "height", source)
    sheet = ET.Element("{%s}svg" % SVG_NS, {"width": str(width * cols), "height": str(height * rows),
                                            "viewBox": "0 0 %d %d" % (width * cols, height * rows)})
    for i, frame in enumerate(frames):
        if (dimension(frame, "width", source), dimension(frame, "height", source)) != (width, height):
            raise SheetError("%s: frame %d differs in size from the first" % (source, i))
        for name in [n for n in frame.attrib if n.startswith("data-")]:
            del frame.attrib[name]
        if "viewBox" not in frame.attrib:
            frame.set("viewBox", "0 0 %d %d" % (width, height))
        frame.set("x", str((i % cols) * width))
        frame.set("y", str((i // cols) * height))
        sheet.append(frame)
    return sheet


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, out, rsvg = argv[1:]
    try:
        cols, rows, frames = folder_frames(source) if os.path.isdir(source) else parametrised_frames(source)
        sheet = compose(cols, rows, frames, source)
    except (SheetError, ET.ParseError) as error:
        print("svg_sheet: %s" % error, file=sys.stderr)
        return 1
    composed = os.path.splitext(out)[0] + ".sheet.svg"
    ET.ElementTree(sheet).write(composed, encoding="utf-8", xml_declaration=True)
    return subprocess.call([rsvg, "-o", out, composed])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
