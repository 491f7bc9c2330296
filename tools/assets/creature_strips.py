#!/usr/bin/env python3
"""Frame strips of a farm creature (a bug or the helper), drawn from the shared farm parts.

  creature_strips.py DESCRIPTION OUT_DIR RSVG_CONVERT

DESCRIPTION ("NAME.bug") describes one creature, a line per setting; a line starting with "#" is a comment:
    plan beetle           beetle, caterpillar, moth, snail, hedgehog or mole
    size 48 40            frame width and height in pixels facing right (one number: square);
                          facing up or down the frame stands upright, on the diagonals it is
                          square, so the body keeps one size in every direction
    body #d8402c          main colour (a palette name or #rrggbb)
    head #3a2a22          head colour
    accent #2a1a12        spots, stripes, wing eyes, the shell's spiral (optional)
    spots no              a beetle without spots
    kinds move=8x1 stand=4x1 eat=6x1 hit=4x1 reincorn=8x1
                          animation kinds with their grid, COLS x ROWS, frames filling rows first
For every kind and every direction the creature faces (right, up, down, right_up, right_down;
left-facing ones are the game's mirror images) it writes OUT_DIR/KIND/DIRECTION.png and the SVG
beside it. The body turns with the direction; its shadow and highlight do not, so the light
stays at the top left. Output depends on the input only.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import farm_parts as fp  # noqa: E402

DIRECTIONS = (("right", 0.0), ("up", -90.0), ("down", 90.0), ("right_up", -45.0), ("right_down", 45.0))
PLANS = ("beetle", "caterpillar", "moth", "snail", "hedgehog", "mole")
KINDS = ("move", "stand", "eat", "hit", "reincorn")


class CreatureError(Exception):
    pass


def read_creature(path):
    creature = {"size": "64", "accent": "outline"}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition(" ")
            creature[key] = value.strip()
    if creature.get("plan") not in PLANS:
        raise CreatureError("%s: plan must be one of %s" % (path, ", ".join(PLANS)))
    for needed in ("body", "head", "kinds"):
        if needed not in creature:
            raise CreatureError("%s: needs a %s line" % (path, needed))
    kinds = []
    for word in creature["kinds"].split():
        name, _, grid = word.partition("=")
        try:
            cols, rows = (int(v) for v in grid.lower().split("x"))
        except ValueError:
            raise CreatureError("%s: kind %r needs a grid COLSxROWS" % (path, word))
        if name not in KINDS or cols <= 0 or rows <= 0:
            raise CreatureError("%s: bad kind %r" % (path, word))
        kinds.append((name, cols, rows))
    creature["kinds"] = kinds
    try:
        size = [int(v) for v in creature["size"].split()]
    except ValueError:
        size = []
    if len(size) not in (1, 2) or min(size) <= 0:
        raise CreatureError("%s: size needs WIDTH [HEIGHT] in pixels" % path)
    creature["size"] = (size[0], size[-1])
    if creature["accent"] == "outline":
        creature["accent"] = fp.OUTLINE
    return creature


def line(x1, y1, x2, y2, width=2.4, colour=fp.OUTLINE, extra=""):
    return ('<path d="M%s %s L%s %s" stroke="%s" stroke-width="%s" stroke-linecap="round" fill="none"%s/>'
            % (fp.num(x1), fp.num(y1), fp.num(x2), fp.num(y2), colour, fp.num(width), extra))


def eyes(x, spread, r=2.3, look=0.8):
    text = ""
    for side in (-1, 1):
        text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (fp.num(x), fp.num(side * spread), fp.num(r)),
                            "#ffffff", 0.9)
        text += '<circle cx="%s" cy="%s" r="%s" fill="#20140a"/>' % (
            fp.num(x + look), fp.num(side * spread), fp.num(r * 0.5))
    return text


def antennae(x, spread, length, sway, bend=1.0):
    text = ""
    for side in (-1, 1):
        tip_x, tip_y = x + length, side * (spread + length * 0.55) + sway * side * 0.3 + sway
        text += ('<path d="M%s %s Q%s %s %s %s" stroke="%s" stroke-width="1.6" fill="none" stroke-linecap="round"/>'
                 % (fp.num(x), fp.num(side * spread), fp.num(x + length * 0.6 * bend), fp.num(side * spread * 0.6),
                    fp.num(tip_x), fp.num(tip_y), fp.OUTLINE))
        text += '<circle cx="%s" cy="%s" r="1.8" fill="%s"/>' % (fp.num(tip_x), fp.num(tip_y), fp.OUTLINE)
    return text


class Pose:
    """What an animation kind does to the body in one frame."""

    def __init__(self, kind, t):
        wave = math.sin(2 * math.pi * t)
        self.stride = wave if kind == "move" else 0.0
        self.sway = {"move": 1.5 * math.sin(2 * math.pi * t + 1.0), "stand": 2.5 * wave,
                     "eat": 1.0 * wave}.get(kind, 0.0)
        self.breath = 1.0 + (0.035 * wave if kind == "stand" else 0.015 * abs(wave) if kind == "move" else 0.0)
        self.nod = 2.0 * math.sin(4 * math.pi * t) if kind == "eat" else 0.0
        self.squash = 1.0 - 0.2 * math.sin(math.pi * t) if kind == "hit" else 1.0
        self.recoil = -4.0 * math.sin(math.pi * t) if kind == "hit" else 0.0
        self.flash = 0.6 * (1.0 - t) if kind == "hit" else 0.0
        self.spin = 360.0 * t * t if kind == "reincorn" else 0.0
        self.shrink = 1.0 - 0.75 * t if kind == "reincorn" else 1.0
        self.flap = abs(math.cos(2 * math.pi * t)) if kind in ("move", "hit", "reincorn") else \
            0.8 + 0.2 * math.cos(2 * math.pi * t)


def beetle(creature, pose, grad):
    body, head, accent = fp.colour(creature["body"]), fp.colour(creature["head"]), fp.colour(creature["accent"])
    text = ""
    for i, x in enumerate((8, 0, -8)):
        for side in (-1, 1):
            phase = 1 if (i % 2 == 0) == (side > 0) else -1
            swing = 22 * pose.stride * phase
            knee_x, knee_y = fp.polar(x, side * 10, 10, side * (70 - swing * side) if side > 0 else -(70 + swing))
            foot_x, foot_y = knee_x + (4 if i == 0 else -3 if i == 2 else 1), knee_y + side * 4
            text += ('<path d="M%s %s L%s %s L%s %s" stroke="%s" stroke-width="2.4" fill="none" '
                     'stroke-linecap="round" stroke-linejoin="round"/>'
                     % (fp.num(x), fp.num(side * 9), fp.num(knee_x), fp.num(knee_y), fp.num(foot_x), fp.num(foot_y),
                        fp.OUTLINE))
    hx = 17 + pose.nod
    text += antennae(hx + 4, 3, 9, pose.sway)
    text += fp.outlined('<circle cx="%s" cy="0" r="7"' % fp.num(hx), head)
    if pose.nod:
        open_ = 2 + pose.nod
        for side in (-1, 1):
            text += line(hx + 6, side * 2.5, hx + 9, side * open_ * 0.8, 1.8)
    text += eyes(hx + 3, 3.6)
    text += fp.outlined('<ellipse cx="11" cy="0" rx="5.5" ry="9.5"', fp.darker(body, 0.55))
    text += fp.outlined('<ellipse cx="-3" cy="0" rx="17" ry="14.5"', "url(#%s)" % grad)
    text += line(-19.5, 0, 12, 0, 1.6)
    for sx, sy, r in ((-9, -7, 3.2), (-9, 7, 3.2), (1, -8.5, 2.6), (1, 8.5, 2.6), (-15, 0, 2.2), (5, -3, 1.6),
                      (5, 3, 1.6)):
        if creature.get("spots", "yes") != "no":
            text += '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fp.num(sx), fp.num(sy), fp.num(r), accent)
    return text


def caterpillar(creature, pose, grad):
    head, accent = fp.colour(creature["head"]), fp.colour(creature["accent"])
    text = ""
    squeeze = 1.0 - 0.1 * pose.stride
    segments = []
    for k in range(5):
        x = (-19 + 8 * k) * squeeze
        y = 2.2 * math.sin(2 * math.pi * (pose.stride * 0.25) - k * 0.9) + (1.2 * pose.stride * math.cos(k))
        segments.append((x, y))
    for k, (x, y) in enumerate(segments):
        for side in (-1, 1):
            lift = 1.5 * pose.stride * (1 if k % 2 else -1)
            text += '<ellipse cx="%s" cy="%s" rx="2" ry="1.6" fill="%s"/>' % (
                fp.num(x + lift), fp.num(y + side * 8.2), fp.OUTLINE)
    for k, (x, y) in enumerate(segments):
        r = 7.2 + 0.4 * k
        text += fp.outlined('<circle cx="%s" cy="%s" r="%s"' % (fp.num(x), fp.num(y), fp.num(r)), "url(#%s)" % grad)
        text += '<ellipse cx="%s" cy="%s" rx="1.8" ry="4.5" fill="%s" opacity="0.85"/>' % (
            fp.num(x - 1), fp.num(y), accent)
    hx, hy = segments[-1][0] + 10 + pose.nod, segments[-1][1] * 0.8
    text += antennae(hx + 4, 3, 6, pose.sway)
    text += fp.outlined('<circle cx="%s" cy="%s" r="8.2"' % (fp.num(hx), fp.num(hy)), head)
    text += '<g transform="translate(0 %s)">%s</g>' % (fp.num(hy), eyes(hx + 3.5, 3.4))
    text += '<path d="M%s %s q2 -2.5 0 -5" stroke="%s" stroke-width="1.2" fill="none"/>' % (
        fp.num(hx + 7), fp.num(hy + 2.5), fp.OUTLINE)
    return text


def moth(creature, pose, grad):
    body, head, accent = fp.colour(creature["body"]), fp.colour(creature["head"]), fp.colour(creature["accent"])
    text = ""
    lift = 0.45 + 0.55 * pose.flap
    for side in (-1, 1):
        for cx, cy, rx, ry, turn, shade in ((-6, 10, 8, 10, 25, 0.15), (3, 13, 9, 14, -18, 0.0)):
            text += '<g transform="scale(1 %s)">' % fp.num(lift) if side else ""
            text += fp.outlined('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" transform="rotate(%s %s %s)"'
                                % (fp.num(cx), fp.num(side * cy), fp.num(rx), fp.num(ry), fp.num(side * turn),
                                   fp.num(cx), fp.num(side * cy)), fp.mix(body, "#ffffff", 0.25 + shade), 1.6,
                                ' opacity="0.95"')
            text += '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (
                fp.num(cx + 1), fp.num(side * (cy + 2)), fp.num(rx * 0.35), accent)
            text += '<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="0.8"/>' % (
                fp.num(cx + 1.5), fp.num(side * (cy + 2)), fp.num(rx * 0.12))
            text += "</g>"
    text += antennae(16 + pose.nod, 2, 10, pose.sway, 1.3)
    text += fp.outlined('<ellipse cx="0" cy="0" rx="14" ry="5.5"', "url(#%s)" % grad)
    for x in (-8, -3, 2):
        text += line(x, -4.5, x, 4.5, 1.2, fp.darker(body, 0.35))
    text += fp.outlined('<circle cx="%s" cy="0" r="5.2"' % fp.num(14 + pose.nod), head)
    text += eyes(16.5 + pose.nod, 2.6, 1.9, 0.6)
    return text


def snail(creature, pose, grad):
    head, accent = fp.colour(creature["head"]), fp.colour(creature["accent"])
    stretch = 2.5 * pose.stride
    front = 23 + stretch + pose.nod
    foot = "M-22 0 C-22 -7, -8 -8.5, 6 -8 C%s -7.5, %s -6, %s 0 C%s 6, %s 7.5, 6 8 C-8 8.5, -22 7, -22 0 Z" % (
        fp.num(front - 6), fp.num(front), fp.num(front), fp.num(front), fp.num(front - 6))
    text = fp.outlined('<path d="%s"' % foot, head)
    for side in (-1, 1):
        tip_x, tip_y = front + 5 + pose.sway * 0.3, side * (8 + abs(pose.sway) * 0.4)
        text += line(front - 4, side * 2.5, tip_x, tip_y, 2.2, fp.darker(head, 0.2))
        text += fp.outlined('<circle cx="%s" cy="%s" r="2.4"' % (fp.num(tip_x), fp.num(tip_y)), "#ffffff", 0.9)
        text += '<circle cx="%s" cy="%s" r="1.1" fill="#20140a"/>' % (fp.num(tip_x + 0.6), fp.num(tip_y))
    cx = -5 - stretch * 0.3
    text += fp.outlined('<circle cx="%s" cy="0" r="14"' % fp.num(cx), "url(#%s)" % grad)
    spiral = "M%s 0" % fp.num(cx)
    for k in range(1, 25):
        a = k * 0.55
        r = 0.55 * k
        spiral += " L%s %s" % (fp.num(cx + r * math.cos(a)), fp.num(r * math.sin(a)))
    text += '<path d="%s" stroke="%s" stroke-width="1.8" fill="none" stroke-linecap="round" opacity="0.8"/>' % (
        spiral, accent)
    return text


def hedgehog(creature, pose, grad):
    body, head = fp.colour(creature["body"]), fp.colour(creature["head"])
    text = ""
    for i, (x, side) in enumerate(((9, -1), (9, 1), (-11, -1), (-11, 1))):
        step = 3.0 * pose.stride * (1 if (i in (0, 3)) else -1)
        text += fp.outlined('<ellipse cx="%s" cy="%s" rx="3.6" ry="2.6"' % (fp.num(x + step), fp.num(side * 14)),
                            head, 1.3)
    spikes = []
    for k in range(28):
        a = math.radians(40 + k * (280 / 27.0))
        r = 18.5 if k % 2 == 0 else 13.5
        bounce = 1.0 + 0.04 * pose.stride * (1 if k % 4 < 2 else -1)
        spikes.append((-3 + r * bounce * math.cos(a) * 1.05, r * bounce * math.sin(a)))
    path = "M" + " L".join("%s %s" % (fp.num(x), fp.num(y)) for x, y in spikes) + " Z"
    text += fp.outlined('<path d="%s"' % path, fp.darker(body, 0.35), 1.8)
    text += fp.outlined('<ellipse cx="-3" cy="0" rx="15" ry="13"', "url(#%s)" % grad, 1.2)
    for k in range(9):
        a = math.radians(80 + k * 25)
        x, y = -3 + 9 * math.cos(a), 8 * math.sin(a)
        text += line(x, y, x - 3.5 * math.cos(a) * -1, y + 3.5 * math.sin(a), 1.3, fp.darker(body, 0.45))
    hx = 13 + pose.nod
    text += fp.outlined('<ellipse cx="%s" cy="0" rx="9" ry="7.5"' % fp.num(hx), head)
    for side in (-1, 1):
        text += fp.outlined('<circle cx="%s" cy="%s" r="2.6"' % (fp.num(hx - 4), fp.num(side * 7)), head, 1.2)
    text += '<circle cx="%s" cy="0" r="2.4" fill="#20140a"/>' % fp.num(hx + 9)
    text += eyes(hx + 2.5, 3.2, 1.8, 0.7)
    return text


def mole(creature, pose, grad):
    body, head, accent = fp.colour(creature["body"]), fp.colour(creature["head"]), fp.colour(creature["accent"])
    text = ""
    for side in (-1, 1):
        step = 2.5 * pose.stride * side
        text += fp.outlined('<ellipse cx="%s" cy="%s" rx="3" ry="2.4"' % (fp.num(-16 - step), fp.num(side * 11)),
                            head, 1.2)
    text += fp.outlined('<path d="M-20 0 q-4 0 -6 3"', "none", 2.2, ' stroke-linecap="round"')
    text += fp.outlined('<ellipse cx="-3" cy="0" rx="18" ry="14"', "url(#%s)" % grad)
    for k in range(5):
        x = -14 + 5 * k
        text += '<path d="M%s -7 q2 7 0 14" stroke="%s" stroke-width="1" fill="none" opacity="0.35"/>' % (
            fp.num(x), fp.darker(body, 0.5))
    hx = 14 + pose.nod * 0.8
    for side in (-1, 1):
        reach = 3.5 * pose.stride * side
        px, py = 10 + reach, side * 13
        text += fp.outlined('<ellipse cx="%s" cy="%s" rx="6" ry="4.6" transform="rotate(%s %s %s)"'
                            % (fp.num(px), fp.num(py), fp.num(side * 25), fp.num(px), fp.num(py)), head, 1.5)
        for claw in (-1, 0, 1):
            cx, cy = fp.polar(px, py, 6.5, side * 25 + claw * 28)
            text += '<circle cx="%s" cy="%s" r="1.1" fill="%s"/>' % (fp.num(cx), fp.num(cy), fp.colour("cream"))
    text += fp.outlined('<ellipse cx="%s" cy="0" rx="8" ry="7"' % fp.num(hx), fp.mix(body, head, 0.25))
    text += fp.outlined('<ellipse cx="%s" cy="0" rx="3.4" ry="3"' % fp.num(hx + 8), accent, 1.2)
    for side in (-1, 1):
        text += '<path d="M%s %s q1.2 -1 2.4 0" stroke="#20140a" stroke-width="1.3" fill="none" ' \
                'stroke-linecap="round"/>' % (fp.num(hx + 1), fp.num(side * 3.2))
        text += line(hx + 9, side * 1.5, hx + 13, side * 3.8, 0.7, fp.darker(body, 0.2))
    return text


DRAW = {"mole": mole, "beetle": beetle, "caterpillar": caterpillar, "moth": moth, "snail": snail, "hedgehog": hedgehog}


# Per plan: the body's reach along its heading (back, front) and to each side, in body units,
# legs and feelers included; and the centre and radius of the rounded part that catches the light.
REACH = {"beetle": (-21, 34, 26), "caterpillar": (-27, 37, 12), "moth": (-15, 30, 27), "snail": (-23, 33, 11),
         "hedgehog": (-23, 25, 19), "mole": (-22, 27, 20)}
GLOSS = {"beetle": (-3, 14), "caterpillar": (-3, 7), "moth": (0, 5), "snail": (-5, 13), "hedgehog": (-3, 13),
         "mole": (-3, 13)}


def cell_size(creature, direction):
    """Facing up or down the cell stands upright; on the diagonals it is square."""
    width, height = creature["size"]
    if direction in ("up", "down"):
        return height, width
    if direction in ("right_up", "right_down"):
        return max(width, height), max(width, height)
    return width, height


def body_scale(creature):
    """One scale for every direction, so the creature keeps its size when it turns."""
    back, front, side = REACH[creature["plan"]]
    width, height = creature["size"]
    return min(width / float(front - back), height / float(2 * side)) * 0.94


def frame(creature, kind, i, count, direction, turn, ident):
    """One frame at the origin of its cell: the body turned by turn degrees about its middle."""
    width, height = cell_size(creature, direction)
    t = i / count
    pose = Pose(kind, t)
    plan = creature["plan"]
    scale = body_scale(creature)
    back, front, _ = REACH[plan]
    pivot = (back + front) / 2.0
    angle = turn + pose.spin
    rad = math.radians(angle)
    dx, dy = pose.recoil * math.cos(rad), pose.recoil * math.sin(rad)
    lift = -4 * (0.5 + 0.5 * pose.flap) if plan == "moth" else 0.0
    size_x = pose.breath * pose.squash * pose.shrink
    size_y = pose.breath * (2 - pose.squash) * pose.shrink
    body = "rotate(%s) scale(%s %s) translate(%s 0)" % (fp.num(angle), fp.num(size_x), fp.num(size_y), fp.num(-pivot))
    text = "<defs>%s</defs>" % fp.shade(ident, creature["body"], angle)
    text += '<g transform="translate(%s %s) scale(%s)">' % (fp.num(width / 2.0), fp.num(height / 2.0), fp.num(scale))
    # The shadow turns with the body but falls down and to the right whichever way it faces.
    text += '<g transform="translate(%s %s) %s">%s</g>' % (
        fp.num(dx + 1.5), fp.num(dy + 3), body,
        fp.ground_shadow((back + front) / 2.0 - 2, 0, (front - back) * 0.36, REACH[plan][2] * 0.55,
                         0.12 if plan == "moth" else 0.2))
    if kind == "reincorn":
        glow = 10 + 18 * t
        text += '<circle cx="0" cy="0" r="%s" fill="#fff6b0" opacity="%s"/>' % (fp.num(glow), fp.num(0.55 * (1 - t)))
    text += '<g transform="translate(%s %s) %s">' % (fp.num(dx), fp.num(dy + lift), body)
    text += DRAW[plan](creature, pose, ident)
    text += "</g>"
    gx, gr = GLOSS[plan]
    cx = dx + (gx - pivot) * math.cos(rad) * size_x
    cy = dy + lift + (gx - pivot) * math.sin(rad) * size_x
    k = gr * pose.shrink
    text += fp.gloss(cx - 0.45 * k, cy - 0.45 * k, 0.36 * k, 0.18 * k, 0.5)
    if pose.flash > 0:
        text += '<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="%s"/>' % (
            fp.num(dx), fp.num(dy), fp.num(REACH[plan][2] * 0.8 * pose.squash), fp.num(pose.flash * 0.6))
        for k in range(3):
            a = 2 * math.pi * (t + k / 3.0)
            text += fp.sparkle(dx + 12 * math.cos(a), dy - 12 + 4 * math.sin(a), 4.5, "#ffd23a")
    if kind == "eat":
        head = fp.polar(0, 0, front - pivot - 6, turn)
        for k in range(3):
            u = (t * 3 + k / 3.0) % 1.0
            bit = fp.polar(head[0], head[1], 3 + 6 * u, turn - 60 + 60 * k)
            text += '<ellipse cx="%s" cy="%s" rx="2.2" ry="1.4" fill="%s" opacity="%s" transform="rotate(%s %s %s)"/>' % (
                fp.num(bit[0]), fp.num(bit[1] + 4 * u * u), fp.colour("leaf"), fp.num(1 - u),
                fp.num(120 * u + k * 40), fp.num(bit[0]), fp.num(bit[1]))
    if kind == "reincorn":
        for k in range(6):
            a = 2 * math.pi * (k / 6.0) + 3 * t
            r = 8 + 14 * t
            text += fp.sparkle(r * math.cos(a), r * math.sin(a), 3 + 3 * math.sin(math.pi * t), "#fff6b0",
                               0.3 + 0.7 * math.sin(math.pi * t))
    return text + "</g>"


def strip(creature, kind, cols, rows, direction, turn):
    width, height = cell_size(creature, direction)
    count = cols * rows
    cells = []
    for i in range(count):
        ident = "s%s%d" % (direction.replace("_", ""), i)
        cells.append('<g transform="translate(%d %d)">%s</g>' % (
            (i % cols) * width, (i // cols) * height, frame(creature, kind, i, count, direction, turn, ident)))
    return fp.document(cols * width, rows * height, "\n".join(cells),
                       "%s, %s, facing %s: %d frames" % (creature["plan"], kind, direction, count))


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, out_dir, rsvg = argv[1:]
    try:
        creature = read_creature(source)
    except (OSError, CreatureError) as error:
        print("creature_strips: %s" % error, file=sys.stderr)
        return 1
    for kind, cols, rows in creature["kinds"]:
        for direction, turn in DIRECTIONS:
            if not fp.render(strip(creature, kind, cols, rows, direction, turn), os.path.join(out_dir, kind, direction), rsvg):
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
