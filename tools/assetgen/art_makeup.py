"""Makeup (story level 4): the girl's face, the ten styles of each category as they sit on her face,
and their thumbnails. Style n keeps the colour it has everywhere else (style_colour, the dress-up
level shows the same choices), and each style of a category also has a shape of its own, so two
styles can be told apart on the face at a glance. Style 0 is the bare face: natural eyes and lips,
plain hair, and nothing of the other categories.

Everything is drawn in design coordinates (origin bottom left) through P, which maps a design
point into the image being drawn; thumbnails draw the same shapes through a zoomed P."""
import math

from cairo import OPERATOR_CLEAR

from .art_common import thumbnail
from .art_spa import EYES, FACE, HAIR, SKIN, SKIN_LINE, face, lips
from .canvas import (INK, WHITE, Local, circle, ellipse, fill, fill_stroke, fit_text, heart, mix, poly, radial, rgb255,
                     star, stroke, style_colour, with_alpha)

GOLD = rgb255(225, 180, 60)
GOLD_DARK = rgb255(160, 110, 30)
SILVER = rgb255(200, 205, 215)
NATURAL_IRIS = rgb255(110, 70, 40)
NATURAL_LIPS = rgb255(214, 128, 128)
NOSE_WING = 36          # half the width of the makeup face's nose at its wings
PIERCING = (449, 503)   # where the nose ring goes through the right nose wing

# Where each category's image is centred on the face (the game places it there).
PLACES = {'eyeball': (408, 577), 'eyelash': (406, 586), 'eyeshadow': (406, 600), 'blush': (410, 492),
          'lips': (404, 424), 'earring': (398, 447), 'necklace': (421, 228), 'hair': (385, 512),
          'tika': (408, 640), 'nath': (500, 522)}
CATEGORY_ITEMS = {
    'Eyeball': 'eyeball', 'Eyelash': 'eyelash', 'Eyeshadow': 'eyeshadow', 'Blash': 'blush', 'Lips': 'lips',
    'Earing': 'earring', 'Neclash': 'necklace', 'Hair': 'hair', 'Tika': 'tika', 'Nuth': 'nath'}
BLUSH_CHEEKS = ((300, 490), (520, 490))
EARLOBES = ((247, 455), (567, 455))


def colour_of(what, n):
    c = style_colour(n)
    if what == 'eyelash':
        return mix(c, INK, 0.55)
    if what == 'blush':
        return mix(c, rgb255(255, 90, 130), 0.6)
    if what == 'hair':
        return mix(c, HAIR, 0.6)
    if what == 'eyeball':
        return mix(c, rgb255(60, 40, 30), 0.15)
    return c


# ---------------------------------------------------------------- the face

def mv_face(cv, row, m, man):
    face(cv, hair=False, brows=False)
    ctx = cv.ctx
    P = Local(384, 512, cv.w, cv.h)
    # Shoulders up to the neck's base, so that a necklace lies on skin and not on the background.
    ctx.move_to(*P(0, 150))
    ctx.curve_to(*P(120, 250), *P(250, 280), *P(352, 300))
    ctx.line_to(*P(472, 300))
    ctx.curve_to(*P(574, 280), *P(704, 250), *P(768, 150))
    ctx.line_to(*P(768, 0))
    ctx.line_to(*P(0, 0))
    ctx.close_path()
    fill(ctx, mix(SKIN, INK, 0.04))
    ctx.move_to(*P(352, 300))
    ctx.curve_to(*P(380, 285), *P(444, 285), *P(472, 300))
    stroke(ctx, with_alpha(SKIN_LINE, 0.5), 2)
    # A festive top with a round neckline, above the strip's bar.
    ctx.move_to(*P(0, 0))
    ctx.line_to(*P(0, 170))
    ctx.curve_to(*P(90, 225), *P(180, 250), *P(262, 262))
    ctx.curve_to(*P(290, 110), *P(534, 110), *P(562, 262))
    ctx.curve_to(*P(644, 250), *P(734, 225), *P(768, 170))
    ctx.line_to(*P(768, 0))
    ctx.close_path()
    fill(ctx, rgb255(225, 85, 70))
    ctx.move_to(*P(262, 262))
    ctx.curve_to(*P(290, 110), *P(534, 110), *P(562, 262))
    stroke(ctx, GOLD, 6)
    # Nose wings, wide enough for the nose ring to hang from the right one.
    for side in (-1, 1):
        ctx.move_to(*P(412 + side * 20, 514))
        ctx.curve_to(*P(412 + side * (NOSE_WING + 2), 512), *P(412 + side * (NOSE_WING + 2), 497), *P(412 + side * 20, 495))
        stroke(ctx, with_alpha(SKIN_LINE, 0.75), 2.5)


# ---------------------------------------------------------------- eyes

def eye_white(ctx, P, x, y):
    ellipse(ctx, *P(x, y), 54, 26)
    fill(ctx, WHITE)


