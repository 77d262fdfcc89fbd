"""Rangoli patterns and tools, gift boxes with their ribbons and papers, greeting cards, and the
firecracker night scene."""
import math

import cairo

from . import util
from .art_common import button, lamp, thumbnail
from .canvas import (INK, WHITE, circle, ellipse, festive_background, fill, fill_stroke, fit_text, heart, hsv, linear,
                     labels_on, mix, poly, radial, rgb255, rrect, star, stroke, style_colour, text)

# ---------------------------------------------------------------- rangoli

PALETTE = [(34, 22, 146), (11, 68, 37), (207, 0, 115), (113, 1, 18), (127, 139, 21), (213, 71, 1),
           (17, 17, 17), (1, 216, 1), (1, 121, 214), (199, 32, 255), (205, 172, 110), (255, 30, 85)]


# Every pattern is a set of separate closed shapes, each the outline of one white area: a centre
# disc, a ring of petals, a ring of small shapes and a band round the edge. Each shape keeps to its
# own ring and its own wedge with a gap to every other, so no line crosses a white area and every
# line bounds one: the child sees at a glance where colour goes, and the mask and the outline are
# the same paths filled and stroked.
PETALS = [4, 5, 6, 8, 12, 6, 8, 10, 5, 16, 7, 9, 6, 8, 12]
GAP = 0.045          # between neighbouring shapes, in pattern radii
BAND = (0.91, 0.98)  # the edge band
SMALL_RING = 0.785   # centre line of the ring of small shapes


def petal_profile(style, t):
    """Half-width of a petal along its length t (0 inner end, 1 outer end), at most 1."""
    if style == 0:   # a leaf, pointed at both ends
        return math.sin(math.pi * t) ** 0.9
    if style == 1:   # a drop, round at the outer end
        return math.sin(math.pi * (0.5 * t + 0.5 * t * t)) ** 0.7 if t < 1 else 0.0
    return math.sin(math.pi * t ** 0.7) ** 0.8  # a tulip, widest near the outer end


def pattern_shapes(n):
    """The shapes of pattern n as (kind, data) in a unit box centred on 0 (radius 1): 'poly' with
    a list of points, 'circle' with (x, y, r), 'band' with (inner, outer)."""
    r = util.rng('rangoli-%d' % n)
    k = PETALS[(n - 1) % 15]
    shapes = []
    rc = 0.15 + 0.03 * (n % 3)
    shapes.append(('circle', (0.0, 0.0, rc)))

    # Petals: each in its own wedge of 2π/k, the gap kept along the arc at every radius.
    r0, r1 = rc + GAP, 0.61 + 0.02 * (n % 2)
    style = n % 3
    steps = 40
    for i in range(k):
        a = 2 * math.pi * i / k
        side_a, side_b = [], []
        for j in range(steps + 1):
            t = j / steps
            rho = r0 + (r1 - r0) * t
            room = max(0.0, math.pi / k - (GAP / 2) / rho)
            half = min(room, 0.28 / rho) * petal_profile(style, t)
            side_a.append((rho * math.cos(a + half), rho * math.sin(a + half)))
            side_b.append((rho * math.cos(a - half), rho * math.sin(a - half)))
        shapes.append(('poly', side_a + side_b[::-1]))

    # Small shapes between the petals' tips and the band, each in its own wedge.
    k2 = min(24, k * (2 if n % 3 == 0 or k <= 6 else 1))
    size = min(0.085, 0.33 * 2 * math.pi * SMALL_RING / k2 - GAP / 2)
    kind = ('circle', 'diamond', 'star', 'drop')[n % 4]
    turn = 0.5 if n % 2 else 0.0
    for i in range(k2):
        a = 2 * math.pi * (i + turn) / k2
        x, y = SMALL_RING * math.cos(a), SMALL_RING * math.sin(a)
        ux, uy = math.cos(a), math.sin(a)     # outwards
        vx, vy = -uy, ux                      # along the ring
        s = size * (0.95 + 0.1 * r.random())
        if kind == 'circle':
            shapes.append(('circle', (x, y, s)))
        elif kind == 'diamond':
            shapes.append(('poly', [(x + 1.2 * s * ux, y + 1.2 * s * uy), (x + 0.7 * s * vx, y + 0.7 * s * vy),
                                    (x - 1.2 * s * ux, y - 1.2 * s * uy), (x - 0.7 * s * vx, y - 0.7 * s * vy)]))
        elif kind == 'star':
            pts = []
            for q in range(12):
                rad = 1.2 * s if q % 2 == 0 else 0.55 * s
                b = a + q * math.pi / 6
                pts.append((x + rad * math.cos(b), y + rad * math.sin(b)))
            shapes.append(('poly', pts))
        else:  # a drop pointing outwards
            pts = []
            for q in range(32):
                b = 2 * math.pi * q / 32
                rad = s * (0.75 + 0.45 * math.cos(b)) if math.cos(b) > 0 else 0.75 * s
                px, py = rad * math.cos(b), rad * math.sin(b)
                pts.append((x + px * ux + py * vx, y + px * uy + py * vy))
            shapes.append(('poly', pts))

    shapes.append(('band', BAND))
    return shapes


