#!/usr/bin/env python3
"""Farm pictures from a catalogue, drawn from the shared farm parts.

  farm_pictures.py CATALOGUE OUT_ROOT RSVG_CONVERT

A catalogue ("NAME.catalog") lists one picture a line; a line starting with "#" is a comment:
    PATH KIND key=value ...
PATH is the picture's path under OUT_ROOT without ".png" (for example "products/buttercup"); KIND
is one of the drawing functions below (flower, plant, shadow, bouquet, icon, ...). Keys every
kind knows: size=WxH (the picture's size), and for sheets frames=N (frames laid side by side).
"of=PATH" names another line of the same catalogue whose drawing is reused (a shadow, a bouquet
stem, a shop icon). The SVG of every picture is written beside its PNG. Output depends on the
input only.
"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import farm_parts as fp  # noqa: E402
from farm_parts import num  # noqa: E402


class CatalogueError(Exception):
    pass


def read_catalogue(path):
    entries = {}
    order = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            words = line.split()
            if len(words) < 2:
                raise CatalogueError("%s:%d: needs PATH KIND" % (path, number))
            values = {}
            for word in words[2:]:
                key, sep, value = word.partition("=")
                if not sep:
                    raise CatalogueError("%s:%d: expected key=value, got %r" % (path, number, word))
                values[key] = value
            if words[1] not in KINDS:
                raise CatalogueError("%s:%d: unknown kind %r" % (path, number, words[1]))
            if words[0] in entries:
                raise CatalogueError("%s:%d: %s is listed twice" % (path, number, words[0]))
            values["kind"] = words[1]
            values["where"] = "%s:%d" % (path, number)
            entries[words[0]] = values
            order.append(words[0])
    return entries, order


def size_of(entry):
    try:
        w, h = (int(v) for v in entry.get("size", "").lower().split("x"))
    except ValueError:
        raise CatalogueError("%s: needs size=WxH" % entry["where"])
    return w, h


def col(entry, key, default):
    return fp.colour(entry.get(key, default))


# ---------------------------------------------------------------------------------------------
# Flowers and the small products. Each drawing takes (entry, w, h, uid) and returns SVG text in
# a w x h box; uid keeps gradient ids apart when one drawing is reused inside another.

def flower(e, w, h, uid):
    """A flower head seen from the front: petals round a centre."""
    cx, cy = w / 2.0, h / 2.0
    r = min(w, h) / 2.0 - 1.5
    petal, centre = col(e, "petal", "white"), col(e, "centre", "yellow")
    count = int(e.get("petals", "8"))
    shape = e.get("shape", "round")
    text = '<defs>%s%s</defs>' % (fp.shade(uid + "c", centre), fp.shade(uid + "p", petal))
    if shape == "cup":  # a tulip: three overlapping cupped petals, seen from the side
        text += fp.outlined('<path d="M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z"' % (
            num(cx - r * 0.8), num(cy - r * 0.55), num(cx - r * 0.95), num(cy + r * 0.6), num(cx - r * 0.3),
            num(cy + r * 0.95), num(cx), num(cy + r * 0.95), num(cx + r * 0.3), num(cy + r * 0.95),
            num(cx + r * 0.95), num(cy + r * 0.6), num(cx + r * 0.8), num(cy - r * 0.55)), "url(#%sp)" % uid)
        for dx in (-0.45, 0.45, 0.0):
            text += fp.outlined('<path d="%s"' % fp.petal_path(cx + dx * r * 0.5, cy + r * 0.5, r * 1.35, r * 0.42,
                                                                  -90 + dx * 30, 0.6), "url(#%sp)" % uid, 1.4)
        text += '<path d="M%s %s Q%s %s %s %s" stroke="%s" stroke-width="1.2" fill="none" opacity="0.6"/>' % (
            num(cx), num(cy + r * 0.8), num(cx + r * 0.1), num(cy), num(cx), num(cy - r * 0.6), fp.darker(petal, 0.3))
        return text
    if shape == "bell":  # a bluebell: a hanging bell with a flared, scalloped rim
        d = "M%s %s C%s %s %s %s %s %s" % (num(cx - r * 0.15), num(cy - r * 0.95), num(cx - r * 0.75), num(cy - r * 0.8),
                                            num(cx - r * 0.7), num(cy + r * 0.3), num(cx - r * 0.95), num(cy + r * 0.75))
        for k in range(4):
            x0 = cx - r * 0.95 + k * r * 0.475
            d += " Q%s %s %s %s" % (num(x0 + r * 0.24), num(cy + r * 0.45), num(x0 + r * 0.475), num(cy + r * 0.8))
        d += " C%s %s %s %s %s %s Z" % (num(cx + r * 0.7), num(cy + r * 0.3), num(cx + r * 0.75), num(cy - r * 0.8),
                                         num(cx + r * 0.15), num(cy - r * 0.95))
        text += fp.outlined('<path d="%s"' % d, "url(#%sp)" % uid)
        text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % (
            num(cx), num(cy + r * 0.55), num(cx), num(cy + r * 0.95), centre)
        return text
    layers = int(e.get("layers", "1"))
    for layer in range(layers):
        k = 1.0 - layer * (0.8 / max(layers, 1))
        turn = layer * 180.0 / max(count, 1)
        fill = "url(#%sp)" % uid if layer == 0 else fp.mix(petal, "#ffffff" if layer % 2 else "#000000", 0.12 * layer)
        tip = {"round": 0.0, "pointed": 1.0, "fringed": 0.5, "star": 1.2}.get(shape, 0.0)
        width = r * float(e.get("petal_width", "0.32")) * (1.0 + 0.2 * layer)
        for i in range(count):
            a = -90 + turn + 360.0 * i / count
            text += fp.outlined('<path d="%s"' % fp.petal_path(cx, cy, r * k, width * k, a, tip), fill, 1.3)
            if shape == "fringed":
                tx, ty = fp.polar(cx, cy, r * k * 0.98, a)
                text += '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (num(tx), num(ty), num(r * 0.09),
                                                                     fp.darker(petal, 0.25))
    cr = r * float(e.get("centre_size", "0.34"))
    text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(cx), num(cy), num(cr)), "url(#%sc)" % uid, 1.3)
    if cr > r * 0.4:  # a seed head: a grid of dots
        for i in range(14):
            a = i * 2.4
            d = cr * 0.75 * math.sqrt((i + 0.5) / 14)
            text += '<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="0.7"/>' % (
                num(cx + d * math.cos(a)), num(cy + d * math.sin(a)), num(cr * 0.09), fp.darker(centre, 0.45))
    text += fp.gloss(cx - r * 0.35, cy - r * 0.42, r * 0.2, r * 0.1, 0.45)
    return text


def flower_head(e, w, h, uid, default):
    """The centre, radius and petal colour of a flower head filling its box, with the petals'
    gradient defined as uid + "p"."""
    petal = col(e, "petal", default)
    return w / 2.0, h / 2.0, min(w, h) / 2.0 - 1.5, petal, '<defs>%s</defs>' % fp.shade(uid + "p", petal)


def iris(e, w, h, uid):
    """Three light standards up, three broad falls down, each fall with a golden beard."""
    cx, cy, r, petal, text = flower_head(e, w, h, uid, "purple")
    for a in (-90, 30, 150):
        text += fp.outlined('<path d="%s"' % fp.petal_path(cx, cy, r * 0.9, r * 0.36, a, 0.4), fp.lighter(petal, 0.3), 1.3)
    for a in (-30, 90, 210):
        text += fp.outlined('<path d="%s"' % fp.petal_path(cx, cy, r, r * 0.5, a, 0.0), "url(#%sp)" % uid, 1.3)
        x, y = fp.polar(cx, cy, r * 0.55, a)
        text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="2.2" stroke-linecap="round"/>' % (
            num(cx), num(cy), num(x), num(y), fp.colour("yellow"))
    text += '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (num(cx), num(cy), num(r * 0.15), fp.colour("yellow"))
    text += fp.gloss(cx - r * 0.35, cy - r * 0.45, r * 0.18, r * 0.09, 0.45)
    return text


def rose(e, w, h, uid):
    """Petals wrapped in a spiral: a rose or, with more of them, a peony."""
    cx, cy, r, petal, text = flower_head(e, w, h, uid, "red")
    rings = int(e.get("rings", "3"))
    for ring in range(rings):
        k = 1.0 - ring * (0.75 / rings)
        n = 5 + (rings - ring)
        for i in range(n):
            a = -90 + 360.0 * i / n + ring * 23
            text += fp.outlined('<path d="%s"' % fp.petal_path(cx, cy, r * k, r * k * 0.55, a, 0.0),
                                "url(#%sp)" % uid if ring == 0 else fp.mix(petal, "#ffffff", 0.06 * ring), 1.2)
    text += '<path d="M%s %s c%s %s %s %s %s %s" stroke="%s" stroke-width="1.3" fill="none"/>' % (
        num(cx - r * 0.15), num(cy), num(r * 0.05), num(-r * 0.25), num(r * 0.35), num(-r * 0.2), num(r * 0.3),
        num(r * 0.1), fp.darker(petal, 0.45))
    text += fp.gloss(cx - r * 0.35, cy - r * 0.45, r * 0.2, r * 0.1, 0.45)
    return text


def fluff(e, w, h, uid):
    """A dandelion seed: a parachute of fine rays over a brown seed."""
    cx, cy = w / 2.0, h * 0.4
    r = min(w, h) * 0.38
    text = '<path d="M%s %s L%s %s" stroke="%s" stroke-width="1.2"/>' % (num(cx), num(cy), num(cx), num(h - 3),
                                                                       fp.darker("cream", 0.3))
    text += '<ellipse cx="%s" cy="%s" rx="1.6" ry="2.6" fill="%s" stroke="%s" stroke-width="0.8"/>' % (
        num(cx), num(h - 3.5), fp.colour("soil"), fp.OUTLINE)
    for i in range(11):
        a = -180 + i * 18
        x, y = fp.polar(cx, cy, r, a)
        text += '<path d="M%s %s L%s %s" stroke="#ffffff" stroke-width="1.1" stroke-linecap="round"/>' % (
            num(cx), num(cy), num(x), num(y))
        text += '<circle cx="%s" cy="%s" r="1.4" fill="#ffffff" stroke="%s" stroke-width="0.4"/>' % (
            num(x), num(y), fp.darker("cream", 0.2))
    return text


def seed(e, w, h, uid):
    """A sunflower seed: a striped teardrop."""
    cx, cy = w / 2.0, h / 2.0
    text = '<defs>%s</defs>' % fp.shade(uid, "#3a3026")
    d = "M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        num(cx), num(2), num(cx + w * 0.42), num(h * 0.3), num(cx + w * 0.3), num(h - 2), num(cx), num(h - 2),
        num(cx - w * 0.3), num(h - 2), num(cx - w * 0.42), num(h * 0.3), num(cx), num(2))
    text += fp.outlined('<path d="%s"' % d, "url(#%s)" % uid, 1.4)
    for dx in (-0.16, 0.0, 0.16):
        text += '<path d="M%s %s Q%s %s %s %s" stroke="#e8e0c8" stroke-width="1.1" fill="none" opacity="0.8"/>' % (
            num(cx + dx * w * 0.6), num(4), num(cx + dx * w * 1.2), num(cy), num(cx + dx * w * 0.8), num(h - 4))
    text += fp.gloss(cx - w * 0.12, h * 0.3, w * 0.08, h * 0.12, 0.5)
    return text


def drop(e, w, h, uid, fill="water"):
    """A water drop."""
    cx = w / 2.0
    text = '<defs>%s</defs>' % fp.shade(uid, col(e, "fill", fill))
    r = w / 2.0 - 2.5
    low = h - 1.5 - r
    d = "M%s %s C%s %s %s %s %s %s A%s %s 0 0 1 %s %s C%s %s %s %s %s %s Z" % (
        num(cx), num(1.5), num(cx + r * 0.2), num(h * 0.2), num(cx + r), num(low - r * 0.6), num(cx + r), num(low),
        num(r), num(r), num(cx - r), num(low), num(cx - r), num(low - r * 0.6), num(cx - r * 0.2), num(h * 0.2),
        num(cx), num(1.5))
    text += fp.outlined('<path d="%s"' % d, "url(#%s)" % uid, 1.4)
    text += fp.gloss(cx - w * 0.13, h * 0.55, w * 0.08, h * 0.13, 0.7)
    return text


def pollen(e, w, h, uid):
    """A glowing ball of golden pollen."""
    cx, cy = w / 2.0, h / 2.0
    r = min(w, h) / 2.0
    text = '<defs>%s<radialGradient id="%sg"><stop offset="0" stop-color="#fff6b0" stop-opacity="0.9"/>' \
           '<stop offset="1" stop-color="#fff6b0" stop-opacity="0"/></radialGradient></defs>' % (
               fp.shade(uid, "gold"), uid)
    text += '<circle cx="%s" cy="%s" r="%s" fill="url(#%sg)"/>' % (num(cx), num(cy), num(r), uid)
    text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(cx), num(cy), num(r * 0.55)), "url(#%s)" % uid, 1.3)
    for i in range(7):
        a = i * 2.4
        d = r * 0.35 * math.sqrt((i + 0.5) / 7)
        text += '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (
            num(cx + d * math.cos(a)), num(cy + d * math.sin(a)), num(r * 0.08), fp.colour("gold_dark"))
    text += fp.sparkle(cx + r * 0.55, cy - r * 0.55, r * 0.35)
    return text


def cloud(e, w, h, uid):
    """A little rain cloud with three drops."""
    text = '<defs>%s</defs>' % fp.shade(uid, "#e8eef4")
    d = "M%s %s a%s %s 0 0 1 %s %s a%s %s 0 0 1 %s %s a%s %s 0 0 1 %s %s a%s %s 0 0 1 0 %s Z" % (
        num(w * 0.2), num(h * 0.62), num(w * 0.13), num(w * 0.13), num(w * 0.14), num(-h * 0.3),
        num(w * 0.2), num(w * 0.2), num(w * 0.36), num(-h * 0.02), num(w * 0.13), num(w * 0.13),
        num(w * 0.2), num(h * 0.25), num(w * 0.1), num(w * 0.1), num(h * 0.07))
    for i, x in enumerate((0.32, 0.5, 0.68)):
        text += '<path d="M%s %s q2 3 0 5 q-2 -2 0 -5 z" fill="%s" stroke="%s" stroke-width="0.8"/>' % (
            num(w * x), num(h * 0.72 + (i % 2) * 2), fp.colour("water"), fp.colour("water_dark"))
    text += fp.outlined('<path d="%s"' % d, "url(#%s)" % uid, 1.5)
    text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="1.5" stroke-linecap="round" opacity="0.4"/>' % (
        num(w * 0.25), num(h * 0.6), num(w * 0.75), num(h * 0.6), fp.colour("water_dark"))
    return text


# ---------------------------------------------------------------------------------------------
# Plants: leaves and stems rising from a mound of soil, each stem ending at a node where the
# game places a product. nodes=X,Y;X,Y lists the node points in the picture.

def plant(e, w, h, uid):
    nodes = []
    for pair in e.get("nodes", "").split(";"):
        if pair.strip():
            x, y = (float(v) for v in pair.split(","))
            nodes.append((x, y))
    style = e.get("style", "bush")
    leaf_c = col(e, "leaf", "leaf")
    light, dark = fp.mix(leaf_c, fp.colour("leaf_light"), 0.45), fp.mix(leaf_c, "#000000", 0.12)
    base_x, base_y = w / 2.0, h - 8
    text = '<defs>%s</defs>' % fp.shade(uid, leaf_c)
    text += fp.ground_shadow(base_x - 2, base_y + 1, w * 0.36, 5, 0.25)
    text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="5.5"' % (num(base_x), num(base_y + 1), num(w * 0.24)),
                        fp.colour("soil"), 1.5)
    text += '<ellipse cx="%s" cy="%s" rx="%s" ry="2" fill="%s" opacity="0.6"/>' % (
        num(base_x - 3), num(base_y - 1), num(w * 0.12), fp.colour("soil_light"))
    top = min([y for _, y in nodes] + [h * 0.4])
    if style in ("vine", "arbor", "arch"):
        # A wooden hoop the stems twine over.
        for dx in (-0.42, 0.42):
            text += '<path d="M%s %s C%s %s %s %s %s %s" stroke="%s" stroke-width="4.4" fill="none" ' \
                    'stroke-linecap="round"/>' % (num(base_x + dx * w * 0.9), num(base_y), num(base_x + dx * w * 1.08),
                                                  num(h * 0.45), num(base_x + dx * w * 0.7), num(top + 2), num(base_x),
                                                  num(top + 2), fp.OUTLINE)
            text += '<path d="M%s %s C%s %s %s %s %s %s" stroke="%s" stroke-width="2.4" fill="none" ' \
                    'stroke-linecap="round"/>' % (num(base_x + dx * w * 0.9), num(base_y), num(base_x + dx * w * 1.08),
                                                  num(h * 0.45), num(base_x + dx * w * 0.7), num(top + 2), num(base_x),
                                                  num(top + 2), fp.colour("wood"))
    # Foliage: a mound of leaf masses low on the plant, sized by the style.
    mound = {"sprout": 0.0, "bulb": 0.0, "bed": 0.0, "vine": 0.0, "sunflower": 0.0, "bush": 0.3, "crown": 0.36,
             "shrub": 0.34, "arbor": 0.22, "arch": 0.26}.get(style, 0.3)
    if mound:
        r = w * mound * 0.5
        cy = base_y - r * 1.1
        for i in range(9):  # leaf tips peeking out round the mound
            a = -180 + i * 22.5
            px, py = fp.polar(base_x, cy, r * 1.3, a)
            text += fp.leaf(px, py, r * 0.9, r * 0.38, a, light if i % 2 else dark)
        for bx, by in ((-1.0, 0.2), (1.0, 0.2), (0.0, -0.35), (-0.5, -0.1), (0.5, -0.1)):
            text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(base_x + bx * r * 1.2), num(cy + by * r * 1.4),
                                                                    num(r)), "url(#%s)" % uid, 1.8)
        for bx, by in ((-1.0, 0.2), (0.0, -0.35), (-0.5, -0.1)):
            text += '<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="0.4"/>' % (
                num(base_x + bx * r * 1.2 - r * 0.3), num(cy + by * r * 1.4 - r * 0.35), num(r * 0.4),
                fp.colour("leaf_light"))
    if style in ("bulb", "bed"):
        # Broad strap leaves from the ground.
        count = 4 if style == "bulb" else 7
        for i in range(count):
            a = -90 + (i - (count - 1) / 2.0) * (70.0 / count)
            length = (base_y - top) * (0.55 + 0.15 * ((i * 5) % 3) / 2.0)
            text += fp.leaf(base_x + (i - count / 2.0) * 2, base_y - 2, length, w * 0.11, a, light if i % 2 else leaf_c)
    if style == "sunflower":
        stalk_top = nodes[0][1] + 8 if nodes else h * 0.2
        text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="6" stroke-linecap="round"/>' % (
            num(base_x), num(base_y), num(base_x), num(stalk_top), fp.OUTLINE)
        text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="3.6" stroke-linecap="round"/>' % (
            num(base_x), num(base_y), num(base_x), num(stalk_top), fp.colour("stem"))
        for i, y in enumerate((0.78, 0.6, 0.42)):
            side = -1 if i % 2 == 0 else 1
            text += fp.leaf(base_x, h * y, w * 0.3, w * 0.13, -90 + side * 62, light if side < 0 else leaf_c)
    # A stem to every node, with a leaf or two on the way.
    for n, (x, y) in enumerate(nodes):
        sx = base_x + (x - base_x) * 0.15
        sy = base_y - (3 if not mound else w * mound * 0.5)
        mx, my = (x + sx) / 2.0 + (x - base_x) * 0.25, (y + sy) / 2.0
        stem = "M%s %s Q%s %s %s %s" % (num(sx), num(sy), num(mx), num(my), num(x), num(y + 4))
        text += '<path d="%s" stroke="%s" stroke-width="3.6" fill="none" stroke-linecap="round"/>' % (stem, fp.OUTLINE)
        text += '<path d="%s" stroke="%s" stroke-width="2" fill="none" stroke-linecap="round"/>' % (
            stem, fp.colour("stem"))
        for k, t in enumerate((0.45, 0.72) if style not in ("bulb", "bed", "sprout") else (0.5,)):
            px = (1 - t) ** 2 * sx + 2 * t * (1 - t) * mx + t * t * x
            py = (1 - t) ** 2 * sy + 2 * t * (1 - t) * my + t * t * (y + 4)
            side = 1 if (n + k) % 2 else -1
            length = w * (0.16 if style != "sprout" else 0.22)
            shape = light if side < 0 else leaf_c
            if style in ("vine", "arbor"):  # round, heart-like leaves
                text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(px + side * 4), num(py), num(length * 0.32)),
                                    shape, 1.3)
            else:
                text += fp.leaf(px, py, length, length * 0.5, -90 + side * 65, shape)
    if style == "bulb":
        text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"' % (num(base_x), num(base_y - 4), num(w * 0.13),
                                                                          num(w * 0.1)), "#e8d0b0", 1.4)
    for x, y in nodes:  # a green calyx under every product
        text += fp.outlined('<path d="M%s %s q-5 -2 -6 -6 q4 1 6 3 q2 -2 6 -3 q-1 4 -6 6 z"' % (num(x), num(y + 6)),
                            fp.colour("leaf_dark"), 1.1)
    for side in (-1, 1):
        text += fp.leaf(base_x + side * w * 0.08, base_y - 1, w * 0.26, w * 0.11, -90 + side * 72, light)
    return text


# ---------------------------------------------------------------------------------------------
# Pictures made from another line's drawing.

def drawing_of(catalogue, path, uid):
    other = catalogue.get(path)
    if other is None:
        raise CatalogueError("no picture %s in the catalogue" % path)
    w, h = size_of(other)
    return w, h, KINDS[other["kind"]](other, w, h, uid)


def shadow(e, w, h, uid, catalogue=None):
    """The shadow a product casts: its shape, dark and soft."""
    ow, oh, body = drawing_of(catalogue, e["of"], uid)
    return ('<defs><filter id="%sb" x="-20%%" y="-20%%" width="140%%" height="140%%"><feGaussianBlur stdDeviation="1.2"/>'
            '</filter></defs><g filter="url(#%sb)" opacity="0.4"><g transform="translate(%s %s)">%s</g></g>'
            % (uid, uid, num((w - ow) / 2.0), num((h - oh) / 2.0), silhouette(body)))


def silhouette(body):
    """The drawing with every colour made black, for shadows."""
    return re.sub(r'(fill|stroke|stop-color)="(?!none)[^"]*"', r'\1="#000000"', body)


def bouquet(e, w, h, uid, catalogue=None):
    """A flower on its stem with a leaf, as it stands in a bouquet."""
    ow, oh, body = drawing_of(catalogue, e["of"], uid)
    k = (w - 4) / float(ow)
    head_h = oh * k
    text = '<path d="M%s %s Q%s %s %s %s" stroke="%s" stroke-width="4" fill="none" stroke-linecap="round"/>' % (
        num(w / 2.0), num(head_h * 0.6), num(w / 2.0 + 3), num(h * 0.6), num(w / 2.0 - 1), num(h - 2), fp.OUTLINE)
    text += '<path d="M%s %s Q%s %s %s %s" stroke="%s" stroke-width="2.2" fill="none" stroke-linecap="round"/>' % (
        num(w / 2.0), num(head_h * 0.6), num(w / 2.0 + 3), num(h * 0.6), num(w / 2.0 - 1), num(h - 2),
        fp.colour("stem"))
    text += fp.leaf(w / 2.0 + 1, h * 0.68, w * 0.45, w * 0.13, -35)
    text += fp.leaf(w / 2.0, h * 0.8, w * 0.38, w * 0.11, -150, fp.colour("leaf_light"))
    text += '<g transform="translate(2 0) scale(%s)">%s</g>' % (num(k), body)
    return text


def icon(e, w, h, uid, catalogue=None, frame=0, frames=1):
    """A shop icon: the item on a round parchment badge, bobbing gently from frame to frame."""
    t = frame / float(frames)
    text = '<defs>%s</defs>' % fp.shade(uid + "bg", "#f6e8c4")
    r = min(w, h) / 2.0 - 2
    text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w / 2.0), num(h / 2.0), num(r)), "url(#%sbg)" % uid, 2)
    text += '<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="1.2" stroke-dasharray="3 2.5" ' \
            'opacity="0.6"/>' % (num(w / 2.0), num(h / 2.0), num(r - 3.5), fp.colour("wood"))
    ow, oh, body = drawing_of(catalogue, e["of"], uid + "i")
    room = 2 * r * float(e.get("fill", "0.72"))
    k = min(room / ow, room / oh)
    bob = 1.5 * math.sin(2 * math.pi * t)
    turn = 4 * math.sin(2 * math.pi * t)
    text += '<g transform="translate(%s %s) rotate(%s) scale(%s) translate(%s %s)">%s</g>' % (
        num(w / 2.0), num(h / 2.0 + bob), num(turn), num(k), num(-ow / 2.0), num(-oh / 2.0), body)
    if frames > 1:
        sx, sy = fp.polar(w / 2.0, h / 2.0, r * 0.7, -60 + 360 * t)
        text += fp.sparkle(sx, sy, 2.5 + 1.5 * math.sin(math.pi * t), "#ffffff", 0.85)
    return text


# ---------------------------------------------------------------------------------------------
# The field's props: beds, trees, stones, fences, the well, the buildings and the storages.

def ridge(e, w, h, uid):
    """A planting bed: a mound of dug earth in a border of planks or stones."""
    border = e.get("border", "wood")
    text = fp.ground_shadow(w / 2.0, h / 2.0 + 4, w * 0.48, h * 0.4, 0.2)
    if border == "stone":
        for i in range(12):
            a = 360.0 * i / 12
            x = w / 2.0 + (w / 2.0 - 6) * math.cos(math.radians(a))
            y = h / 2.0 + 1 + (h / 2.0 - 6) * math.sin(math.radians(a))
            text += fp.outlined('<ellipse cx="%s" cy="%s" rx="7" ry="5"' % (num(x), num(y)),
                                fp.mix("stone", "stone_light", (i % 3) * 0.3), 1.4)
    else:
        text += fp.outlined('<rect x="2" y="3" width="%s" height="%s" rx="9"' % (num(w - 4), num(h - 6)),
                            fp.colour("wood"), 2)
        text += '<rect x="4" y="4.5" width="%s" height="3" rx="1.5" fill="%s" opacity="0.6"/>' % (
            num(w - 8), fp.colour("wood_light"))
    text += '<defs>%s</defs>' % fp.shade(uid, "soil")
    text += fp.outlined('<rect x="8" y="8" width="%s" height="%s" rx="%s"' % (num(w - 16), num(h - 16), num((h - 16) / 2.0)),
                        "url(#%s)" % uid, 1.5)
    for k in range(3):
        y = 13 + k * (h - 26) / 2.0
        text += '<path d="M14 %s Q%s %s %s %s" stroke="%s" stroke-width="1.6" fill="none" stroke-linecap="round" ' \
                'opacity="0.7"/>' % (num(y), num(w / 2.0), num(y + 3), num(w - 14), num(y), fp.colour("soil_dark"))
    # The planting hole: where the plant stands and where a click waters it (the bed's place on
    # the field lies 2 px below the picture's middle, and a click reaches 25 px from it).
    cx, cy = w / 2.0, h / 2.0 + 2
    text += '<ellipse cx="%s" cy="%s" rx="19" ry="11" fill="%s" opacity="0.55" stroke="%s" stroke-width="1.4" ' \
            'stroke-dasharray="3 2"/>' % (num(cx), num(cy), fp.colour("soil_dark"), fp.colour("wood_light"))
    text += '<ellipse cx="%s" cy="%s" rx="5" ry="3" fill="%s" opacity="0.8"/>' % (num(cx), num(cy), fp.colour("soil_dark"))
    return text


def tree(e, w, h, uid):
    """A tree: trunk and a crown of clustered round leaf masses (or tiers for a pine)."""
    leaf_c = col(e, "leaf", "leaf")
    trunk_c = col(e, "trunk", "wood_dark")
    style = e.get("style", "round")
    cx = w / 2.0
    text = fp.ground_shadow(cx + 4, h - 8, w * 0.4, 8, 0.25)
    text += '<defs>%s%s</defs>' % (fp.shade(uid, leaf_c), fp.shade(uid + "t", trunk_c))
    text += fp.outlined('<path d="M%s %s L%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z"' % (
        num(cx - 7), num(h - 8), num(cx - 5), num(h * 0.45), num(cx), num(h * 0.4), num(cx + 5), num(h * 0.45),
        num(cx + 7), num(h - 8), num(cx), num(h - 4), num(cx - 7), num(h - 8)), "url(#%st)" % uid)
    if style == "birch":
        for k in range(4):
            y = h * 0.5 + k * h * 0.1
            text += '<path d="M%s %s l5 0" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % (
                num(cx - 4 + (k % 2) * 3), num(y), fp.OUTLINE)
    if style == "pine":
        for k in range(4):
            top = h * 0.06 + k * h * 0.15
            half = w * (0.18 + 0.09 * k)
            text += fp.outlined('<path d="M%s %s L%s %s Q%s %s %s %s Z"' % (
                num(cx), num(top), num(cx + half), num(top + h * 0.26), num(cx), num(top + h * 0.3),
                num(cx - half), num(top + h * 0.26)), "url(#%s)" % uid)
        return text
    blobs = ((0.5, 0.32, 0.3), (0.28, 0.42, 0.24), (0.72, 0.42, 0.24), (0.38, 0.22, 0.22), (0.62, 0.22, 0.22),
             (0.5, 0.5, 0.22))
    for bx, by, br in blobs:
        text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w * bx), num(h * by), num(w * br)), "url(#%s)" % uid)
    for bx, by, br in blobs[:5]:
        text += '<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="0.35"/>' % (
            num(w * bx - w * br * 0.3), num(h * by - w * br * 0.35), num(w * br * 0.45), fp.colour("leaf_light"))
    fruit = e.get("fruit")
    if fruit:
        for fx, fy in ((0.3, 0.4), (0.62, 0.28), (0.7, 0.48), (0.45, 0.5), (0.5, 0.2)):
            text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w * fx), num(h * fy), num(w * 0.04)),
                                fp.colour(fruit), 1.1)
    return text


def bush(e, w, h, uid):
    leaf_c = col(e, "leaf", "leaf")
    text = fp.ground_shadow(w / 2.0 + 2, h - 6, w * 0.45, 6, 0.25) + '<defs>%s</defs>' % fp.shade(uid, leaf_c)
    for bx, by, br in ((0.3, 0.6, 0.26), (0.7, 0.6, 0.26), (0.5, 0.45, 0.3), (0.5, 0.7, 0.25)):
        text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w * bx), num(h * by), num(min(w, h * 1.4) * br)),
                            "url(#%s)" % uid)
    text += fp.gloss(w * 0.38, h * 0.33, w * 0.08, h * 0.05, 0.4)
    return text


def stone(e, w, h, uid):
    text = fp.ground_shadow(w / 2.0 + 2, h - 6, w * 0.45, 5, 0.25) + '<defs>%s</defs>' % fp.shade(uid, "stone")
    d = "M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z" % (
        num(4), num(h - 6), num(2), num(h * 0.3), num(w * 0.4), num(4), num(w * 0.85), num(2), num(w - 4), num(h * 0.5),
        num(w), num(h - 4), num(w * 0.6), num(h - 3), num(w * 0.3), num(h - 1), num(4), num(h - 6))
    text += fp.outlined('<path d="%s"' % d, "url(#%s)" % uid)
    text += '<path d="M%s %s q6 4 12 2" stroke="%s" stroke-width="1.2" fill="none" opacity="0.6"/>' % (
        num(w * 0.3), num(h * 0.45), fp.colour("stone_dark"))
    return text


def fence(e, w, h, uid):
    """A fence piece, running across (w > h) or down the picture."""
    across = w >= h
    text = ""
    if across:
        for y in (h * 0.35, h * 0.7):
            text += fp.outlined('<rect x="1" y="%s" width="%s" height="4" rx="2"' % (num(y - 2), num(w - 2)),
                                fp.colour("wood"), 1.3)
        step = 40
        for x in range(6, w, step):
            text += fp.outlined('<path d="M%s %s L%s 2 L%s %s L%s %s Z"' % (
                num(x), num(h - 1), num(x + 3.5), num(x + 7), num(h * 0.15), num(x + 7), num(h - 1)),
                fp.colour("wood_light"), 1.3)
    else:
        for x in (w * 0.35, w * 0.65):
            text += fp.outlined('<rect x="%s" y="1" width="4" height="%s" rx="2"' % (num(x - 2), num(h - 2)),
                                fp.colour("wood"), 1.3)
        for y in range(8, h, 40):
            text += fp.outlined('<rect x="1" y="%s" width="%s" height="7" rx="2"' % (num(y), num(w - 2)),
                                fp.colour("wood_light"), 1.3)
    return text


def flowers_wild(e, w, h, uid):
    text = fp.ground_shadow(w / 2.0, h - 4, w * 0.45, 4, 0.2)
    for i, (x, c) in enumerate(((0.2, "pink"), (0.4, "yellow"), (0.6, "white"), (0.8, "purple"), (0.5, "red"))):
        top = h * (0.3 + 0.15 * (i % 2))
        text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="1.6"/>' % (num(w * x), num(h - 3), num(w * x),
                                                                            num(top), fp.colour("stem"))
        for k in range(5):
            px, py = fp.polar(w * x, top, 2.6, k * 72)
            text += '<circle cx="%s" cy="%s" r="2" fill="%s" stroke="%s" stroke-width="0.6"/>' % (
                num(px), num(py), fp.colour(c), fp.OUTLINE)
        text += '<circle cx="%s" cy="%s" r="1.3" fill="%s"/>' % (num(w * x), num(top), fp.colour("orange"))
    for side in (-1, 1):
        text += fp.leaf(w / 2.0, h - 3, w * 0.35, 3, -90 + side * 60, "leaf", False)
    return text


def log(e, w, h, uid):
    text = fp.ground_shadow(w / 2.0, h - 5, w * 0.48, 5, 0.25) + '<defs>%s</defs>' % fp.shade(uid, "wood")
    text += fp.outlined('<rect x="8" y="4" width="%s" height="%s" rx="%s"' % (num(w - 16), num(h - 9), num((h - 9) / 2.0)),
                        "url(#%s)" % uid)
    text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"' % (num(w - 9), num(h / 2.0 - 0.5), num(h * 0.25),
                                                                      num((h - 9) / 2.0)), fp.colour("wood_light"))
    text += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="none" stroke="%s" stroke-width="1"/>' % (
        num(w - 9), num(h / 2.0 - 0.5), num(h * 0.12), num((h - 9) / 4.0), fp.colour("wood_dark"))
    return text


def hay(e, w, h, uid):
    text = fp.ground_shadow(w / 2.0 + 2, h - 5, w * 0.48, 5, 0.25) + '<defs>%s</defs>' % fp.shade(uid, "#e8c860")
    text += fp.outlined('<rect x="3" y="5" width="%s" height="%s" rx="8"' % (num(w - 6), num(h - 10)), "url(#%s)" % uid)
    for x in (w * 0.33, w * 0.66):
        text += '<rect x="%s" y="5" width="3" height="%s" fill="%s"/>' % (num(x), num(h - 10), fp.colour("wood_dark"))
    for k in range(6):
        y = 9 + k * (h - 18) / 5.0
        text += '<path d="M7 %s l%s 1" stroke="%s" stroke-width="1" opacity="0.6"/>' % (
            num(y), num(w - 14), fp.colour("gold_dark"))
    return text


def building(e, w, h, uid):
    """A farm building: walls, a roof, a door and windows; a shed is smaller and plainer."""
    wall, roof = col(e, "wall", "wall"), col(e, "roof", "roof")
    shed = e.get("style") == "shed"
    eaves = h * (0.45 if not shed else 0.4)
    text = fp.ground_shadow(w / 2.0 + 5, h - 6, w * 0.48, 8, 0.25)
    text += '<defs>%s%s</defs>' % (fp.shade(uid + "w", wall), fp.shade(uid + "r", roof))
    text += fp.outlined('<rect x="%s" y="%s" width="%s" height="%s"' % (num(w * 0.08), num(eaves), num(w * 0.84),
                                                                        num(h - eaves - 6)), "url(#%sw)" % uid)
    if shed:
        for x in range(int(w * 0.12), int(w * 0.9), 8):
            text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="1" opacity="0.4"/>' % (
                num(x), num(eaves + 2), num(x), num(h - 8), fp.OUTLINE)
    text += fp.outlined('<path d="M%s %s L%s %s L%s %s L%s %s Z"' % (
        num(2), num(eaves + 4), num(w * 0.5), num(4), num(w - 2), num(eaves + 4), num(w * 0.5), num(eaves + 4)),
        "url(#%sr)" % uid)
    for k in range(1, 4):
        y = 4 + (eaves) * k / 4.0
        half = (w * 0.5 - 2) * (y - 4) / (eaves)
        text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="1.2" opacity="0.5"/>' % (
            num(w * 0.5 - half), num(y), num(w * 0.5 + half), num(y), fp.darker(roof, 0.35))
    door_w = w * (0.18 if not shed else 0.3)
    text += fp.outlined('<rect x="%s" y="%s" width="%s" height="%s" rx="3"' % (
        num(w * 0.5 - door_w / 2), num(h - 6 - h * 0.28), num(door_w), num(h * 0.28)), fp.colour("wood"))
    text += '<circle cx="%s" cy="%s" r="1.5" fill="%s"/>' % (num(w * 0.5 + door_w * 0.3), num(h - 6 - h * 0.14),
                                                          fp.OUTLINE)
    if not shed:
        for x in (w * 0.2, w * 0.68):
            text += fp.outlined('<rect x="%s" y="%s" width="%s" height="%s" rx="2"' % (
                num(x), num(eaves + h * 0.08), num(w * 0.14), num(h * 0.14)), fp.colour("water_light"))
            text += '<path d="M%s %s l0 %s M%s %s l%s 0" stroke="%s" stroke-width="1.4"/>' % (
                num(x + w * 0.07), num(eaves + h * 0.08), num(h * 0.14), num(x), num(eaves + h * 0.15),
                num(w * 0.14), fp.OUTLINE)
        text += fp.outlined('<rect x="%s" y="%s" width="%s" height="%s"' % (
            num(w * 0.68), num(h * 0.1), num(w * 0.09), num(h * 0.22)), fp.colour("roof_dark"))
    return text


def well(e, w, h, uid):
    """A stone well with a little roof and a winch; deep=yes makes it taller with a crank."""
    text = fp.ground_shadow(w / 2.0 + 3, h - 8, w * 0.46, 8, 0.25)
    text += '<defs>%s%s</defs>' % (fp.shade(uid, "stone"), fp.shade(uid + "r", "roof"))
    top = h * 0.55
    text += fp.outlined('<path d="M%s %s L%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z"' % (
        num(w * 0.12), num(top), num(w * 0.12), num(h - 10), num(w / 2.0), num(h - 2), num(w * 0.88), num(h - 10),
        num(w * 0.88), num(top), num(w / 2.0), num(top + 8), num(w * 0.12), num(top)), "url(#%s)" % uid)
    for row in range(3):
        y = top + 6 + row * (h - top - 14) / 3.0
        for k in range(4):
            x = w * 0.12 + (k + 0.5 * (row % 2)) * w * 0.76 / 4
            text += '<path d="M%s %s l0 %s" stroke="%s" stroke-width="1" opacity="0.5"/>' % (
                num(x), num(y), num((h - top - 14) / 3.0), fp.colour("stone_dark"))
        text += '<path d="M%s %s Q%s %s %s %s" stroke="%s" stroke-width="1" fill="none" opacity="0.5"/>' % (
            num(w * 0.12), num(y), num(w / 2.0), num(y + 7), num(w * 0.88), num(y), fp.colour("stone_dark"))
    text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="6"' % (num(w / 2.0), num(top), num(w * 0.38)),
                        fp.colour("stone_light"))
    text += '<ellipse cx="%s" cy="%s" rx="%s" ry="3.6" fill="%s"/>' % (num(w / 2.0), num(top + 0.5), num(w * 0.3),
                                                                      fp.colour("water_dark"))
    for x in (w * 0.16, w * 0.84):
        text += fp.outlined('<rect x="%s" y="%s" width="5" height="%s"' % (num(x - 2.5), num(h * 0.2), num(top - h * 0.2)),
                            fp.colour("wood"), 1.5)
    text += fp.outlined('<rect x="%s" y="%s" width="%s" height="5" rx="2.5"' % (num(w * 0.16), num(h * 0.3), num(w * 0.68)),
                        fp.colour("wood_light"), 1.5)
    text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="1.2"/>' % (num(w / 2.0), num(h * 0.3 + 5), num(w / 2.0),
                                                                      num(top - 2), fp.OUTLINE)
    if e.get("deep") == "yes":
        text += fp.outlined('<path d="M%s %s l6 0 l0 8"' % (num(w * 0.84 + 2), num(h * 0.3 + 2.5)), "none", 2.2)
    text += fp.outlined('<path d="M%s %s L%s %s L%s %s Z"' % (num(2), num(h * 0.24), num(w / 2.0), num(2), num(w - 2),
                                                              num(h * 0.24)), "url(#%sr)" % uid)
    return text


def crate(e, w, h, uid):
    """The flower box, seen from the front and above: part=storage, content or mask."""
    part = e.get("part", "storage")
    rim = h * 0.62  # the top edge of the front wall: a shallow crate, so the heap shows as it sinks
    # The content is a heap of flowers standing above the box when full; it sinks as the box
    # empties, and the mask hides whatever has gone below the front wall.
    if part == "mask":
        return '<path d="M%s 0 L%s 0 L%s %s L%s %s Z" fill="#000000"/>' % (
            num(5), num(w - 5), num(w - 4), num(rim), num(4), num(rim))
    if part == "content":
        text = '<defs>%s</defs>' % fp.shade(uid, "leaf")
        text += fp.outlined('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Z"' % (
            num(6), num(rim + 6), num(8), num(3), num(w / 2.0), num(3), num(w - 8), num(3), num(w - 6), num(rim + 6)),
            "url(#%s)" % uid, 1.5)
        colours = ("pink", "yellow", "white", "purple", "red", "blue", "orange")
        spots = ((0.2, 0.5), (0.35, 0.25), (0.5, 0.15), (0.65, 0.25), (0.8, 0.5), (0.3, 0.7), (0.5, 0.5),
                 (0.7, 0.72), (0.42, 0.9), (0.6, 0.95), (0.17, 0.92), (0.83, 0.95))
        for i, (fx, fy) in enumerate(spots):
            x, y = 8 + fx * (w - 16), 6 + fy * (rim - 2)
            c = colours[i % len(colours)]
            for k in range(5):
                px, py = fp.polar(x, y, 2.8, k * 72 + i * 11)
                text += '<circle cx="%s" cy="%s" r="2.3" fill="%s" stroke="%s" stroke-width="0.6"/>' % (
                    num(px), num(py), fp.colour(c), fp.OUTLINE)
            text += '<circle cx="%s" cy="%s" r="1.5" fill="%s"/>' % (num(x), num(y), fp.colour("orange"))
        return text
    text = fp.ground_shadow(w / 2.0 + 2, h - 4, w * 0.48, 4, 0.25)
    text += '<defs>%s</defs>' % fp.shade(uid, "wood")
    text += fp.outlined('<path d="M%s %s L%s %s L%s %s L%s %s Z"' % (num(8), num(4), num(w - 8), num(4), num(w - 3),
                                                                     num(rim), num(3), num(rim)),
                        fp.colour("wood_dark"))
    text += '<path d="M%s %s L%s %s L%s %s L%s %s Z" fill="%s"/>' % (num(10), num(7), num(w - 10), num(7), num(w - 6),
                                                                    num(rim - 1), num(6), num(rim - 1),
                                                                    fp.darker("wood", 0.5))
    text += fp.outlined('<rect x="2" y="%s" width="%s" height="%s" rx="2"' % (num(rim), num(w - 4), num(h - rim - 3)),
                        "url(#%s)" % uid)
    for k in range(1, 3):
        y = rim + k * (h - rim - 3) / 3.0
        text += '<path d="M4 %s L%s %s" stroke="%s" stroke-width="1.2" opacity="0.6"/>' % (
            num(y), num(w - 4), num(y), fp.colour("wood_dark"))
    for x in (7, w - 7):
        text += '<rect x="%s" y="%s" width="4" height="%s" fill="%s" opacity="0.7"/>' % (
            num(x - 2), num(rim + 2), num(h - rim - 7), fp.colour("wood_dark"))
    return text


def barrel(e, w, h, uid, pail=False):
    """The water barrel (or the well's pail), seen from the front and above: part=barrel or pail,
    water, or mask."""
    part = e.get("part", "pail" if pail else "barrel")
    top_ry = h * (0.12 if not pail else 0.16)
    top_y = top_ry + 2
    # A barrel shows its level through the opening and a glass strip down its front; the strip
    # ends where the water has sunk out of sight when the barrel is empty.
    slot_top, slot_bottom = top_y + top_ry + 4, h - 12
    if part == "mask":
        text = '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#000000"/>' % (
            num(w / 2.0), num(top_y + 0.5), num(w / 2.0 - 5), num(top_ry - 2))
        if not pail:
            text += '<rect x="%s" y="%s" width="8" height="%s" rx="4" fill="#000000"/>' % (
                num(w / 2.0 - 4), num(slot_top), num(slot_bottom - slot_top))
        return text
    if part == "water":
        text = '<defs><linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>' \
               '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (
                   uid, fp.colour("water"), fp.colour("water_dark"))
        text += '<rect x="3" y="%s" width="%s" height="%s" fill="url(#%s)"/>' % (num(top_y - top_ry), num(w - 6),
                                                                               num(h - top_y + top_ry - 2), uid)
        text += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.8"/>' % (
            num(w / 2.0 - 3), num(top_y - 1), num(w * 0.18), num(top_ry * 0.3), fp.colour("water_light"))
        text += '<rect x="%s" y="%s" width="2" height="%s" fill="#ffffff" opacity="0.5"/>' % (
            num(w / 2.0 - 2), num(slot_top + 2), num(slot_bottom - slot_top - 4))
        return text
    text = fp.ground_shadow(w / 2.0 + 2, h - 4, w * 0.46, 4, 0.25)
    text += '<defs>%s</defs>' % fp.shade(uid, "wood" if not pail else "stone")
    bulge = 3 if not pail else -2
    text += fp.outlined('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z"' % (
        num(3), num(top_y), num(3 - bulge), num(h / 2.0), num(4 + (0 if not pail else 3)), num(h - 6), num(w / 2.0),
        num(h), num(w - 4 - (0 if not pail else 3)), num(h - 6), num(w - 3 + bulge), num(h / 2.0), num(w - 3),
        num(top_y), num(w / 2.0), num(top_y + top_ry), num(3), num(top_y)), "url(#%s)" % uid)
    if not pail:
        for x in (w * 0.3, w * 0.5, w * 0.7):
            text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="1" opacity="0.5"/>' % (
                num(x), num(top_y + top_ry), num(x), num(h - 3), fp.colour("wood_dark"))
        for y in (h * 0.38, h * 0.75):
            text += fp.outlined('<path d="M%s %s Q%s %s %s %s"' % (num(2.5), num(y), num(w / 2.0), num(y + top_ry * 1.2),
                                                                   num(w - 2.5), num(y)), "none", 3.2)
            text += '<path d="M%s %s Q%s %s %s %s" stroke="%s" stroke-width="1.6" fill="none"/>' % (
                num(2.5), num(y), num(w / 2.0), num(y + top_ry * 1.2), num(w - 2.5), num(y), fp.colour("stone_dark"))
        text += fp.outlined('<rect x="%s" y="%s" width="10" height="%s" rx="5"' % (
            num(w / 2.0 - 5), num(slot_top - 1), num(slot_bottom - slot_top + 2)), fp.darker("wood", 0.6), 1.6)
    else:
        text += fp.outlined('<path d="M%s %s Q%s %s %s %s"' % (num(4), num(top_y), num(w / 2.0), num(-top_y * 1.5),
                                                               num(w - 4), num(top_y)), "none", 1.6)
    text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"' % (num(w / 2.0), num(top_y), num(w / 2.0 - 3),
                                                                      num(top_ry)), fp.darker("wood", 0.15), 1.8)
    text += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>' % (num(w / 2.0), num(top_y + 0.5), num(w / 2.0 - 5),
                                                                     num(top_ry - 2), fp.darker("wood", 0.6))
    text += fp.gloss(w * 0.28, h * 0.45, w * 0.05, h * 0.12, 0.35)
    return text


def pail(e, w, h, uid):
    return barrel(e, w, h, uid, pail=True)


# ---------------------------------------------------------------------------------------------
# Small things: quest items, hearts, the waterpot sign, particles, helper icons, cursors.

def key(e, w, h, uid):
    text = '<defs>%s</defs>' % fp.shade(uid, "#d08a4a")
    text += fp.outlined('<path d="M%s %s L%s %s l0 5 l-4 0 l0 -3 l-3 0 l0 3 l-3 0 l0 -5"' % (
        num(w * 0.45), num(h / 2.0 - 2), num(w - 3), num(h / 2.0 - 2)), "url(#%s)" % uid, 1.5)
    text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w * 0.28), num(h / 2.0), num(h * 0.3)), "url(#%s)" % uid)
    text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w * 0.28), num(h / 2.0), num(h * 0.12)), "#f6e8c4", 1.3)
    return text


def bead(e, w, h, uid):
    text = '<defs>%s</defs>' % fp.shade(uid, "#f0a030")
    r = min(w, h) / 2.0 - 2
    text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w / 2.0), num(h / 2.0), num(r)), "url(#%s)" % uid)
    text += '<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="0.5"/>' % (num(w / 2.0 + 2), num(h / 2.0 + 2),
                                                                        num(r * 0.35), fp.colour("gold_dark"))
    text += fp.gloss(w / 2.0 - r * 0.35, h / 2.0 - r * 0.4, r * 0.3, r * 0.15, 0.8)
    return text


def letter(e, w, h, uid):
    text = fp.outlined('<rect x="2" y="%s" width="%s" height="%s" rx="2"' % (num(h * 0.18), num(w - 4), num(h * 0.64)),
                       fp.colour("cream"), 1.6)
    text += '<path d="M3 %s L%s %s L%s %s" stroke="%s" stroke-width="1.4" fill="none"/>' % (
        num(h * 0.2), num(w / 2.0), num(h * 0.55), num(w - 3), num(h * 0.2), fp.OUTLINE)
    text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w / 2.0), num(h * 0.55), num(h * 0.12)),
                        fp.colour("red"), 1.2)
    return text


def heart(e, w, h, uid):
    fill = col(e, "fill", "red")
    text = '<defs>%s</defs>' % fp.shade(uid, fill)
    if e.get("shape") == "drop":
        return drop(e, w, h, uid, fill)
    d = "M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        num(w / 2.0), num(h - 2), num(w * 0.3), num(h * 0.8), num(1.5), num(h * 0.6), num(1.5), num(h * 0.36),
        num(1.5), num(h * 0.12), num(w * 0.42), num(h * 0.02), num(w / 2.0), num(h * 0.28),
        num(w * 0.58), num(h * 0.02), num(w - 1.5), num(h * 0.12), num(w - 1.5), num(h * 0.36),
        num(w - 1.5), num(h * 0.6), num(w * 0.7), num(h * 0.8), num(w / 2.0), num(h - 2))
    text += fp.outlined('<path d="%s"' % d, "url(#%s)" % uid, 1.4)
    text += fp.gloss(w * 0.3, h * 0.3, w * 0.1, h * 0.06, 0.7)
    return text


def waterpot(e, w, h, uid):
    """The sign over a thirsty plant: a watering can in a round bubble."""
    text = fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w / 2.0), num(h / 2.0 - 2), num(w / 2.0 - 2)),
                       "#ffffff", 1.8, ' fill-opacity="0.9"')
    text += fp.outlined('<path d="M%s %s l-4 8 l8 -4 z"' % (num(w / 2.0 - 2), num(h - 8)), "#ffffff", 1.4)
    text += can(e, w, h, uid, 0.62)
    return text


def can(e, w, h, uid, k=1.0):
    """A watering can, filling k of the box."""
    s = min(w, h) * k
    ox, oy = (w - s) / 2.0, (h - s) / 2.0 - 2
    text = '<defs>%s</defs><g transform="translate(%s %s) scale(%s)">' % (fp.shade(uid + "w", "water"), num(ox), num(oy),
                                                                        num(s / 32.0))
    text += fp.outlined('<path d="M21 14 L30 6 L31 8 L23 18 Z"', fp.colour("water_dark"), 1.5)
    text += fp.outlined('<rect x="6" y="12" width="17" height="16" rx="3"', "url(#%sw)" % uid, 1.8)
    text += fp.outlined('<path d="M10 12 Q14 3 19 12"', "none", 2)
    text += '<rect x="9" y="15" width="5" height="8" rx="2" fill="#ffffff" opacity="0.45"/>'
    return text + "</g>"


def particle(e, w, h, uid):
    """A soft round particle, white in the middle, for the effects to tint."""
    c = col(e, "fill", "#ffffff")
    return ('<defs><radialGradient id="%s"><stop offset="0" stop-color="%s"/><stop offset="0.45" stop-color="%s" '
            'stop-opacity="0.8"/><stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient></defs>'
            '<circle cx="%s" cy="%s" r="%s" fill="url(#%s)"/>' % (uid, "#ffffff", c, c, num(w / 2.0), num(h / 2.0),
                                                                 num(min(w, h) / 2.0), uid))


def star(e, w, h, uid):
    return fp.sparkle(w / 2.0, h / 2.0, min(w, h) / 2.0 - 0.5, col(e, "fill", "#fff6b0"))


def badge(e, w, h, uid):
    """The helper's task icon: a small bubble with what it is going to do."""
    what = e.get("what", "pour")
    text = fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(w / 2.0), num(h / 2.0 - 2), num(w / 2.0 - 2)),
                       "#ffffff", 1.6, ' fill-opacity="0.92"')
    text += fp.outlined('<path d="M%s %s l-3 7 l7 -4 z"' % (num(w / 2.0 - 1), num(h - 7)), "#ffffff", 1.2)
    if what == "pour":
        text += can(e, w, h, uid, 0.6)
    elif what == "product":
        sub = {"petal": "pink", "centre": "yellow", "petals": "6"}
        text += '<g transform="translate(%s %s)">%s</g>' % (num(w * 0.2), num(h * 0.15),
                                                            flower(sub, w * 0.6, h * 0.6, uid + "f"))
    else:
        text += sword({}, w, h, uid, 0.55)
    return text