def iris(ctx, P, n, x, y):
    colour = colour_of('eyeball', n) if n else NATURAL_IRIS
    kind = n % 5 if n else -1
    r = 19 * (1.15 if kind == 2 else 0.92 if kind == 4 else 1.0)
    cx, cy = P(x, y)
    circle(ctx, cx, cy, r)
    radial(ctx, cx, cy, r, mix(colour, WHITE, 0.35), colour)
    ctx.fill()
    if kind in (1, 4):      # a dark ring round the iris
        circle(ctx, cx, cy, r - 1.5)
        stroke(ctx, mix(colour, INK, 0.6), 3)
    if kind == 3:           # streaks from the pupil
        for k in range(12):
            a = k * math.pi / 6
            ctx.move_to(cx + 8 * math.cos(a), cy + 8 * math.sin(a))
            ctx.line_to(cx + (r - 3) * math.cos(a), cy + (r - 3) * math.sin(a))
        stroke(ctx, mix(colour, WHITE, 0.6), 1.5)
    if kind == 4:           # a light inner ring
        circle(ctx, cx, cy, r * 0.62)
        stroke(ctx, mix(colour, WHITE, 0.7), 2.5)
    if kind == 0:           # a heart for a pupil
        heart(ctx, cx, cy + 1, 7)
        fill(ctx, INK)
    else:
        circle(ctx, cx, cy, 8 if kind != 2 else 9)
        fill(ctx, INK)
    circle(ctx, cx - 6, cy - 6, 4)
    fill(ctx, WHITE)
    if kind == 2:           # doll eyes: a second highlight
        circle(ctx, cx + 6, cy + 5, 2.2)
        fill(ctx, WHITE)


def lashes(ctx, P, n, x, y):
    colour = colour_of('eyelash', n)
    count = 5 + n
    length = 6 + 1.3 * n
    cx, cy = P(x, y)
    outer = -1 if x < 412 else 1    # the eye's outer corner, in image x
    ctx.new_path()
    for k in range(21):
        a = math.pi + k * math.pi / 20
        (ctx.move_to if k == 0 else ctx.line_to)(cx + 52 * math.cos(a), cy + 24 * math.sin(a))
    stroke(ctx, colour, 4 if n % 2 else 5.5)
    for k in range(1, count):
        a = math.pi + k * math.pi / count
        x0, y0 = cx + 52 * math.cos(a), cy + 24 * math.sin(a)
        # Longer towards the outer corner, curling outwards.
        toward = (math.cos(a) * outer + 1) / 2
        lash = length * (0.6 + 0.7 * toward)
        ctx.move_to(x0, y0)
        ctx.curve_to(x0 + lash * 0.3 * math.cos(a), y0 + lash * 0.8 * math.sin(a),
                     x0 + lash * 0.8 * math.cos(a) + outer * 3, y0 + lash * math.sin(a),
                     x0 + lash * math.cos(a) + outer * 5, y0 + lash * math.sin(a) - 1)
        stroke(ctx, colour, 2.2)
    if n % 2 == 0:      # a winged line past the outer corner
        ex, ey = cx + outer * 52, cy
        ctx.move_to(ex - outer * 10, ey - 6)
        ctx.line_to(ex + outer * (10 + n), ey - 8 - n * 0.8)
        ctx.line_to(ex, ey + 1)
        ctx.close_path()
        fill(ctx, colour)
    if n >= 6:          # lower lashes
        for k in range(1, 7):
            a = k * math.pi / 7
            x0, y0 = cx + 50 * math.cos(a), cy + 22 * math.sin(a)
            ctx.move_to(x0, y0)
            ctx.line_to(x0 + 5 * math.cos(a), y0 + 6 * math.sin(a))
            stroke(ctx, colour, 1.5)


def shadow(ctx, P, n, x, y):
    colour = colour_of('eyeshadow', n)
    kind = n % 5
    outer = -1 if x < 412 else 1
    cx, cy = P(x, y + 20)
    if kind == 3:       # smoky: dark at the lid, fading up to the brow
        ellipse(ctx, cx, cy - 4, 56, 24)
        radial(ctx, cx, cy + 10, 58, with_alpha(mix(colour, INK, 0.45), 0.95), with_alpha(colour, 0.0))
        ctx.fill()
        return
    ellipse(ctx, cx, cy, 52, 16)
    radial(ctx, cx, cy, 52, with_alpha(colour, 0.9), with_alpha(colour, 0.15))
    ctx.fill()
    if kind == 2:       # a wing out past the outer corner
        ctx.move_to(cx + outer * 34, cy + 10)
        ctx.curve_to(cx + outer * 52, cy + 6, cx + outer * 62, cy - 2, cx + outer * 70, cy - 12)
        ctx.curve_to(cx + outer * 56, cy - 8, cx + outer * 44, cy - 8, cx + outer * 32, cy - 6)
        ctx.close_path()
        fill(ctx, with_alpha(mix(colour, INK, 0.2), 0.85))
    elif kind == 4:     # two tones: the inner half lighter
        ellipse(ctx, cx - outer * 22, cy + 2, 26, 12)
        fill(ctx, with_alpha(mix(colour, WHITE, 0.6), 0.85))
    elif kind == 0:     # glitter
        for k in range(14):
            gx = cx + (k * 37 % 90) - 45
            gy = cy + (k * 23 % 24) - 12
            star(ctx, gx, gy, 3.5)
            fill(ctx, WHITE if k % 2 else GOLD)


