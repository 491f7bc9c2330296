"""Shared parts of the farm pictures: one palette, one outline, light from the top left.

Every farm picture made by a script is put together from these parts, so creatures, plants,
flowers and props read as one world. Coordinates are SVG user units; a part returns SVG text.
"""
import math
import os
import subprocess

# The farm's palette. Outlines are one warm dark brown everywhere; shading darkens toward the
# bottom right and a soft highlight sits at the top left of every rounded body.
OUTLINE = "#4a2a0e"
OUTLINE_WIDTH = 2.0
HIGHLIGHT = "#fffbe8"
SHADOW = "#2a1a08"
PALETTE = {
    "leaf": "#6cc04a", "leaf_light": "#a6e07a", "leaf_dark": "#2f6a1c",
    "stem": "#4f8f2e", "soil": "#8a5524", "soil_dark": "#5a3312", "soil_light": "#b07a3e",
    "wood": "#c08040", "wood_light": "#e2ae6e", "wood_dark": "#7a4a1c",
    "stone": "#b8b0a0", "stone_dark": "#7a7264", "stone_light": "#e4ded0",
    "water": "#5cb8e8", "water_light": "#b8e6fa", "water_dark": "#2a78b0",
    "roof": "#c8442c", "roof_dark": "#8a2618", "wall": "#f4e4c0", "wall_dark": "#c8b088",
    "gold": "#f6c45c", "gold_dark": "#b07a18", "cream": "#fff8e4",
    "red": "#e0483a", "pink": "#f28cb0", "purple": "#9a6ad8", "blue": "#5a8ae8",
    "yellow": "#f8d840", "orange": "#f49a38", "white": "#fbf7ee",
}


def colour(name):
    """A palette name or a literal colour."""
    return PALETTE.get(name, name)


def mix(a, b, share):
    """The colour share of the way from a to b."""
    a, b = colour(a).lstrip("#"), colour(b).lstrip("#")
    channels = [round(int(a[i:i + 2], 16) * (1 - share) + int(b[i:i + 2], 16) * share) for i in (0, 2, 4)]
    return "#%02x%02x%02x" % tuple(max(0, min(255, c)) for c in channels)


def lighter(c, share=0.45):
    return mix(c, "#ffffff", share)


def darker(c, share=0.4):
    return mix(c, "#000000", share)


def num(value):
    text = ("%.2f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def document(width, height, body, comment=""):
    note = "  <!-- %s -->\n" % comment if comment else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s%s\n</svg>\n'
            % (width, height, width, height, note, body))


def shade(ident, base, turn=0.0):
    """A body gradient lit from the top left. turn is the rotation (degrees) of the group that
    uses it, undone so the light stays put whichever way the body faces."""
    base = colour(base)
    return ('<radialGradient id="%s" cx="0.38" cy="0.34" r="0.75" fx="0.3" fy="0.26" '
            'gradientTransform="rotate(%s 0.5 0.5)">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></radialGradient>'
            % (ident, num(-turn), lighter(base, 0.35), base, darker(base, 0.3)))


def ground_shadow(cx, cy, rx, ry, opacity=0.22):
    """The soft shadow a thing casts down and to the right."""
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="%s"/>'
            % (num(cx + rx * 0.12), num(cy + ry * 0.25), num(rx), num(ry), SHADOW, num(opacity)))


def gloss(cx, cy, rx, ry, opacity=0.5):
    """The highlight of a rounded body, at its top left."""
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="%s" transform="rotate(-35 %s %s)"/>'
            % (num(cx), num(cy), num(rx), num(ry), HIGHLIGHT, num(opacity), num(cx), num(cy)))


def outlined(shape, fill, width=OUTLINE_WIDTH, extra=""):
    """A shape element (without its closing) filled and outlined in the farm's way."""
    return '%s fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"%s/>' % (
        shape, fill, OUTLINE, num(width), extra)


def polar(cx, cy, radius, degrees):
    a = math.radians(degrees)
    return cx + radius * math.cos(a), cy + radius * math.sin(a)


def petal_path(cx, cy, length, width, degrees, tip=0.0):
    """One petal from the centre outward: a rounded leaf shape; tip > 0 makes it pointed."""
    a = math.radians(degrees)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    ex, ey = cx + ux * length, cy + uy * length
    c1 = (cx + ux * length * 0.35 + nx * width, cy + uy * length * 0.35 + ny * width)
    c2 = (cx + ux * length * (1.05 - tip * 0.3) + nx * width * (0.9 - tip * 0.8),
          cy + uy * length * (1.05 - tip * 0.3) + ny * width * (0.9 - tip * 0.8))
    c3 = (cx + ux * length * (1.05 - tip * 0.3) - nx * width * (0.9 - tip * 0.8),
          cy + uy * length * (1.05 - tip * 0.3) - ny * width * (0.9 - tip * 0.8))
    c4 = (cx + ux * length * 0.35 - nx * width, cy + uy * length * 0.35 - ny * width)
    pts = [c1, c2, (ex, ey), c3, c4]
    return "M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        num(cx), num(cy), num(pts[0][0]), num(pts[0][1]), num(pts[1][0]), num(pts[1][1]), num(ex), num(ey),
        num(pts[3][0]), num(pts[3][1]), num(pts[4][0]), num(pts[4][1]), num(cx), num(cy))


def leaf(cx, cy, length, width, degrees, fill="leaf", vein=True):
    """A leaf from its stalk end outward, outlined, with a light vein."""
    d = petal_path(cx, cy, length, width, degrees, tip=1.0)
    text = outlined('<path d="%s"' % d, colour(fill), OUTLINE_WIDTH * 0.8)
    if vein:
        ex, ey = polar(cx, cy, length * 0.8, degrees)
        text += ('<path d="M%s %s L%s %s" stroke="%s" stroke-width="1" stroke-linecap="round" opacity="0.7"/>'
                 % (num(cx), num(cy), num(ex), num(ey), lighter(colour(fill), 0.5)))
    return text


def sparkle(cx, cy, size, fill="#fff6b0", opacity=1.0):
    """A four-pointed star of light."""
    s, t = size, size * 0.28
    d = "M%s %s L%s %s L%s %s L%s %s L%s %s L%s %s L%s %s L%s %s Z" % (
        num(cx), num(cy - s), num(cx + t), num(cy - t), num(cx + s), num(cy), num(cx + t), num(cy + t),
        num(cx), num(cy + s), num(cx - t), num(cy + t), num(cx - s), num(cy), num(cx - t), num(cy - t))
    return '<path d="%s" fill="%s" opacity="%s"/>' % (d, colour(fill), num(opacity))


def render(svg, base, rsvg):
    """Writes base.svg for review and renders it to base.png; True when the renderer succeeded."""
    os.makedirs(os.path.dirname(base) or ".", exist_ok=True)
    with open(base + ".svg", "w", encoding="utf-8") as f:
        f.write(svg)
    return subprocess.call([rsvg, "-o", base + ".png", base + ".svg"]) == 0