def sword(e, w, h, uid, k=1.0):
    """A twig sword pointing to the top left."""
    s = min(w, h) * k
    ox, oy = (w - s) / 2.0, (h - s) / 2.0 - (2 if k < 1 else 0)
    text = '<g transform="translate(%s %s) scale(%s)">' % (num(ox), num(oy), num(s / 32.0))
    text += fp.outlined('<path d="M3 3 L8 4 L23 19 L19 23 L4 8 Z"', "#e4e8ee", 1.6)
    text += '<path d="M6 6 L20 20" stroke="#ffffff" stroke-width="1.2"/>'
    text += fp.outlined('<path d="M17 25 L25 17 L27 19 L19 27 Z"', fp.colour("gold"), 1.4)
    text += fp.outlined('<path d="M22 24 L28 30 L30 28 L24 22 Z"', fp.colour("wood"), 1.4)
    return text + "</g>"


def tool(e, w, h, uid):
    """A garden tool cursor, its working end at the top left: hoe or fork."""
    which = e.get("tool", "hoe")
    text = fp.outlined('<path d="M8 8 L29 29"', "none", 5.5, ' stroke-linecap="round"')
    text += '<path d="M8 8 L29 29" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % fp.colour("wood")
    if which == "hoe":  # a flat blade across the end of the handle, its edge at the top left
        text += fp.outlined('<path d="M1 9 Q3 3 9 1 L13 5 Q9 7 5 13 Z"', "#c8ccd4", 1.6)
        text += '<path d="M3 8 Q4.5 4.5 8 3" stroke="#ffffff" stroke-width="1.2" fill="none"/>'
    else:
        for k in range(3):
            text += fp.outlined('<path d="M%s %s L%s %s"' % (num(9 + k * 1.5 - 6), num(3 + k * 3.5 - 0), num(9 + k * 1.5),
                                                             num(3 + k * 3.5 + 6)), "none", 3, ' stroke-linecap="round"')
            text += '<path d="M%s %s L%s %s" stroke="#dde0e6" stroke-width="1.6" stroke-linecap="round"/>' % (
                num(9 + k * 1.5 - 6), num(3 + k * 3.5), num(9 + k * 1.5), num(3 + k * 3.5 + 6))
        text += fp.outlined('<path d="M4 14 L14 4"', "none", 4, ' stroke-linecap="round"')
    return text