# ---------------------------------------------------------------- cheeks, lips, forehead

def blush(ctx, P, n, x, y):
    colour = colour_of('blush', n)
    kind = n % 5
    cx, cy = P(x, y)
    if kind == 2:       # a wide sweep
        ellipse(ctx, cx, cy, 52, 24)
        radial(ctx, cx, cy, 52, with_alpha(colour, 0.7), with_alpha(colour, 0))
        ctx.fill()
    elif kind == 3:     # a heart
        heart(ctx, cx, cy - 2, 22)
        fill(ctx, with_alpha(colour, 0.65))
    elif kind == 4:     # three dots and a soft round
        circle(ctx, cx, cy, 30)
        radial(ctx, cx, cy, 30, with_alpha(colour, 0.5), with_alpha(colour, 0))
        ctx.fill()
        for dx, dy in ((-12, -4), (0, 6), (12, -4)):
            circle(ctx, cx + dx, cy + dy, 4.5)
            fill(ctx, with_alpha(mix(colour, INK, 0.3), 0.8))
    else:               # round, and for style 5 and 10 with sparkles on top
        circle(ctx, cx, cy, 38)
        radial(ctx, cx, cy, 38, with_alpha(colour, 0.75), with_alpha(colour, 0))
        ctx.fill()
        if kind == 0:
            for dx, dy, s in ((-16, -10, 7), (14, 6, 5), (4, -18, 4)):
                star(ctx, cx + dx, cy + dy, s)
                fill(ctx, WHITE)


def mouth(ctx, w, h, n):
    """Lips filling a w×h box at the origin of the current space."""
    if n == 0:
        ctx.save()
        ctx.translate(w * 0.08, h * 0.1)
        lips(ctx, w * 0.84, h * 0.8, NATURAL_LIPS)
        ctx.restore()
        return
    colour = style_colour(n)
    kind = n % 5
    ctx.save()
    if kind == 3:       # a small heart-shaped pout
        ctx.translate(w * 0.2, h * 0.05)
        sw, sh = w * 0.6, h * 0.9
        ctx.move_to(sw * 0.05, sh * 0.45)
        ctx.curve_to(sw * 0.15, -sh * 0.05, sw * 0.45, sh * 0.0, sw * 0.5, sh * 0.28)
        ctx.curve_to(sw * 0.55, sh * 0.0, sw * 0.85, -sh * 0.05, sw * 0.95, sh * 0.45)
        ctx.curve_to(sw * 0.75, sh * 1.05, sw * 0.25, sh * 1.05, sw * 0.05, sh * 0.45)
        fill_stroke(ctx, colour, mix(colour, INK, 0.5), 1.5)
        ctx.move_to(sw * 0.12, sh * 0.48)
        ctx.curve_to(sw * 0.35, sh * 0.58, sw * 0.65, sh * 0.58, sw * 0.88, sh * 0.48)
        stroke(ctx, mix(colour, INK, 0.5), 1.5)
    elif kind == 4:     # two tones: a dark upper lip over a light lower one
        ctx.translate(w * 0.04, h * 0.05)
        lw, lh = w * 0.92, h * 0.9
        lips(ctx, lw, lh, mix(colour, WHITE, 0.35))
        ctx.move_to(lw * 0.05, lh * 0.5)
        ctx.curve_to(lw * 0.25, lh * 0.05, lw * 0.42, lh * 0.15, lw * 0.5, lh * 0.3)
        ctx.curve_to(lw * 0.58, lh * 0.15, lw * 0.75, lh * 0.05, lw * 0.95, lh * 0.5)
        ctx.curve_to(lw * 0.65, lh * 0.6, lw * 0.35, lh * 0.6, lw * 0.05, lh * 0.5)
        fill_stroke(ctx, mix(colour, INK, 0.25), mix(colour, INK, 0.5), max(1, lh * 0.04))
    else:
        ctx.translate(w * 0.04, h * 0.05)
        lips(ctx, w * 0.92, h * 0.9, colour if kind != 0 else mix(colour, INK, 0.35))
        if kind == 0:   # lighter in the middle
            ellipse(ctx, w * 0.46, h * 0.5, w * 0.2, h * 0.22)
            fill(ctx, with_alpha(mix(colour, WHITE, 0.45), 0.8))
        if kind == 2:   # gloss
            ellipse(ctx, w * 0.5, h * 0.7, w * 0.16, h * 0.07)
            fill(ctx, with_alpha(WHITE, 0.85))
            circle(ctx, w * 0.3, h * 0.62, h * 0.04)
            fill(ctx, with_alpha(WHITE, 0.85))
    ctx.restore()


