#!/usr/bin/env python3
"""Makes an image font (glyph strips as PNG and a descriptor) from a TrueType face.

  make_font.py SPEC OUT_DESCRIPTOR [OUT_METRICS]

SPEC ("NAME.font"):
    face DejaVuSans-Bold.ttf      a file under /usr/share/fonts (Debian's DejaVu and Liberation)
    size 16                       the em in pixels, also the descriptor's point size
    chars 32-126 169              code points and ranges (default 32-126)
    layer Main color=#ffffff                        the glyphs
    layer Outline color=#3a2410 outline=1 order=-1  grown by a pixel all round, drawn first
    layer Shadow color=#000000a0 offset=2,2 order=-2
Each layer becomes "OUT_DESCRIPTOR's name_LAYER.png" beside the descriptor: one row of glyphs,
coloured as the layer says, coverage in alpha. The descriptor is UTF-16 with its byte-order
mark, so any character of the basic plane can be listed. OUT_METRICS, when given, receives the
ascent, the descent and each character's advance, for tests and review. The same spec always
gives the same bytes.
"""
import os
import struct
import sys
import zlib

import freetype

FONT_ROOT = "/usr/share/fonts"


class FontError(Exception):
    pass


def find_face(name):
    for folder, _, files in sorted(os.walk(FONT_ROOT)):
        if name in files:
            return os.path.join(folder, name)
    raise FontError("no face %s under %s" % (name, FONT_ROOT))


def parse_color(text):
    text = text.lstrip("#")
    if len(text) not in (6, 8):
        raise FontError("colour %r is not #rrggbb or #rrggbbaa" % text)
    values = [int(text[i:i + 2], 16) for i in range(0, len(text), 2)]
    return tuple(values + [255] * (4 - len(values)))


def parse_spec(path):
    spec = {"size": 16, "chars": [], "layers": []}
    with open(path, encoding="utf-8") as f:
        for raw in f:
            words = raw.split()
            # A comment starts with a word that starts with "#" ("color=#fff" is a setting).
            for i, word in enumerate(words):
                if word.startswith("#"):
                    words = words[:i]
                    break
            if not words:
                continue
            if words[0] == "face":
                spec["face"] = words[1]
            elif words[0] == "size":
                spec["size"] = int(words[1])
            elif words[0] == "chars":
                for word in words[1:]:
                    low, _, high = word.partition("-")
                    spec["chars"].extend(range(int(low), int(high or low) + 1))
            elif words[0] == "layer":
                layer = {"name": words[1], "color": (255, 255, 255, 255), "outline": 0, "offset": (0, 0), "order": 0}
                for word in words[2:]:
                    key, _, value = word.partition("=")
                    if key == "color":
                        layer["color"] = parse_color(value)
                    elif key == "outline":
                        layer["outline"] = int(value)
                    elif key == "offset":
                        layer["offset"] = tuple(int(v) for v in value.split(","))
                    elif key == "order":
                        layer["order"] = int(value)
                    else:
                        raise FontError("%s: unknown layer setting %r" % (path, key))
                spec["layers"].append(layer)
            else:
                raise FontError("%s: unknown line %r" % (path, words[0]))
    if "face" not in spec:
        raise FontError("%s: needs a face" % path)
    if not spec["chars"]:
        spec["chars"] = list(range(32, 127))
    if not spec["layers"]:
        spec["layers"].append({"name": "Main", "color": (255, 255, 255, 255), "outline": 0, "offset": (0, 0), "order": 0})
    return spec


def grow(coverage, width, height, radius):
    """Coverage spread by radius pixels (the largest value in a disc around each pixel)."""
    out_w, out_h = width + 2 * radius, height + 2 * radius
    out = [0] * (out_w * out_h)
    reach = [(dx, dy) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)
             if dx * dx + dy * dy <= radius * radius + radius]
    for y in range(height):
        for x in range(width):
            value = coverage[y * width + x]
            if not value:
                continue
            for dx, dy in reach:
                at = (y + radius + dy) * out_w + x + radius + dx
                if out[at] < value:
                    out[at] = value
    return out, out_w, out_h