def hand(e, w, h, uid):
    """A pointing or grabbing hand with a sign beside it: sign=none, coin, minus, talk, paw,
    flower, can."""
    sign = e.get("sign", "none")
    grab = e.get("pose") == "grab"
    text = ""
    if grab:  # an open hand, palm forward, the hot spot in the middle of the palm
        text += fp.outlined('<path d="M8 16 Q6 10 9 9 Q11 9 12 13 L12 6 Q12 3 14.5 3 Q17 3 17 6 L17 12 L17 5 Q17 2 19.5 '
                            '2.5 Q22 3 21.5 6 L21 13 L22 8 Q23 5.5 25 6 Q27 7 26 10 L24 21 Q23 28 16 28 Q11 28 9 23 Z"',
                            "#fde2c0", 1.6)
    else:  # pointing, the fingertip at the hot spot near the top
        text += fp.outlined('<path d="M10 4 Q10 1.5 12.5 1.5 Q15 1.5 15 4 L15 13 Q17 11.5 19 13 Q21 11.5 23 13.5 '
                            'Q25.5 13 26 15.5 L26 22 Q25 29 18 29 Q12 29 10 24 L6 18 Q5 15.5 7.5 15 Q9 15 10 17 Z"',
                            "#fde2c0", 1.6)
    if sign == "coin":
        text += fp.outlined('<circle cx="25" cy="24" r="6"', fp.colour("gold"), 1.4)
        text += '<path d="M25 20.5 L25 27.5" stroke="%s" stroke-width="1.6"/>' % fp.colour("gold_dark")
    elif sign == "minus":
        text += fp.outlined('<circle cx="25" cy="24" r="6"', fp.colour("gold"), 1.4)
        text += '<path d="M22 24 L28 24" stroke="%s" stroke-width="2"/>' % fp.colour("red")
    elif sign == "talk":
        text += fp.outlined('<path d="M19 18 Q19 13 25 13 Q31 13 31 18 Q31 23 25 23 L22 23 L19 26 L20 22 Q19 21 19 18 Z"',
                            "#ffffff", 1.4)
        for x in (22.5, 25, 27.5):
            text += '<circle cx="%s" cy="18" r="1" fill="%s"/>' % (num(x), fp.OUTLINE)
    elif sign == "paw":
        text += fp.outlined('<circle cx="25" cy="25" r="6"', "#f0d8b0", 1.4)
        text += '<circle cx="25" cy="27" r="2.2" fill="%s"/>' % fp.OUTLINE
        for dx in (-2.5, 0, 2.5):
            text += '<circle cx="%s" cy="22.5" r="1" fill="%s"/>' % (num(25 + dx), fp.OUTLINE)
    elif sign == "flower":
        text += '<g transform="translate(17 16)">%s</g>' % flower({"petal": "pink", "centre": "yellow", "petals": "6"},
                                                                   15, 15, uid + "f")
    return text