def tika_shape(ctx, cx, cy, s, n):
    """The tika of style n centred at (cx, cy), s its height."""
    colour = style_colour(n)
    edge = mix(colour, INK, 0.5)
    kind = (n - 1) % 10
    if kind == 0:
        circle(ctx, cx, cy, s * 0.3)
    elif kind == 1:     # a drop, pointing up
        ctx.move_to(cx, cy - s * 0.45)
        ctx.curve_to(cx + s * 0.35, cy, cx + s * 0.3, cy + s * 0.42, cx, cy + s * 0.42)
        ctx.curve_to(cx - s * 0.3, cy + s * 0.42, cx - s * 0.35, cy, cx, cy - s * 0.45)
    elif kind == 2:
        star(ctx, cx, cy, s * 0.42)
    elif kind == 3:     # a crescent over a dot
        ctx.new_sub_path()
        ctx.arc(cx, cy - s * 0.12, s * 0.3, 0.1 * math.pi, 0.9 * math.pi)
        stroke(ctx, colour, s * 0.1)
        circle(ctx, cx, cy + s * 0.28, s * 0.14)
    elif kind == 4:     # a diamond
        poly(ctx, [(cx, cy - s * 0.45), (cx + s * 0.26, cy), (cx, cy + s * 0.45), (cx - s * 0.26, cy)])
    elif kind == 5:     # three dots, one above the other
        for k in (-1, 0, 1):
            circle(ctx, cx, cy + k * s * 0.3, s * (0.1 if k else 0.15))
    elif kind == 6:
        heart(ctx, cx, cy, s * 0.32)
    elif kind == 7:     # a flame: tall and thin
        ctx.move_to(cx, cy - s * 0.48)
        ctx.curve_to(cx + s * 0.2, cy - s * 0.1, cx + s * 0.14, cy + s * 0.45, cx, cy + s * 0.45)
        ctx.curve_to(cx - s * 0.14, cy + s * 0.45, cx - s * 0.2, cy - s * 0.1, cx, cy - s * 0.48)
    elif kind == 8:     # a ring with a stone
        circle(ctx, cx, cy, s * 0.26)
        stroke(ctx, GOLD, s * 0.09)
        circle(ctx, cx, cy, s * 0.12)
    else:               # a flower
        for k in range(5):
            a = k * 2 * math.pi / 5
            circle(ctx, cx + s * 0.2 * math.cos(a), cy + s * 0.2 * math.sin(a), s * 0.13)
        fill(ctx, colour)
        circle(ctx, cx, cy, s * 0.1)
        fill(ctx, GOLD)
        return
    fill_stroke(ctx, colour, edge, max(1, s * 0.04))


# ---------------------------------------------------------------- jewellery

