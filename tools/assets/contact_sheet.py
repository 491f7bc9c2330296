#!/usr/bin/env python3
"""Lays pictures out on one sheet with their names under them, for review.

  contact_sheet.py OUT.png RSVG_CONVERT ROOT PICTURE...

Each PICTURE is a PNG path relative to ROOT and is labelled with that path. Pictures keep their
size up to a cell of 256 x 256 and are scaled down to fit it beyond that; those under 64 pixels
are enlarged by a whole factor (the label gives the real size); they sit on a checkerboard so transparency shows. The composed SVG is written
beside OUT.
"""
import base64
import math
import os
import struct
import subprocess
import sys
from xml.sax.saxutils import escape

CELL = 256
LABEL = 30
GAP = 12
COLUMNS = 4
SMALL = 64
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class SheetPictureError(Exception):
    pass


def png_size(data, name):
    if len(data) < 24 or data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise SheetPictureError(f"{name}: not a PNG")
    return struct.unpack(">II", data[16:24])


def layout(sizes):
    """The sheet's size and, per picture, its place and drawn size."""
    columns = max(1, min(COLUMNS, len(sizes)))
    rows = math.ceil(len(sizes) / columns) if sizes else 0
    places = []
    for index, (width, height) in enumerate(sizes):
        if not width or not height:
            scale = 1.0
        elif max(width, height) < SMALL:
            # Tiny pictures are enlarged by a whole factor so their pixels can be seen.
            scale = float(SMALL * 2 // max(width, height))
        else:
            scale = min(1.0, CELL / width, CELL / height)
        drawn_w, drawn_h = width * scale, height * scale
        cell_x = GAP + (index % columns) * (CELL + GAP)
        cell_y = GAP + (index // columns) * (CELL + LABEL + GAP)
        places.append((cell_x + (CELL - drawn_w) / 2, cell_y + (CELL - drawn_h) / 2, drawn_w, drawn_h, cell_x, cell_y))
    return GAP + columns * (CELL + GAP), GAP + rows * (CELL + LABEL + GAP), places


def sheet_svg(root, names):
    pictures = []
    for name in names:
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        pictures.append((name, data, png_size(data, name)))
    width, height, places = layout([size for _, _, size in pictures])
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">',
        '<defs><pattern id="checks" width="16" height="16" patternUnits="userSpaceOnUse">'
        '<rect width="16" height="16" fill="#d8d8d8"/><rect width="8" height="8" fill="#f4f4f4"/>'
        '<rect x="8" y="8" width="8" height="8" fill="#f4f4f4"/></pattern></defs>',
        f'<rect width="{width}" height="{height}" fill="#505860"/>',
    ]
    for (name, data, (w, h)), (x, y, dw, dh, cx, cy) in zip(pictures, places):
        encoded = base64.b64encode(data).decode("ascii")
        out.append(f'<rect x="{cx}" y="{cy}" width="{CELL}" height="{CELL}" fill="url(#checks)"/>')
        out.append(f'<image x="{x:g}" y="{y:g}" width="{dw:g}" height="{dh:g}" preserveAspectRatio="none" '
                   f'style="image-rendering:pixelated" '
                   f'xlink:href="data:image/png;base64,{encoded}"/>')
        label = f"{name} ({w}x{h})"
        # A long name gets a smaller type rather than running into the next cell.
        size = min(13.0, (CELL - 8) / (0.62 * len(label)))
        out.append(f'<text x="{cx + CELL / 2:g}" y="{cy + CELL + 20}" font-family="DejaVu Sans, sans-serif" '
                   f'font-size="{size:.1f}" fill="#ffffff" text-anchor="middle">{escape(label)}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, rsvg, root, names = argv[0], argv[1], argv[2], sorted(argv[3:])
    try:
        svg = sheet_svg(root, names)
    except (OSError, SheetPictureError) as error:
        print(f"contact_sheet: {error}", file=sys.stderr)
        return 1
    svg_path = os.path.splitext(out)[0] + ".svg"
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg)
    return subprocess.run([rsvg, "-o", out, svg_path]).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