def render_glyphs(spec):
    face = freetype.Face(find_face(spec["face"]))
    face.set_pixel_sizes(0, spec["size"])
    ascent = (face.size.ascender + 63) >> 6
    descent = (-face.size.descender + 63) >> 6
    glyphs = []
    for code in spec["chars"]:
        if face.get_char_index(code) == 0 and code != 32:
            continue
        face.load_char(code, freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_NORMAL)
        slot = face.glyph
        bitmap = slot.bitmap
        coverage = []
        for row in range(bitmap.rows):
            start = row * bitmap.pitch
            coverage.extend(bitmap.buffer[start:start + bitmap.width])
        glyphs.append({"code": code, "advance": (slot.advance.x + 32) >> 6, "left": slot.bitmap_left,
                       "top": slot.bitmap_top, "width": bitmap.width, "height": bitmap.rows, "coverage": coverage})
    return ascent, descent, glyphs


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def quoted(code):
    ch = chr(code)
    return "'\\%s'" % ch if ch in "'\\" else "'%s'" % ch


def build_layer(layer, glyphs, ascent, image_name, folder):
    radius = layer["outline"]
    red, green, blue, alpha = layer["color"]
    cells = []
    x = 0
    height = 1
    for glyph in glyphs:
        coverage, w, h = grow(glyph["coverage"], glyph["width"], glyph["height"], radius) if radius else (
            glyph["coverage"], glyph["width"], glyph["height"])
        cells.append((glyph, coverage, w, h, x))
        x += w + 1  # a clear column between glyphs, so filtering never bleeds
        height = max(height, h)
    width = max(1, x)
    rows = [bytearray(width * 4) for _ in range(height)]
    for glyph, coverage, w, h, left in cells:
        for y in range(h):
            row = rows[y]
            for gx in range(w):
                value = coverage[y * w + gx]
                if value:
                    at = (left + gx) * 4
                    row[at:at + 4] = bytes((red, green, blue, (value * alpha + 127) // 255))
    write_png(os.path.join(folder, image_name), width, height, rows)

    name = layer["name"]
    codes = " ".join(quoted(g["code"]) for g, *_ in cells)
    lines = ["CreateLayer %s;" % name, "LayerSetImage %s '%s';" % (name, image_name)]
    lines.append("LayerSetImageMap %s (%s) (%s);" % (
        name, codes, " ".join("(%d 0 %d %d)" % (left, w, h) for _, _, w, h, left in cells)))
    lines.append("LayerSetCharWidths %s (%s) (%s);" % (name, codes, " ".join(str(g["advance"]) for g, *_ in cells)))
    lines.append("LayerSetCharOffsets %s (%s) (%s);" % (
        name, codes, " ".join("(%d %d)" % (g["left"] - radius, ascent - g["top"] - radius) for g, *_ in cells)))
    return lines


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        spec = parse_spec(argv[1])
        ascent, descent, glyphs = render_glyphs(spec)
    except (FontError, ValueError, freetype.FT_Exception) as error:
        print("make_font: %s" % error, file=sys.stderr)
        return 1
    folder = os.path.dirname(os.path.abspath(argv[2]))
    base = os.path.splitext(os.path.basename(argv[2]))[0]
    lines = ["SetDefaultPointSize %d;" % spec["size"]]
    for layer in spec["layers"]:
        name = layer["name"]
        lines += build_layer(layer, glyphs, ascent, "%s_%s.png" % (base, name.lower()), folder)
        lines += ["LayerSetPointSize %s %d;" % (name, spec["size"]),
                  "LayerSetAscent %s %d;" % (name, ascent),
                  "LayerSetDefaultHeight %s %d;" % (name, ascent + descent),
                  "LayerSetBaseOrder %s %d;" % (name, layer["order"])]
        if layer["offset"] != (0, 0):
            lines.append("LayerSetOffset %s (%d %d);" % (name, layer["offset"][0], layer["offset"][1]))
    with open(argv[2], "wb") as f:
        f.write(("\n".join(lines) + "\n").encode("utf-16"))
    if len(argv) == 4:
        with open(argv[3], "w", encoding="utf-8", newline="\n") as f:
            f.write("ascent %d\ndescent %d\n" % (ascent, descent))
            for glyph in glyphs:
                f.write("%d %d\n" % (glyph["code"], glyph["advance"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