def earring(ctx, cx, cy, n, k=1.0):
    """One earring of style n hanging from the lobe at (cx, cy); k scales it."""
    colour = style_colour(n)
    metal = SILVER if n in (2, 7, 10) else GOLD
    kind = (n - 1) % 10

    def wire(length):
        ctx.move_to(cx, cy)
        ctx.line_to(cx, cy + length * k)
        stroke(ctx, metal, 2.5 * k)

    if kind == 0:       # a hoop
        circle(ctx, cx, cy + 20 * k, 19 * k)
        stroke(ctx, colour, 4.5 * k)
    elif kind == 1:     # a drop
        wire(22)
        ctx.move_to(cx, cy + 20 * k)
        ctx.curve_to(cx + 16 * k, cy + 38 * k, cx + 12 * k, cy + 58 * k, cx, cy + 58 * k)
        ctx.curve_to(cx - 12 * k, cy + 58 * k, cx - 16 * k, cy + 38 * k, cx, cy + 20 * k)
        fill_stroke(ctx, colour, INK, 1.5 * k)
    elif kind == 2:     # a star
        wire(18)
        star(ctx, cx, cy + 34 * k, 17 * k)
        fill_stroke(ctx, colour, INK, 1.5 * k)
    elif kind == 3:     # a bell (jhumka) with beads along its rim
        wire(14)
        ctx.move_to(cx - 18 * k, cy + 44 * k)
        ctx.curve_to(cx - 16 * k, cy + 18 * k, cx + 16 * k, cy + 18 * k, cx + 18 * k, cy + 44 * k)
        ctx.close_path()
        fill_stroke(ctx, colour, GOLD_DARK, 2 * k)
        for j in range(5):
            circle(ctx, cx + (j - 2) * 8.5 * k, cy + 48 * k, 3.2 * k)
            fill(ctx, GOLD)
    elif kind == 4:     # a flower stud
        for j in range(6):
            a = j * math.pi / 3
            circle(ctx, cx + 8 * k * math.cos(a), cy + 6 * k + 8 * k * math.sin(a), 6 * k)
        fill(ctx, colour)
        circle(ctx, cx, cy + 6 * k, 5 * k)
        fill(ctx, GOLD)
    elif kind == 5:     # a chandelier of three drops
        wire(12)
        poly(ctx, [(cx - 18 * k, cy + 14 * k), (cx + 18 * k, cy + 14 * k), (cx, cy + 30 * k)])
        fill_stroke(ctx, metal, GOLD_DARK, 1.5 * k)
        for dx, dy in ((-16, 40), (0, 50), (16, 40)):
            ellipse(ctx, cx + dx * k, cy + dy * k, 5 * k, 9 * k)
            fill_stroke(ctx, colour, INK, 1 * k)
    elif kind == 6:     # a heart
        wire(18)
        heart(ctx, cx, cy + 34 * k, 16 * k)
        fill_stroke(ctx, colour, INK, 1.5 * k)
    elif kind == 7:     # a crescent moon
        wire(14)
        ctx.new_sub_path()
        ctx.arc(cx, cy + 32 * k, 18 * k, 0.15 * math.pi, 0.85 * math.pi)
        stroke(ctx, colour, 7 * k)
    elif kind == 8:     # a long chain with one bead
        wire(52)
        circle(ctx, cx, cy + 58 * k, 8 * k)
        fill_stroke(ctx, colour, INK, 1.5 * k)
    else:               # a square stone and a pearl
        wire(10)
        poly(ctx, [(cx, cy + 12 * k), (cx + 13 * k, cy + 26 * k), (cx, cy + 40 * k), (cx - 13 * k, cy + 26 * k)])
        fill_stroke(ctx, colour, metal, 2.5 * k)
        circle(ctx, cx, cy + 48 * k, 6 * k)
        fill_stroke(ctx, WHITE, SILVER, 1 * k)


def necklace(ctx, w, h, n):
    """The necklace of style n hanging in a w×h box (the chain's ends at its top corners)."""
    colour = style_colour(n)
    kind = (n - 1) % 10
    cx, top = w / 2, h * 0.05
    R = w * 0.38
    # Flatter than a circle: what hangs from it must stay above the strip's bar.
    k = 0.6

    def along(t, r=R):
        a = 0.3 + t * (math.pi - 0.6)
        return cx + r * math.cos(a), top + r * k * math.sin(a)

    def chain(r=R, width=4, c=GOLD):
        ctx.new_sub_path()
        ctx.save()
        ctx.translate(cx, top)
        ctx.scale(r, r * k)
        ctx.arc(0, 0, 1, 0.3, math.pi - 0.3)
        ctx.restore()
        stroke(ctx, c, width)

    bottom = (cx, top + R * k)
    if kind == 0:       # beads
        chain()
        for j in range(11):
            circle(ctx, *along(j / 10), 5 + (j == 5) * 8)
            fill_stroke(ctx, colour if j % 2 == 0 else WHITE, INK, 1)
    elif kind == 1:     # a heart pendant
        chain(width=3)
        heart(ctx, bottom[0], bottom[1] + 18, 18)
        fill_stroke(ctx, colour, GOLD_DARK, 2)
    elif kind == 2:     # a choker: a band close to the neck with stones
        chain(r=R * 0.72, width=12, c=colour)
        for j in range(7):
            circle(ctx, *along(0.1 + j * 0.8 / 6, R * 0.72), 4)
            fill(ctx, GOLD)
    elif kind == 3:     # two strands
        chain(r=R * 0.85, width=3)
        chain(r=R, width=3)
        for j in range(9):
            circle(ctx, *along(j / 8, R), 4.5)
            fill(ctx, colour)
    elif kind == 4:     # one big drop
        chain(width=3)
        ellipse(ctx, bottom[0], bottom[1] + 24, 14, 24)
        fill_stroke(ctx, colour, GOLD_DARK, 3)
    elif kind == 5:     # gold coins
        chain(width=2)
        for j in range(9):
            circle(ctx, *along(j / 8), 9)
            fill_stroke(ctx, GOLD, GOLD_DARK, 1.5)
            circle(ctx, *along(j / 8), 3)
            fill(ctx, colour)
    elif kind == 6:     # pearls with a coloured stone
        for j in range(21):
            circle(ctx, *along(j / 20), 4.5)
            fill_stroke(ctx, WHITE, SILVER, 1)
        circle(ctx, bottom[0], bottom[1] + 8, 11)
        fill_stroke(ctx, colour, SILVER, 2)
    elif kind == 7:     # a V of stones
        pts = [along(0), (bottom[0], bottom[1] + 30), along(1)]
        poly(ctx, pts, close=False)
        stroke(ctx, GOLD, 5)
        for j in range(1, 10):
            t = j / 10
            x = pts[0][0] + (pts[2][0] - pts[0][0]) * t
            y = pts[0][1] + (pts[1][1] - pts[0][1]) * (1 - abs(2 * t - 1))
            poly(ctx, [(x, y - 7), (x + 6, y), (x, y + 7), (x - 6, y)])
            fill_stroke(ctx, colour, GOLD_DARK, 1)
    elif kind == 8:     # flowers
        chain(width=2, c=rgb255(60, 140, 60))
        for j in range(7):
            fx, fy = along(j / 6)
            for q in range(5):
                a = q * 2 * math.pi / 5
                circle(ctx, fx + 6 * math.cos(a), fy + 6 * math.sin(a), 4.5)
            fill(ctx, colour)
            circle(ctx, fx, fy, 3.5)
            fill(ctx, GOLD)
    else:               # a star pendant
        chain(width=3, c=SILVER)
        star(ctx, bottom[0], bottom[1] + 22, 22)
        fill_stroke(ctx, colour, SILVER, 2)