def can_cursor(e, w, h, uid):
    """The pouring cursor: a tilted can whose stream lands on the hot spot."""
    text = '<g transform="rotate(-25 16 16)">%s</g>' % can(e, w, h, uid, 1.0)
    for x, y in ((24, 18), (22, 22), (20.5, 26)):
        text += '<circle cx="%s" cy="%s" r="1.4" fill="%s"/>' % (num(x - 2), num(y), fp.colour("water"))
    return text


def portrait(e, w, h, uid):
    """A villager from the chest up, turned a little to the right, lit from the top left."""
    skin_c, hair, coat = col(e, "skin", "#f4c8a0"), col(e, "hair", "#7a4a1c"), col(e, "coat", "#5a8ae8")
    extra = e.get("extra", "")
    cx = w * 0.5
    text = '<defs>%s%s%s</defs>' % (fp.shade(uid + "s", skin_c), fp.shade(uid + "c", coat), fp.shade(uid + "h", hair))
    # shoulders and coat
    text += fp.outlined('<path d="M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z"' % (
        num(w * 0.06), num(h), num(w * 0.08), num(h * 0.68), num(cx), num(h * 0.64), num(cx), num(h * 0.64),
        num(w * 0.92), num(h * 0.68), num(w * 0.94), num(h)), "url(#%sc)" % uid, 2.2)
    text += fp.outlined('<path d="M%s %s L%s %s L%s %s Z"' % (num(cx - w * 0.1), num(h * 0.65), num(cx), num(h * 0.78),
                                                              num(cx + w * 0.1), num(h * 0.65)), fp.colour("white"), 1.8)
    if "apron" in extra:  # a work apron on straps, with a pocket
        apron = col(e, "apron", "#c8a878")
        for side in (-1, 1):
            text += '<path d="M%s %s L%s %s" stroke="%s" stroke-width="%s" stroke-linecap="round"/>' % (
                num(cx + side * w * 0.2), num(h * 0.68), num(cx + side * w * 0.12), num(h * 0.8), fp.darker(apron, 0.25),
                num(w * 0.03))
        text += fp.outlined('<path d="M%s %s L%s %s L%s %s L%s %s Z"' % (num(w * 0.33), num(h * 0.8), num(w * 0.67),
                                                                         num(h * 0.8), num(w * 0.71), num(h),
                                                                         num(w * 0.29), num(h)), apron, 2)
        text += fp.outlined('<rect x="%s" y="%s" width="%s" height="%s" rx="2"' % (
            num(cx - w * 0.09), num(h * 0.87), num(w * 0.18), num(h * 0.08)), fp.darker(apron, 0.12), 1.5)
    # neck and head
    text += fp.outlined('<rect x="%s" y="%s" width="%s" height="%s" rx="6"' % (
        num(cx - w * 0.08), num(h * 0.52), num(w * 0.16), num(h * 0.16)), "url(#%ss)" % uid, 2)
    if "long_hair" in extra:
        text += fp.outlined('<path d="M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Z"' % (
            num(cx - w * 0.27), num(h * 0.62), num(cx - w * 0.32), num(h * 0.12), num(cx), num(h * 0.1),
            num(cx), num(h * 0.1), num(cx + w * 0.32), num(h * 0.12), num(cx + w * 0.27), num(h * 0.62)),
            "url(#%sh)" % uid, 2.2)
    text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"' % (num(cx), num(h * 0.36), num(w * 0.22),
                                                                      num(h * 0.22)), "url(#%ss)" % uid, 2.2)
    for side in (-1, 1):
        text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"' % (num(cx + side * w * 0.22), num(h * 0.38),
                                                                          num(w * 0.035), num(h * 0.045)),
                            "url(#%ss)" % uid, 1.6)
    # hair on top
    text += fp.outlined('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z"' % (
        num(cx - w * 0.23), num(h * 0.36), num(cx - w * 0.25), num(h * 0.12), num(cx), num(h * 0.12),
        num(cx + w * 0.25), num(h * 0.12), num(cx + w * 0.23), num(h * 0.34), num(cx + w * 0.05), num(h * 0.2),
        num(cx - w * 0.23), num(h * 0.36)), "url(#%sh)" % uid, 2.2)
    # face
    for side in (-1, 1):
        ex = cx + side * w * 0.08 + w * 0.015
        text += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" stroke="%s" stroke-width="1.2"/>' % (
            num(ex), num(h * 0.36), num(w * 0.035), num(h * 0.03), fp.OUTLINE)
        text += '<circle cx="%s" cy="%s" r="%s" fill="#2a1a0e"/>' % (num(ex + w * 0.008), num(h * 0.362), num(w * 0.018))
        text += '<path d="M%s %s q%s %s %s 0" stroke="%s" stroke-width="1.6" fill="none" stroke-linecap="round"/>' % (
            num(ex - w * 0.04), num(h * 0.31), num(w * 0.04), num(-h * 0.02), num(w * 0.08), fp.darker(hair, 0.2))
        text += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#f08080" opacity="0.35"/>' % (
            num(ex + side * w * 0.04), num(h * 0.42), num(w * 0.04), num(h * 0.02))
    text += '<path d="M%s %s q%s %s %s 0" stroke="%s" stroke-width="1.6" fill="none"/>' % (
        num(cx - w * 0.01), num(h * 0.4), num(w * 0.02), num(h * 0.025), num(w * 0.04), fp.darker(skin_c, 0.35))
    text += '<path d="M%s %s q%s %s %s 0" stroke="%s" stroke-width="2" fill="none" stroke-linecap="round"/>' % (
        num(cx - w * 0.06), num(h * 0.46), num(w * 0.07), num(h * 0.04), num(w * 0.14), fp.darker(skin_c, 0.5))
    if "beard" in extra:
        text += fp.outlined('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z"' % (
            num(cx - w * 0.2), num(h * 0.42), num(cx - w * 0.15), num(h * 0.62), num(cx), num(h * 0.64),
            num(cx + w * 0.15), num(h * 0.62), num(cx + w * 0.2), num(h * 0.42), num(cx), num(h * 0.5),
            num(cx - w * 0.2), num(h * 0.42)), fp.mix(hair, "#ffffff", 0.5), 2)
        text += '<path d="M%s %s q%s %s %s 0" stroke="%s" stroke-width="2" fill="none" stroke-linecap="round"/>' % (
            num(cx - w * 0.05), num(h * 0.5), num(w * 0.05), num(h * 0.02), num(w * 0.1), fp.OUTLINE)
    if "glasses" in extra:
        for side in (-1, 1):
            text += '<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="1.6"/>' % (
                num(cx + side * w * 0.08 + w * 0.015), num(h * 0.36), num(w * 0.055), fp.OUTLINE)
    if "hat" in extra:
        text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"' % (num(cx), num(h * 0.17), num(w * 0.36),
                                                                          num(h * 0.05)), fp.colour("#e8c860"), 2)
        text += fp.outlined('<path d="M%s %s Q%s %s %s %s Q%s %s %s %s Z"' % (
            num(cx - w * 0.18), num(h * 0.17), num(cx - w * 0.18), num(h * 0.02), num(cx), num(h * 0.03),
            num(cx + w * 0.18), num(h * 0.02), num(cx + w * 0.18), num(h * 0.17)), fp.colour("#e8c860"), 2)
        text += '<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>' % (num(cx - w * 0.18), num(h * 0.12),
                                                                          num(w * 0.36), num(h * 0.035), coat)
    if "chain" in extra:
        text += '<path d="M%s %s Q%s %s %s %s" stroke="%s" stroke-width="3" fill="none"/>' % (
            num(cx - w * 0.2), num(h * 0.7), num(cx), num(h * 0.86), num(cx + w * 0.2), num(h * 0.7), fp.colour("gold"))
        text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(cx), num(h * 0.8), num(w * 0.04)), fp.colour("gold"),
                            1.5)
    if "leaf" in extra:
        text += fp.leaf(cx + w * 0.2, h * 0.16, w * 0.18, w * 0.06, -40)
    if "kerchief" in extra:
        text += fp.outlined('<path d="M%s %s L%s %s L%s %s Z"' % (num(cx - w * 0.14), num(h * 0.64), num(cx + w * 0.14),
                                                                  num(h * 0.64), num(cx), num(h * 0.76)),
                            fp.colour("red"), 1.8)
    return text