def pattern_path(ctx, shape, cx, cy, R):
    kind, data = shape
    if kind == 'circle':
        x, y, rr = data
        circle(ctx, cx + x * R, cy + y * R, rr * R)
    elif kind == 'band':
        circle(ctx, cx, cy, data[1] * R)
        circle(ctx, cx, cy, data[0] * R)
    else:
        poly(ctx, [(cx + x * R, cy + y * R) for x, y in data])


def draw_pattern(ctx, n, cx, cy, R, fill_c=None, line_c=None, line_w=5):
    for shape in pattern_shapes(n):
        pattern_path(ctx, shape, cx, cy, R)
        # The band is a ring: its inner circle is a hole.
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        if fill_c:
            fill(ctx, fill_c, preserve=bool(line_c))
        if line_c:
            stroke(ctx, line_c, line_w)
        ctx.new_path()
        ctx.set_fill_rule(cairo.FILL_RULE_WINDING)


# Smaller than the 600 × 600 image, so the band stays clear of the tool icons above the pattern.
PATTERN_RADIUS = 0.42


def rangoli_white(cv, row, m, man):
    n = int(m.group(1))
    draw_pattern(cv.ctx, n, cv.w / 2, cv.h / 2, min(cv.w, cv.h) * PATTERN_RADIUS, fill_c=WHITE)
    return 'notag'


def rangoli_outline(cv, row, m, man):
    n = int(m.group(1))
    draw_pattern(cv.ctx, n, cv.w / 2, cv.h / 2, min(cv.w, cv.h) * PATTERN_RADIUS, line_c=rgb255(110, 20, 40),
                 line_w=max(3, cv.w / 120))
    # A name in the corner would be a line the child cannot colour.
    return 'notag'