def nose_ring(ctx, P, n):
    """Style n's nose ring through the right nose wing."""
    colour = style_colour(n)
    kind = (n - 1) % 10
    metal = SILVER if kind == 6 else GOLD
    px, py = P(*PIERCING)
    r = (10, 12, 16, 12, 0, 9, 12, 16, 10, 12)[kind]
    # Through the piercing at the ring's upper left, hanging down and out over the cheek.
    cx, cy = px + r * 0.9, py + r * 0.45
    if kind == 4:       # a stud flower on the wing
        for q in range(5):
            a = q * 2 * math.pi / 5
            circle(ctx, px + 4 + 4 * math.cos(a), py + 4 * math.sin(a), 3.2)
        fill(ctx, colour)
        circle(ctx, px + 4, py, 2.2)
        fill(ctx, GOLD)
        return
    circle(ctx, cx, cy, r)
    stroke(ctx, metal, 3 if r < 14 else 3.5)
    if kind == 8:       # a second, smaller ring inside
        circle(ctx, cx, cy + 2, r * 0.6)
        stroke(ctx, metal, 2)
    if kind in (1, 3, 5, 7, 9):   # a stone on the rim
        sx, sy = cx + r * math.cos(0.2), cy + r * math.sin(0.2)
        (star(ctx, sx, sy, 6) if kind == 9 else circle(ctx, sx, sy, 4.5))
        fill_stroke(ctx, colour, GOLD_DARK, 1)
    if kind in (2, 6):            # beads along the bottom of the ring
        for j in range(5):
            a = math.pi * (0.2 + 0.15 * j)
            circle(ctx, cx + r * math.cos(a), cy + r * math.sin(a), 2.8)
            fill_stroke(ctx, WHITE if kind == 2 else colour, SILVER, 0.8)
    if kind == 5:                 # a drop hanging from the ring
        dx, dy = cx + r * math.cos(0.35 * math.pi), cy + r * math.sin(0.35 * math.pi)
        ctx.move_to(dx, dy)
        ctx.line_to(dx, dy + 3)
        stroke(ctx, metal, 1.5)
        ellipse(ctx, dx, dy + 7, 3, 4)
        fill_stroke(ctx, colour, GOLD_DARK, 0.8)
    if kind in (3, 7):            # a chain up towards the hair
        ctx.move_to(cx + r * 0.7, cy - r * 0.7)
        ex, ey = P(553, 565)
        ctx.curve_to(cx + r * 2, cy - r * 2.5, ex - 30, ey + 20, ex, ey)
        ctx.set_dash([3, 2.5])
        stroke(ctx, metal, 2)
        ctx.set_dash([])


# ---------------------------------------------------------------- hair