def field(e, w, h, uid):
    """A farm's ground: mown grass lit from the top left, a hedge along the top edge, a trodden
    path from the house door to the gate, tufts and tiny flowers scattered by a fixed seed."""
    grass = col(e, "grass", "#8cc860")
    hedge = col(e, "hedge", "#3f7f2e")
    bloom = [fp.colour(c) for c in e.get("blooms", "white,yellow").split(",")]
    seed = int(e.get("seed", "1"))

    def rand():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return seed / float(0x7FFFFFFF)

    text = ('<defs><linearGradient id="%sg" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (uid, fp.lighter(grass, 0.18),
                                                                           fp.darker(grass, 0.12)))
    text += '<rect width="%d" height="%d" fill="url(#%sg)"/>' % (w, h, uid)
    for k in range(-6, 14):  # mown stripes
        x = k * 90
        text += '<path d="M%s 0 L%s 0 L%s %s L%s %s Z" fill="#ffffff" opacity="0.045"/>' % (
            num(x), num(x + 45), num(x + 45 + h * 0.5), num(h), num(x + h * 0.5), num(h))
    # the path: door to gate, a soft edge and a few pebbles
    path = "M100 168 C120 240, 210 250, 190 330 S140 470, 175 %d" % h
    text += '<path d="%s" stroke="%s" stroke-width="46" fill="none" stroke-linecap="round" opacity="0.55"/>' % (
        path, fp.darker(grass, 0.25))
    text += '<path d="%s" stroke="%s" stroke-width="38" fill="none" stroke-linecap="round"/>' % (
        path, col(e, "path", "#d8b87a"))
    text += '<path d="%s" stroke="#ffffff" stroke-width="12" fill="none" stroke-linecap="round" opacity="0.18" ' \
            'transform="translate(-6 -4)"/>' % path
    for _ in range(26):
        t = rand()
        x, y = 100 + 90 * t + 40 * (rand() - 0.5), 170 + (h - 170) * t
        text += '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.5"/>' % (
            num(x), num(y), num(1.5 + 2 * rand()), num(1 + rand()), fp.colour("soil_light"))
    for _ in range(int(e.get("tufts", "160"))):
        x, y = rand() * w, 60 + rand() * (h - 60)
        c = fp.darker(grass, 0.28 + 0.1 * rand())
        text += '<path d="M%s %s l-3 -6 M%s %s l0 -8 M%s %s l3 -6" stroke="%s" stroke-width="1.4" ' \
                'stroke-linecap="round"/>' % (num(x), num(y), num(x), num(y), num(x), num(y), c)
    for _ in range(int(e.get("flowers", "70"))):
        x, y = rand() * w, 70 + rand() * (h - 70)
        c = bloom[int(rand() * len(bloom)) % len(bloom)]
        for k in range(4):
            px, py = fp.polar(x, y, 1.8, 45 + 90 * k)
            text += '<circle cx="%s" cy="%s" r="1.5" fill="%s"/>' % (num(px), num(py), c)
        text += '<circle cx="%s" cy="%s" r="1" fill="%s"/>' % (num(x), num(y), fp.colour("orange"))
    # the hedge along the top, its shadow falling on the grass
    text += '<rect x="0" y="52" width="%d" height="14" fill="%s" opacity="0.18"/>' % (w, fp.SHADOW)
    text += '<defs>%s</defs>' % fp.shade(uid + "h", hedge)
    text += '<rect x="0" y="0" width="%d" height="40" fill="%s"/>' % (w, fp.darker(hedge, 0.25))
    x = -10
    while x < w + 20:
        r = 20 + 8 * rand()
        text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (num(x), num(36 + 8 * rand()), num(r)),
                            "url(#%sh)" % uid, 1.8)
        x += r * 1.3
    return text