def rangoli_bg(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    linear(ctx, 0, 0, 0, h, [(0, rgb255(250, 220, 170)), (1, rgb255(215, 160, 110))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    r = util.rng(row.name)
    for _ in range(300):
        circle(ctx, r.random() * w, r.random() * h, 1 + r.random() * 2)
        fill(ctx, (0.55, 0.35, 0.2, 0.25))
    # (No border along the bottom: the strips cover it, and only its edge would peek out.)


def page_thumb(cv, row, m, man):
    n = int(m.group(1))

    def inner(ctx, w, h):
        draw_pattern(ctx, n, w / 2, h / 2, min(w, h) * 0.42, fill_c=WHITE, line_c=rgb255(110, 20, 40), line_w=1.5)
    thumbnail(cv, row, hue=22, inner=inner)
    fit_text(cv.ctx, str(n), cv.w * 0.88, cv.h * 0.15, cv.w * 0.2, cv.h * 0.16, rgb255(120, 50, 10))


def colour_thumb(cv, row, m, man):
    n = int(m.group(1))
    c = rgb255(*PALETTE[(n - 1) % 12])
    ctx, w, h = cv.ctx, cv.w, cv.h
    thumbnail(cv, row, hue=22)
    circle(ctx, w / 2, h / 2, min(w, h) * 0.34)
    fill_stroke(ctx, c, WHITE, 4)
    return 'notag'


def lamp_thumb(cv, row, m, man):
    n = int(m.group(1))
    thumbnail(cv, row, hue=22, inner=lambda ctx, w, h: lamp(ctx, w / 2, h * 0.62, min(w, h) * 0.55, hue=(n * 36) % 360))
    fit_text(cv.ctx, str(n), cv.w * 0.86, cv.h * 0.15, cv.w * 0.2, cv.h * 0.14, rgb255(120, 50, 10))


def tool_icon(cv, row, m, man):
    n = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    circle(ctx, w / 2, h / 2, min(w, h) / 2 - 3)
    linear(ctx, 0, 0, 0, h, [(0, hsv(22, 0.4, 1)), (1, hsv(22, 0.9, 0.8))])
    ctx.fill_preserve()
    stroke(ctx, WHITE, 4)
    s = min(w, h)
    if n == 1:
        draw_pattern(ctx, 4, w / 2, h * 0.45, s * 0.28, fill_c=WHITE, line_c=rgb255(110, 20, 40), line_w=1.5)
        word = 'PATTERN'
    elif n == 2:
        for k, c in enumerate(PALETTE[:6]):
            a = k * math.pi / 3
            circle(ctx, w / 2 + s * 0.18 * math.cos(a), h * 0.45 + s * 0.18 * math.sin(a), s * 0.08)
            fill_stroke(ctx, rgb255(*c), WHITE, 1.5)
        word = 'COLOUR'
    else:
        lamp(ctx, w / 2, h * 0.52, s * 0.35)
        word = 'LAMPS'
    fit_text(ctx, word, w / 2, h * 0.8, w * 0.6, h * 0.12, WHITE, outline=INK)
    return 'notag'


def pen(tip_only):
    """Pen pointing down; its tip sits at the bottom, 70 / 140 of the width from the left."""
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        tx = w * 0.5
        body = [(tx - w * 0.16, h * 0.05), (tx + w * 0.16, h * 0.05), (tx + w * 0.16, h * 0.72), (tx, h * 0.97), (tx - w * 0.16, h * 0.72)]
        if tip_only:
            poly(ctx, [(tx - w * 0.16, h * 0.72), (tx + w * 0.16, h * 0.72), (tx, h * 0.97)])
            fill(ctx, WHITE)
            ctx.rectangle(tx - w * 0.16, h * 0.05, w * 0.32, h * 0.08)
            fill(ctx, WHITE)
            return 'notag'
        poly(ctx, body)
        fill_stroke(ctx, rgb255(245, 225, 170), rgb255(120, 90, 40), 3)
        ctx.rectangle(tx - w * 0.16, h * 0.18, w * 0.32, h * 0.05)
        fill(ctx, rgb255(120, 90, 40, 0.5))
        return 'notag'
    return draw


# ---------------------------------------------------------------- gift
#
# The box, its paper and its ribbon are three images of one size laid on one spot; the sticker and
# the bow are smaller images the game lays at fixed points over them. So every box is drawn to
# reach under those points, the ribbons cross where the bow lands (KNOT), and the sticker sits on
# the paper beside it: whatever the child picks, the parts make one wrapped gift.

# Where the game's bow (its centre) and sticker image land, as fractions of the box image
# (origin top left): the bow 422,422 and the sticker 374,430 over a 340 x 300 box at 384,370.
KNOT = (208 / 340, 98 / 300)
STICKER_ORIGIN = (90 / 340, 30 / 300)   # top-left corner of the sticker image on the box image
BOX_COLOURS = [(205, 160, 100), (70, 140, 220), (60, 175, 110), (160, 90, 200), (225, 70, 90)]


def box_path(ctx, b, w, h):
    """Silhouette of gift box b (1..5) inside a w x h image: each reaches up under the bow."""
    if b == 1:  # a square box with a lid
        rrect(ctx, w * 0.14, h * 0.3, w * 0.72, h * 0.65, 6)
        rrect(ctx, w * 0.1, h * 0.2, w * 0.8, h * 0.14, 6)
    elif b == 2:  # a tall box with a lid
        rrect(ctx, w * 0.24, h * 0.16, w * 0.56, h * 0.79, 6)
        rrect(ctx, w * 0.2, h * 0.08, w * 0.64, h * 0.12, 6)
    elif b == 3:  # a wide flat box
        rrect(ctx, w * 0.03, h * 0.26, w * 0.94, h * 0.69, 8)
    elif b == 4:  # a round hat box
        ctx.move_to(w * 0.12, h * 0.24)
        ctx.curve_to(w * 0.12, h * 0.1, w * 0.88, h * 0.1, w * 0.88, h * 0.24)
        ctx.line_to(w * 0.88, h * 0.84)
        ctx.curve_to(w * 0.88, h * 0.98, w * 0.12, h * 0.98, w * 0.12, h * 0.84)
        ctx.close_path()
    else:  # a heart
        heart(ctx, w * 0.5, h * 0.45, min(w * 0.47, h * 0.53))


def box_colour(b):
    return rgb255(*BOX_COLOURS[(b - 1) % len(BOX_COLOURS)])


def box_lines(ctx, b, w, h, colour, width):
    """The edges that make a box read as a box: its outline, and the lid or rim."""
    box_path(ctx, b, w, h)
    stroke(ctx, colour, width)
    if b == 4:
        ctx.move_to(w * 0.12, h * 0.24)
        ctx.curve_to(w * 0.12, h * 0.38, w * 0.88, h * 0.38, w * 0.88, h * 0.24)
        stroke(ctx, colour, width * 0.8)


def gift_box(cv, row, m, man):
    b = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    colour = box_colour(b)
    box_path(ctx, b, w, h)
    linear(ctx, 0, 0, w, h, [(0, mix(colour, WHITE, 0.25)), (1, mix(colour, INK, 0.2))])
    ctx.fill()
    box_lines(ctx, b, w, h, mix(colour, INK, 0.55), 4)
    if labels_on():
        fit_text(ctx, 'BOX %d' % b, w / 2, h * 0.74, w * 0.3, 22, mix(colour, INK, 0.6))
    return 'notag'


def pattern_fill(ctx, j, w, h):
    colour = style_colour(j * 2)
    linear(ctx, 0, 0, 0, h, [(0, mix(colour, WHITE, 0.3)), (1, colour)])
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    step = 26
    for yi in range(int(h / step) + 2):
        for xi in range(int(w / step) + 2):
            x, y = xi * step + (yi % 2) * step / 2, yi * step
            if j == 1:
                circle(ctx, x, y, 5)
            elif j == 2:
                star(ctx, x, y, 7)
            elif j == 3:
                heart(ctx, x, y, 6)
            elif j == 4:
                ctx.rectangle(x - 3, y - 12, 6, 24)
            else:
                poly(ctx, [(x - 8, y), (x, y - 8), (x + 8, y), (x, y + 8)])
            fill(ctx, (1, 1, 1, 0.55))
    ctx.restore()
    ctx.new_path()


def gift_texture(cv, row, m, man):
    b, j = int(m.group(1)), int(m.group(2))
    ctx, w, h = cv.ctx, cv.w, cv.h
    box_path(ctx, b, w, h)
    pattern_fill(ctx, j, w, h)
    box_lines(ctx, b, w, h, (0, 0, 0, 0.4), 3)
    return 'notag'


def ribbon_colour(j):
    return style_colour(j + 5)


def ribbon_bands(ctx, w, h, colour, band=0.1):
    """The two bands crossing at the knot, in the current clip."""
    kx, ky = KNOT[0] * w, KNOT[1] * h
    # Dark edges keep a ribbon apart from a paper of the same colour.
    for x, y, bw, bh in ((kx - w * band / 2, -4, w * band, h + 8), (-4, ky - h * band * 0.45, w + 8, h * band * 0.9)):
        ctx.rectangle(x, y, bw, bh)
        fill_stroke(ctx, colour, mix(colour, INK, 0.55), max(1.5, w * 0.008))
    ctx.rectangle(kx - w * band * 0.3, 0, w * band * 0.2, h)
    ctx.rectangle(0, ky - h * band * 0.3, w, h * band * 0.15)
    fill(ctx, (1, 1, 1, 0.35))


def gift_ribbon(cv, row, m, man):
    b, j = int(m.group(1)), int(m.group(2))
    ctx, w, h = cv.ctx, cv.w, cv.h
    colour = ribbon_colour(j)
    edge = mix(colour, INK, 0.5)
    kx, ky = KNOT[0] * w, KNOT[1] * h
    ctx.save()
    box_path(ctx, b, w, h)
    ctx.clip()
    ribbon_bands(ctx, w, h, colour)
    ctx.restore()
    # The ribbon's own bow on the knot: two tails, two loops, the knot; a chosen bow covers its middle.
    for sgn in (-1, 1):
        poly(ctx, [(kx, ky), (kx + sgn * w * 0.1, ky + h * 0.2), (kx + sgn * w * 0.05, ky + h * 0.19)])
        fill_stroke(ctx, colour, edge, 2)
    for sgn in (-1, 1):
        ctx.save()
        ctx.translate(kx + sgn * w * 0.1, ky - h * 0.04)
        ctx.rotate(sgn * 0.35)
        ellipse(ctx, 0, 0, w * 0.1, h * 0.075)
        fill_stroke(ctx, colour, edge, 2.5)
        ellipse(ctx, sgn * -w * 0.02, 0, w * 0.04, h * 0.03)
        fill(ctx, mix(colour, INK, 0.35))
        ctx.restore()
    circle(ctx, kx, ky - h * 0.02, w * 0.035)
    fill_stroke(ctx, mix(colour, WHITE, 0.2), edge, 2)
    return 'notag'


def decoration(ctx, j, w, h, colour, cx=None, cy=None, s=None):
    """Sticker j (a star, a heart, a flower, a gift tag, a balloon) centred on cx, cy with size s."""
    cx = w / 2 if cx is None else cx
    cy = h / 2 if cy is None else cy
    s = min(w, h) if s is None else s
    if j == 1:
        star(ctx, cx, cy, s * 0.42)
    elif j == 2:
        heart(ctx, cx, cy, s * 0.38)
    elif j == 3:
        for k in range(6):
            a = k * math.pi / 3
            circle(ctx, cx + s * 0.2 * math.cos(a), cy + s * 0.2 * math.sin(a), s * 0.16)
        fill_stroke(ctx, colour, mix(colour, INK, 0.5), 2)
        circle(ctx, cx, cy, s * 0.13)
        colour = rgb255(250, 220, 60)
    elif j == 4:
        rrect(ctx, cx - s * 0.3, cy - s * 0.25, s * 0.6, s * 0.5, 8)
    else:
        ellipse(ctx, cx, cy - s * 0.08, s * 0.3, s * 0.36)
    fill_stroke(ctx, colour, mix(colour, INK, 0.5), 2)
    if j == 4:
        circle(ctx, cx - s * 0.2, cy - s * 0.15, s * 0.04)
        fill(ctx, WHITE)
        fit_text(ctx, 'To you', cx, cy + s * 0.02, s * 0.5, s * 0.2, WHITE)
    if j == 5:
        ctx.move_to(cx, cy + s * 0.28)
        ctx.curve_to(cx - s * 0.1, cy + s * 0.38, cx + s * 0.1, cy + s * 0.42, cx, cy + s * 0.49)
        stroke(ctx, INK, 2)


def sticker_outline(ctx, j, cx, cy, s):
    """The white cut edge round a sticker, so it reads as stuck on the paper."""
    ctx.save()
    decoration_path = {1: lambda: star(ctx, cx, cy, s * 0.42), 2: lambda: heart(ctx, cx, cy, s * 0.38),
                       3: lambda: circle(ctx, cx, cy, s * 0.38),
                       4: lambda: rrect(ctx, cx - s * 0.3, cy - s * 0.25, s * 0.6, s * 0.5, 8),
                       5: lambda: ellipse(ctx, cx, cy - s * 0.08, s * 0.3, s * 0.36)}
    decoration_path.get(j, decoration_path[1])()
    ctx.set_line_join(1)  # round
    stroke(ctx, (1, 1, 1, 1), 9)
    ctx.restore()


def gift_third(cv, row, m, man):
    j = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    # On the paper left of the bow; the gift tag hangs from the knot on a string.
    kx, ky = KNOT[0] * 340 - STICKER_ORIGIN[0] * 340, KNOT[1] * 300 - STICKER_ORIGIN[1] * 300
    cx, cy, s = w * 0.3, h * 0.66, min(w, h) * 0.62
    if j == 4:
        ctx.move_to(cx - s * 0.2, cy - s * 0.15)
        ctx.curve_to(cx - s * 0.1, cy - s * 0.6, kx - 40, ky - 10, kx - 30, ky)
        stroke(ctx, rgb255(250, 245, 230), 3)
    sticker_outline(ctx, j, cx, cy, s)
    decoration(ctx, j, w, h, style_colour(j + 2), cx, cy, s)
    return 'notag'


def topper(ctx, j, w, h):
    """Fifth-step toppers: bows and rosettes in five colours."""
    colour = style_colour(j + 7)
    for a in range(0, 360, 60 if j % 2 else 45):
        ctx.save()
        ctx.translate(w / 2, h * 0.5)
        ctx.rotate(math.radians(a))
        ellipse(ctx, 0, -min(w, h) * 0.22, min(w, h) * 0.12, min(w, h) * 0.22)
        fill_stroke(ctx, colour, mix(colour, INK, 0.5), 2)
        ctx.restore()
    circle(ctx, w / 2, h * 0.5, min(w, h) * 0.12)
    fill_stroke(ctx, mix(colour, WHITE, 0.4), mix(colour, INK, 0.5), 2)


def gift_thumb(cv, row, m, man):
    t, mid, j = int(m.group(1)), int(m.group(2)), int(m.group(3))
    ctx = cv.ctx

    def inner(ctx, w, h):
        ctx.save()
        ctx.translate(w * 0.12, h * 0.1)
        iw, ih = w * 0.76, h * 0.72
        if t == 1:
            box_path(ctx, j, iw, ih)
            fill(ctx, box_colour(j))
            box_lines(ctx, j, iw, ih, mix(box_colour(j), INK, 0.55), 2)
        elif t == 2:
            # the ribbon shown on the shape of the box it is for
            b = max(1, mid)
            box_path(ctx, b, iw, ih)
            fill(ctx, rgb255(235, 235, 240))
            ctx.save()
            box_path(ctx, b, iw, ih)
            ctx.clip()
            ribbon_bands(ctx, iw, ih, ribbon_colour(j), band=0.14)
            ctx.restore()
            box_lines(ctx, b, iw, ih, (0.5, 0.5, 0.5, 1), 1.5)
        elif t == 3:
            decoration(ctx, j, iw, ih, style_colour(j + 2))
        elif t == 4:
            rrect(ctx, 0, 0, iw, ih, 8)
            pattern_fill(ctx, j, iw, ih)
        else:
            topper(ctx, j, iw, ih)
        ctx.restore()
    if t == 5 and cv.w <= 200:
        # also the topper placed on the gift, so no tile behind it
        topper(ctx, j, cv.w, cv.h)
        return 'notag'
    thumbnail(cv, row, hue=355, inner=inner)
    fit_text(ctx, str(j), cv.w * 0.86, cv.h * 0.14, cv.w * 0.2, cv.h * 0.14, hsv(355, 0.8, 0.5))


def gift_tool(cv, row, m, man):
    t = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    words = ['', 'BOX', 'RIBBON', 'STICKER', 'PAPER', 'BOW']

    def inner(ctx, w, h):
        ctx.save()
        ctx.translate(w * 0.2, h * 0.1)
        iw, ih = w * 0.6, h * 0.6
        if t == 1:
            box_path(ctx, 1, iw, ih)
            fill(ctx, box_colour(1))
            box_lines(ctx, 1, iw, ih, INK, 2)
        elif t == 2:
            ctx.rectangle(iw * 0.4, 0, iw * 0.2, ih)
            fill(ctx, style_colour(6))
        elif t == 3:
            decoration(ctx, 1, iw, ih, style_colour(4))
        elif t == 4:
            rrect(ctx, 0, ih * 0.2, iw, ih * 0.6, ih * 0.3)
            pattern_fill(ctx, 2, iw, ih)
        else:
            topper(ctx, 1, iw, ih)
        ctx.restore()
        fit_text(ctx, words[t] if t < len(words) else '', w / 2, h * 0.84, w * 0.8, h * 0.16, hsv(355, 0.8, 0.45))
    thumbnail(cv, row, hue=355, inner=inner)
    return 'notag'


def gift_bg(cv, row, m, man):
    festive_background(cv, 355, row.name)
    ctx, w, h = cv.ctx, cv.w, cv.h
    ellipse(ctx, w / 2, h * 0.7, w * 0.48, h * 0.12)
    fill(ctx, rgb255(150, 90, 50, 0.85))


def gift_panel(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 0, 4, w, h - 4, 30)
    linear(ctx, 0, 0, 0, h, [(0, hsv(355, 0.4, 1, 0.95)), (1, hsv(355, 0.8, 0.7, 0.95))])
    ctx.fill_preserve()
    stroke(ctx, rgb255(250, 210, 80), 5)


# ---------------------------------------------------------------- greeting card

CARD_NAMES = {1: ((255, 255, 255), (171, 840)), 2: ((255, 255, 0), (194, 697)), 3: ((255, 255, 255), (245, 645)),
              4: ((255, 127, 0), (206, 763)), 5: ((255, 255, 0), (190, 729)), 6: ((255, 255, 255), (246, 721)),
              7: ((255, 255, 0), (230, 850)), 8: ((255, 255, 0), (249, 314)), 9: ((255, 255, 255), (244, 721)),
              10: ((255, 255, 255), (252, 314))}


def card_design(ctx, n, w, h):
    sx, sy = w / 768.0, h / 1024.0
    ctx.save()
    ctx.scale(sx, sy)
    hue = [220, 280, 160, 250, 330, 200, 300, 20, 180, 260][(n - 1) % 10]
    linear(ctx, 0, 0, 0, 1024, [(0, hsv(hue, 0.8, 0.55)), (1, hsv(hue + 30, 0.9, 0.3))])
    ctx.rectangle(0, 0, 768, 1024)
    ctx.fill()
    rrect(ctx, 24, 24, 720, 976, 30)
    stroke(ctx, rgb255(250, 210, 80), 10)
    r = util.rng('card-%d' % n)
    for _ in range(40):
        star(ctx, 40 + r.random() * 688, 40 + r.random() * 944, 4 + r.random() * 8)
        fill(ctx, (1, 1, 0.8, 0.6))
    name_y = 1024 - CARD_NAMES.get(n, ((0, 0, 0), (0, 700)))[1][1]
    # Above the thumbnail strip and the panel button, which cover the card's bottom quarter.
    greet_y = 470 if name_y < 512 else 200
    text(ctx, 'Happy', 384, greet_y, 90, rgb255(250, 210, 80), outline=INK, outline_width=4)
    text(ctx, 'Zelvora!', 384, greet_y + 100, 100, rgb255(250, 210, 80), outline=INK, outline_width=4)
    for k in range(5):
        lamp(ctx, 120 + k * 132, greet_y + (210 if greet_y < 512 else -150), 60, hue=hue + 40 * k)
    # a light band where the typed name goes
    rrect(ctx, 150, name_y - 45, 480, 90, 20)
    fill(ctx, (1, 1, 1, 0.12))
    if labels_on():
        text(ctx, 'CARD %d' % n, 384, 1000 - 12, 18, (1, 1, 1, 0.5), bold=False)
    ctx.restore()


def card_use(cv, row, m, man):
    card_design(cv.ctx, int(m.group(1)), cv.w, cv.h)


def card_thumb(cv, row, m, man):
    n = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 2, 2, w - 4, h - 4, 8)
    ctx.save()
    ctx.clip()
    ctx.translate((w - h * 0.75) / 2, 0)
    card_design(ctx, n, h * 0.75, h)
    ctx.restore()
    rrect(ctx, 2, 2, w - 4, h - 4, 8)
    stroke(ctx, WHITE, 3)
    fit_text(ctx, str(n), w * 0.86, h * 0.14, w * 0.2, h * 0.16, WHITE, outline=INK)
    return 'notag'


def card_panel(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 0, 0, w, h + 30, 30)
    fill(ctx, (0.1, 0.1, 0.3, 0.75))


def card_tab(cv, row, m, man):
    up = not m.group(1)
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 2, 2, w - 4, h + 20, 18)
    fill_stroke(ctx, (0.1, 0.1, 0.3, 0.85), WHITE, 3)
    if up:
        poly(ctx, [(w / 2 - 15, h * 0.65), (w / 2 + 15, h * 0.65), (w / 2, h * 0.3)])
    else:
        poly(ctx, [(w / 2 - 15, h * 0.35), (w / 2 + 15, h * 0.35), (w / 2, h * 0.7)])
    fill(ctx, WHITE)
    return 'notag'


# ---------------------------------------------------------------- firecrackers

def sky(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    linear(ctx, 0, 0, 0, h, [(0, rgb255(8, 10, 40)), (1, rgb255(40, 30, 90))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    r = util.rng(row.name)
    for _ in range(160):
        circle(ctx, r.random() * w, r.random() * h, 0.6 + r.random() * 1.6)
        fill(ctx, (1, 1, 1, 0.4 + r.random() * 0.6))


def cracker_bg(cv, row, m, man):
    """Houses and courtyard at the bottom; the sky part is left transparent. No moon anywhere: the
    sky is shown twice (a flipped copy above the screen), so the rocket's scroll would show two."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    ground = h * 0.72
    r = util.rng(row.name)
    x = 0
    while x < w:
        bw, bh = 80 + r.random() * 90, 150 + r.random() * 220
        if w * 0.3 < x < w * 0.6:
            bh *= 0.5
        ctx.rectangle(x, ground - bh, bw, bh + 10)
        fill(ctx, rgb255(30 + r.random() * 20, 25, 60))
        for wy in range(int((bh - 30) / 40)):
            for wx in range(int((bw - 20) / 30)):
                ctx.rectangle(x + 12 + wx * 30, ground - bh + 20 + wy * 40, 14, 18)
                fill(ctx, rgb255(250, 210, 90, 0.9 if r.random() < 0.6 else 0.2))
        x += bw + 6
    linear(ctx, 0, ground, 0, h, [(0, rgb255(90, 70, 60)), (1, rgb255(50, 40, 35))])
    ctx.rectangle(0, ground, w, h - ground)
    ctx.fill()


def lights_string(cv, row, m, man, bulbs=True):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.move_to(0, h * 0.2)
    ctx.curve_to(w * 0.3, h * 0.8, w * 0.7, h * 0.8, w, h * 0.2)
    stroke(ctx, rgb255(40, 40, 40), 3)
    n = max(6, int(w / 40))
    for k in range(n + 1):
        t = k / float(n)
        x = (1 - t) ** 3 * 0 + 3 * (1 - t) ** 2 * t * w * 0.3 + 3 * (1 - t) * t ** 2 * w * 0.7 + t ** 3 * w
        y = (1 - t) ** 3 * h * 0.2 + 3 * (1 - t) ** 2 * t * h * 0.8 + 3 * (1 - t) * t ** 2 * h * 0.8 + t ** 3 * h * 0.2
        ellipse(ctx, x, y + 10, 6, 10)
        fill(ctx, hsv(k * 50, 0.8, 1))
    return 'notag'


def bulbs(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.move_to(0, h * 0.3)
    ctx.line_to(w, h * 0.3)
    stroke(ctx, rgb255(40, 40, 40), 2)
    n = max(8, int(w / 32))
    for k in range(n):
        x = (k + 0.5) * w / n
        circle(ctx, x, h * 0.55, min(h * 0.2, w / n * 0.4))
        radial(ctx, x, h * 0.55, h * 0.3, hsv(k * 40, 0.5, 1), hsv(k * 40, 0.9, 1, 0))
        ctx.fill()
    return 'notag'


def tree_light(cv, row, m, man):
    k = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    poly(ctx, [(w / 2, h * 0.05), (w * 0.92, h * 0.85), (w * 0.08, h * 0.85)])
    fill(ctx, rgb255(20, 90, 40))
    ctx.rectangle(w * 0.44, h * 0.85, w * 0.12, h * 0.14)
    fill(ctx, rgb255(90, 60, 30))
    r = util.rng('treelight')
    for i in range(26):
        y = h * (0.15 + 0.68 * r.random())
        half = (y / h - 0.05) / 0.8 * w * 0.4
        x = w / 2 + (r.random() * 2 - 1) * half
        on = (i + k) % 2 == 0
        circle(ctx, x, y, 5 if on else 3)
        fill(ctx, hsv(i * 47, 0.6, 1) if on else (0.3, 0.3, 0.3, 1))
    if labels_on():
        fit_text(ctx, 'frame %d' % k, w / 2, h * 0.93, w * 0.5, 12, WHITE)
    return 'notag'


def bottle(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.move_to(w * 0.38, h * 0.02)
    ctx.line_to(w * 0.62, h * 0.02)
    ctx.line_to(w * 0.62, h * 0.3)
    ctx.curve_to(w * 0.95, h * 0.4, w * 0.95, h * 0.45, w * 0.95, h * 0.55)
    ctx.line_to(w * 0.95, h * 0.97)
    ctx.line_to(w * 0.05, h * 0.97)
    ctx.line_to(w * 0.05, h * 0.55)
    ctx.curve_to(w * 0.05, h * 0.45, w * 0.05, h * 0.4, w * 0.38, h * 0.3)
    ctx.close_path()
    fill_stroke(ctx, rgb255(120, 200, 150, 0.75), rgb255(40, 110, 70), 2)
    return 'notag'


def cracker_icon(ctx, n, w, h):
    s = min(w, h)
    if n == 1:
        circle(ctx, w / 2, h * 0.55, s * 0.28)
        fill(ctx, rgb255(30, 30, 40))
        ctx.move_to(w / 2 + s * 0.15, h * 0.32)
        ctx.curve_to(w / 2 + s * 0.25, h * 0.2, w / 2 + s * 0.35, h * 0.25, w / 2 + s * 0.3, h * 0.12)
        stroke(ctx, rgb255(200, 160, 80), 3)
        star(ctx, w / 2 + s * 0.3, h * 0.12, s * 0.08, n=6)
        fill(ctx, rgb255(255, 200, 40))
    elif n == 2:
        for k in range(3):
            circle(ctx, w / 2, h / 2, s * (0.1 + 0.09 * k))
            stroke(ctx, hsv(k * 60 + 20, 0.8, 1), 4)
    elif n == 3:
        poly(ctx, [(w / 2, h * 0.3), (w / 2 + s * 0.25, h * 0.85), (w / 2 - s * 0.25, h * 0.85)])
        fill_stroke(ctx, rgb255(220, 60, 60), INK, 2)
        for k in range(5):
            ctx.move_to(w / 2, h * 0.3)
            ctx.line_to(w / 2 + (k - 2) * s * 0.1, h * 0.08)
            stroke(ctx, rgb255(255, 220, 80), 2)
    else:
        rrect(ctx, w / 2 - s * 0.07, h * 0.2, s * 0.14, s * 0.45, 4)
        fill(ctx, rgb255(40, 120, 220))
        poly(ctx, [(w / 2 - s * 0.09, h * 0.2), (w / 2 + s * 0.09, h * 0.2), (w / 2, h * 0.08)])
        fill(ctx, rgb255(220, 40, 40))
        ctx.move_to(w / 2 + s * 0.02, h * 0.6)
        ctx.line_to(w / 2 + s * 0.02, h * 0.92)
        stroke(ctx, rgb255(150, 110, 60), 3)


def cracker_button(cv, row, m, man):
    n = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    circle(ctx, w / 2, h / 2, min(w, h) / 2 - 3)
    linear(ctx, 0, 0, 0, h, [(0, hsv(235, 0.3, 1)), (1, hsv(235, 0.8, 0.7))])
    ctx.fill_preserve()
    stroke(ctx, rgb255(250, 210, 80), 4)
    cracker_icon(ctx, n, w, h)
    return 'notag'


def hit_area(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 1, 1, w - 2, h - 2, 6)
    fill_stroke(ctx, (1, 0.3, 0.3, 0.35), (1, 0, 0, 0.8), 2)
    fit_text(ctx, 'HIT', w / 2, h / 2, w * 0.7, h * 0.3, WHITE)
    return 'notag'


RULES = [
    (r'^White_(\d+)\.png$', rangoli_white),
    (r'^Outline_(\d+)\.png$', rangoli_outline),
    (r'^rangoli_Background\.png$', rangoli_bg),
    (r'^thumb_item_page_(\d+)\.png$', page_thumb),
    (r'^thumb_item_color_(\d+)\.png$', colour_thumb),
    (r'^thumb_item_diva_(\d+)\.png$', lamp_thumb),
    (r'^icon_(\d+)\.png$', tool_icon),
    (r'^pen_1\.png$', pen(False)),
    (r'^pen_2\.png$', pen(True)),
    (r'^Gift_use_1_(\d+)\.png$', gift_box),
    (r'^Gift_use_3_(\d+)\.png$', gift_third),
    (r'^Gift_Box_(\d+)_Use_Texture_(\d+)\.png$', gift_texture),
    (r'^Gift_Box_(\d+)_Use_Ribbon_(\d+)\.png$', gift_ribbon),
    (r'^Gift_Thumb_(\d+)_(\d+)_(\d+)\.png$', gift_thumb),
    (r'^Gift_Tool_(\d+)\.png$', gift_tool),
    (r'^Gift_BG\.png$', gift_bg),
    (r'^Gift_Panel\.png$', gift_panel),
    (r'^card_use_(\d+)\.png$', card_use),
    (r'^card_thumb_(\d+)\.png$', card_thumb),
    (r'^penal\.png$', card_panel),
    (r'^panel_close(_2)?\.png$', card_tab),
    (r'^CrackerView_Sky\.png$', sky),
    (r'^CrackerView_Bg\.png$', cracker_bg),
    (r'^Dori\.png$', lights_string),
    (r'^Bulbs\.png$', bulbs),
    (r'^TreeLight_(\d+)\.png$', tree_light),
    (r'^Bottale\.png$', bottle),
    (r'^btnCracker(\d+)\.png$', cracker_button),
    (r'^Icon-29\.png$', hit_area),
]