def hair_shape(ctx, D, n, colour):
    """Hair round the head in design coordinates through D, with the face left clear (the caller
    draws into a group, as the cut-outs clear what is under them)."""
    fx, fy, rx, ry = FACE
    kind = (n - 1) % 10 if n else -1
    ctx.new_path()
    ellipse(ctx, *D(fx, fy + 60), rx + 40, ry + 48)
    fill(ctx, colour)

    def blob(x, y, r):
        circle(ctx, *D(x, y), r)
        fill(ctx, colour)

    def fall(width, bottom, wavy=False):
        """Hair falling down both sides to y = bottom."""
        for side in (-1, 1):
            x_in, x_out = fx + side * (rx - 25), fx + side * (rx + width)
            ctx.move_to(*D(x_in, fy + 60))
            ctx.line_to(*D(x_out, fy + 60))
            if wavy:
                steps = 5
                for s in range(1, steps + 1):
                    y = fy + 60 - (fy + 60 - bottom) * s / steps
                    ctx.line_to(*D(x_out + side * (12 if s % 2 else -4), y))
            else:
                ctx.line_to(*D(x_out + side * 10, bottom))
            ctx.line_to(*D(x_in + side * 5, bottom))
            ctx.close_path()
            fill(ctx, colour)

    if kind == -1:      # bare: plain hair to the jaw
        fall(30, 430)
    elif kind == 0:     # long and straight
        fall(45, 240)
    elif kind == 1:     # a bun on top
        blob(fx, fy + ry + 80, 72)
    elif kind == 2:     # curls all round
        for k in range(12):
            a = math.pi * (-0.12 + 0.113 * k)
            blob(fx + (rx + 40) * math.cos(a), fy + 30 + (ry + 40) * math.sin(a), 44)
    elif kind == 3:     # two bunches at the sides, with ribbons
        for side in (-1, 1):
            blob(fx + side * (rx + 60), fy + 40, 58)
            blob(fx + side * (rx + 78), fy - 20, 40)
    elif kind == 4:     # a ponytail on one side
        blob(fx + rx + 40, fy + 150, 45)
        for k in range(5):
            blob(fx + rx + 70 + k * 6, fy + 100 - k * 55, 40 - k * 4)
    elif kind == 5:     # a bob
        fall(38, 470)
        ctx.rectangle(*D(fx - rx - 48, 480), 2 * rx + 96, 20)
        fill(ctx, colour)
    elif kind == 6:     # long with a flower string
        fall(40, 280, wavy=True)
    elif kind == 7:     # a braid down one side
        for k in range(7):
            blob(fx - rx - 30 + (k % 2) * 14, fy + 40 - k * 48, 30 - k)
    elif kind == 8:     # two buns on top
        for side in (-1, 1):
            blob(fx + side * 120, fy + ry + 50, 58)
    else:               # long and wavy, with a band
        fall(50, 260, wavy=True)

    # The face stays clear, under a fringe line.
    ctx.save()
    ctx.set_operator(OPERATOR_CLEAR)
    ellipse(ctx, *D(fx, fy - 20), rx - 4, ry - 30)
    ctx.fill()
    ctx.rectangle(*D(fx - rx + 10, fy + 20), 2 * rx - 20, 330)
    ctx.fill()
    ctx.restore()

    # Ornaments, after the cut.
    if kind == 3:
        for side in (-1, 1):
            bx, by = D(fx + side * (rx + 40), fy + 95)
            poly(ctx, [(bx, by), (bx - 16, by - 12), (bx - 16, by + 12)])
            poly(ctx, [(bx, by), (bx + 16, by - 12), (bx + 16, by + 12)])
            fill(ctx, style_colour(n % 10 + 1))
    elif kind == 6:
        for k in range(9):
            a = math.pi * (0.55 + 0.05 * k)
            circle(ctx, *D(fx + (rx + 28) * math.cos(a) * 1.02, fy + 40 + (ry + 34) * math.sin(a)), 9)
            fill_stroke(ctx, WHITE, rgb255(240, 200, 80), 1.5)
    elif kind == 9:
        ctx.new_sub_path()
        ctx.save()
        x0, y0 = D(fx, fy + 40)
        ctx.translate(x0, y0)
        ctx.scale(rx + 20, ry + 30)
        ctx.arc(0, 0, 1, math.pi * 1.15, math.pi * 1.85)
        ctx.restore()
        stroke(ctx, style_colour(n % 10 + 1), 14)
    elif kind == 7:
        bx, by = D(fx - rx - 23, fy + 40 - 7 * 48 + 20)
        circle(ctx, bx, by, 10)
        fill(ctx, style_colour(n % 10 + 1))


def hair(ctx, w, h, n):
    colour = colour_of('hair', n) if n else HAIR
    ctx.save()
    ctx.scale(w / 768.0, h / 1024.0)
    ctx.push_group()
    hair_shape(ctx, lambda x, y: (x, 1024 - y), n, colour)
    ctx.pop_group_to_source()
    ctx.paint()
    ctx.restore()


# ---------------------------------------------------------------- the images on the face

def makeup_use(cv, row, m, man):
    what = CATEGORY_ITEMS[m.group(1)]
    n = int(m.group(2))
    ctx, w, h = cv.ctx, cv.w, cv.h
    P = Local(*PLACES[what], w, h)
    if what == 'eyeball':
        for (x, y) in EYES:
            iris(ctx, P, n, x, y)
        return 'notag'
    if what == 'lips':
        mouth(ctx, w, h, n)
        return 'notag'
    if what == 'hair':
        hair(ctx, w, h, n)
        return 'notag'
    if n == 0:
        return 'notag'   # bare face: nothing of this category
    if what == 'eyelash':
        for (x, y) in EYES:
            lashes(ctx, P, n, x, y)
    elif what == 'eyeshadow':
        for (x, y) in EYES:
            shadow(ctx, P, n, x, y)
    elif what == 'blush':
        for (x, y) in BLUSH_CHEEKS:
            blush(ctx, P, n, x, y)
    elif what == 'earring':
        for (x, y) in EARLOBES:
            earring(ctx, *P(x, y), n)
    elif what == 'necklace':
        necklace(ctx, w, h, n)
    elif what == 'tika':
        tika_shape(ctx, w / 2, h / 2, min(w / 0.9, h) * 0.9, n)
    elif what == 'nath':
        nose_ring(ctx, P, n)
    return 'notag'