def sheet(e, catalogue, uid):
    """The picture of an entry: frames side by side when it has frames=N."""
    w, h = size_of(e)
    frames = int(e.get("frames", "1"))
    draw = KINDS[e["kind"]]
    cells = []
    for i in range(frames):
        kwargs = {}
        if draw in NEEDS_CATALOGUE:
            kwargs["catalogue"] = catalogue
        if draw is icon:
            kwargs.update(frame=i, frames=frames)
        cells.append('<g transform="translate(%d 0)">%s</g>' % (i * w, draw(e, w, h, "%sf%d" % (uid, i), **kwargs)))
    return w * frames, h, "\n".join(cells)


KINDS = {"flower": flower, "iris": iris, "rose": rose, "fluff": fluff, "seed": seed, "drop": drop, "pollen": pollen,
         "cloud": cloud, "plant": plant, "shadow": shadow, "bouquet": bouquet, "icon": icon, "ridge": ridge,
         "tree": tree, "bush": bush, "stone": stone, "fence": fence, "flowers_wild": flowers_wild, "log": log,
         "hay": hay, "building": building, "well": well, "crate": crate, "barrel": barrel, "pail": pail, "key": key,
         "bead": bead, "letter": letter, "heart": heart, "waterpot": waterpot, "particle": particle, "star": star,
         "badge": badge, "field": field, "sword": sword, "tool": tool, "hand": hand, "can": can_cursor, "portrait": portrait}
NEEDS_CATALOGUE = (shadow, bouquet, icon)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, out_root, rsvg = argv[1:]
    try:
        catalogue, order = read_catalogue(source)
        for path in order:
            entry = catalogue[path]
            w, h, body = sheet(entry, catalogue, "p")
            svg = fp.document(w, h, body, "%s: %s" % (path, entry["kind"]))
            if not fp.render(svg, os.path.join(out_root, path), rsvg):
                return 1
    except (OSError, CatalogueError, ValueError) as error:
        print("farm_pictures: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