# ---------------------------------------------------------------- thumbnails

def zoom(ctx, w, h, region, fill_part=0.78):
    """Scales the current space so that the design rectangle region (x0, y0, x1, y1) fills the
    thumbnail's middle; returns the design-to-space mapping to draw through."""
    x0, y0, x1, y1 = region
    s = min(w * fill_part / (x1 - x0), h * fill_part / (y1 - y0))
    ctx.translate(w / 2, h * 0.47)
    ctx.scale(s, s)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return lambda x, y: (x - cx, cy - y)


def item_icon(what, n, ctx, w, h):
    """What the thumbnail of style n shows: the same style as on the face, zoomed in."""
    ctx.save()
    right_eye = EYES[1]
    if what in ('eyeball', 'eyelash', 'eyeshadow'):
        x, y = right_eye
        P = zoom(ctx, w, h, (x - 62, y - 30, x + 62, y + (58 if what == 'eyeshadow' else 40)))
        eye_white(ctx, P, x, y)
        if what == 'eyeshadow':
            shadow(ctx, P, n, x, y)
        iris(ctx, P, n if what == 'eyeball' else 0, x, y)
        ellipse(ctx, *P(x, y), 50, 22)
        stroke(ctx, SKIN_LINE, 2)
        if what == 'eyelash':
            lashes(ctx, P, n, x, y)
    elif what == 'blush':
        x, y = BLUSH_CHEEKS[1]
        P = zoom(ctx, w, h, (x - 55, y - 45, x + 55, y + 45))
        circle(ctx, *P(x, y), 50)
        fill(ctx, SKIN)
        blush(ctx, P, n, x, y)
    elif what == 'lips':
        ctx.translate(w * 0.12, h * 0.22)
        mouth(ctx, w * 0.76, h * 0.5, n)
    elif what == 'earring':
        x, y = EARLOBES[1]
        P = zoom(ctx, w, h, (x - 34, y - 70, x + 34, y + 6))
        earring(ctx, *P(x, y), n)
    elif what == 'necklace':
        ctx.translate(w * 0.1, h * 0.08)
        ctx.scale(w * 0.8 / 320.0, h * 0.62 / 200.0)
        necklace(ctx, 320, 200, n)
    elif what == 'hair':
        fx, fy, rx, ry = FACE
        s = min(w * 0.8 / (2 * rx + 240), h * 0.8 / (2 * ry + 260))
        ctx.translate(w / 2, h * 0.45)
        ctx.scale(s, s)
        D = lambda x, y: (x - fx, (fy + 40) - y)
        ellipse(ctx, *D(fx, fy), rx, ry)
        fill(ctx, SKIN)
        ctx.push_group()
        hair_shape(ctx, D, n, colour_of('hair', n))
        ctx.pop_group_to_source()
        ctx.paint()
    elif what == 'tika':
        tika_shape(ctx, w / 2, h * 0.45, min(w, h) * 0.6, n)
    elif what == 'nath':
        P = zoom(ctx, w, h, (PIERCING[0] - 6, PIERCING[1] - 28, PIERCING[0] + 34, PIERCING[1] + 8))
        nose_ring(ctx, P, n)
    ctx.restore()


def makeup_thumb(cv, row, m, man):
    what = CATEGORY_ITEMS[m.group(1)]
    n = int(m.group(2))
    thumbnail(cv, row, hue=330, inner=lambda ctx, w, h: item_icon(what, n, ctx, w, h))
    fit_text(cv.ctx, str(n), cv.w * 0.84, cv.h * 0.16, cv.w * 0.22, cv.h * 0.15, rgb255(150, 30, 90))


RULES = [
    (r'^MV_charecter\.png$', mv_face),
    (r'^MV_(Eyeball|Eyelash|Eyeshadow|Blash|Lips|Earing|Neclash|Hair|Tika|Nuth)_Use_(\d+)\.png$', makeup_use),
    (r'^MV_(Eyeball|Eyelash|Blash|Lips|Earing|Neclash|Hair|Nuth)_Thumb_(\d+)\.png$', makeup_thumb),
    (r'^MV_(Eyeshadow)_thumb1_(\d+)\.png$', makeup_thumb),
    (r'^MV_Thumb_(Tika)_(\d+)\.png$', makeup_thumb),
]
