"""Spot the difference: fifteen pictures (one image serves both copies), the six difference objects
of each picture in an upper and a lower version that differ in colour and detail, and the panels."""
import math
import re

from . import util
from .art_common import lamp
from .canvas import (INK, WHITE, circle, ellipse, festive_background, fill, fill_stroke, fit_text, hsv, linear, poly,
                     rgb255, rrect, star, stroke, text)

KINDS = ['flower', 'lamp', 'star', 'balloon', 'gift', 'kite', 'bell', 'butterfly', 'candle', 'fish']


def thing(ctx, kind, cx, cy, s, colour, variant):
    """One small object; `variant` changes a detail (petal count, stripes, a dot)."""
    if kind == 'flower':
        petals = 5 + variant
        for k in range(petals):
            a = k * 2 * math.pi / petals
            circle(ctx, cx + s * 0.28 * math.cos(a), cy + s * 0.28 * math.sin(a), s * 0.18)
        fill_stroke(ctx, colour, INK, 1.2)
        circle(ctx, cx, cy, s * 0.14)
        fill(ctx, rgb255(250, 220, 50))
    elif kind == 'lamp':
        lamp(ctx, cx, cy + s * 0.1, s * 0.8, hue=colour_hue(colour))
        if variant:
            circle(ctx, cx, cy + s * 0.25, s * 0.08)
            fill(ctx, WHITE)
    elif kind == 'star':
        star(ctx, cx, cy, s * 0.45, n=5 + variant)
        fill_stroke(ctx, colour, INK, 1.2)
    elif kind == 'balloon':
        ellipse(ctx, cx, cy - s * 0.1, s * 0.3, s * 0.36)
        fill_stroke(ctx, colour, INK, 1.2)
        ctx.move_to(cx, cy + s * 0.26)
        ctx.line_to(cx + s * 0.05, cy + s * 0.48)
        stroke(ctx, INK, 1)
        if variant:
            ellipse(ctx, cx, cy - s * 0.1, s * 0.3, s * 0.08)
            fill(ctx, (1, 1, 1, 0.6))
    elif kind == 'gift':
        rrect(ctx, cx - s * 0.35, cy - s * 0.25, s * 0.7, s * 0.6, 3)
        fill_stroke(ctx, colour, INK, 1.2)
        ctx.rectangle(cx - s * 0.06, cy - s * 0.25, s * 0.12, s * 0.6)
        fill(ctx, WHITE if not variant else rgb255(250, 220, 50))
    elif kind == 'kite':
        poly(ctx, [(cx, cy - s * 0.45), (cx + s * 0.32, cy), (cx, cy + s * 0.45), (cx - s * 0.32, cy)])
        fill_stroke(ctx, colour, INK, 1.2)
        ctx.move_to(cx, cy - s * 0.45)
        ctx.line_to(cx, cy + s * 0.45)
        if variant:
            ctx.move_to(cx - s * 0.32, cy)
            ctx.line_to(cx + s * 0.32, cy)
        stroke(ctx, INK, 1)
    elif kind == 'bell':
        ctx.move_to(cx - s * 0.35, cy + s * 0.3)
        ctx.curve_to(cx - s * 0.3, cy - s * 0.5, cx + s * 0.3, cy - s * 0.5, cx + s * 0.35, cy + s * 0.3)
        ctx.close_path()
        fill_stroke(ctx, colour, INK, 1.2)
        circle(ctx, cx, cy + s * 0.36, s * 0.08 + variant * s * 0.04)
        fill(ctx, INK)
    elif kind == 'butterfly':
        for sgn in (-1, 1):
            ellipse(ctx, cx + sgn * s * 0.22, cy - s * 0.1, s * 0.2, s * 0.25)
            ellipse(ctx, cx + sgn * s * 0.18, cy + s * 0.2, s * 0.14 + variant * s * 0.04, s * 0.16)
        fill_stroke(ctx, colour, INK, 1.2)
        ellipse(ctx, cx, cy, s * 0.05, s * 0.3)
        fill(ctx, INK)
    elif kind == 'candle':
        ctx.rectangle(cx - s * 0.12, cy - s * 0.1, s * 0.24, s * 0.5)
        fill_stroke(ctx, colour, INK, 1.2)
        ellipse(ctx, cx, cy - s * 0.25, s * 0.08, s * 0.15 + variant * s * 0.05)
        fill(ctx, rgb255(255, 180, 30))
    else:
        ellipse(ctx, cx, cy, s * 0.32, s * 0.2)
        poly(ctx, [(cx + s * 0.28, cy), (cx + s * 0.48, cy - s * 0.18), (cx + s * 0.48, cy + s * 0.18)])
        fill_stroke(ctx, colour, INK, 1.2)
        circle(ctx, cx - s * 0.16, cy - s * 0.04, s * 0.04 + variant * s * 0.02)
        fill(ctx, INK)


def colour_hue(c):
    import colorsys
    return colorsys.rgb_to_hsv(c[0], c[1], c[2])[0] * 360


def difference(p, i, upper):
    r = util.rng('spot-%d-%d' % (p, i))
    kind = KINDS[(p * 3 + i * 7) % len(KINDS)]
    hue = r.random() * 360
    base = hsv(hue, 0.75, 0.95)
    if upper:
        return kind, hsv(hue + 150, 0.8, 0.9), 1
    return kind, base, 0


def spot_object(cv, row, m, man):
    which, p, i = m.group(1), int(m.group(2)), int(m.group(3))
    kind, colour, variant = difference(p, i, which == 'up')
    thing(cv.ctx, kind, cv.w / 2, cv.h / 2, min(cv.w, cv.h) * 0.95, colour, variant)
    return 'notag'


LOWER_TOP = 508     # design height of the lower copy's top edge (centred at 298, 420 tall)


def differences_in(p, man):
    """Where picture p's differences lie in its image (top-down pixels), from the manifest."""
    out = []
    for i in range(1, 7):
        r = man.get('spot_level_obj_down_%d_%d.png' % (p, i)) if man else None
        hit = re.search(r'lower copy at \((\d+), (\d+)\)', r.description) if r else None
        if hit:
            out.append((int(hit.group(1)), LOWER_TOP - int(hit.group(2))))
    return out


def name_place(p, man, w, h):
    """Where "Picture N" goes: along the bottom edge, at the first place no difference is near.
    Not along the top: the top bar covers the upper copy's top edge, and the panel's gear and its
    column of buttons come down the right of the upper copy (ending above its bottom edge)."""
    spots = [(62, h - 20), (w - 62, h - 20), (w / 2, h - 20), (230, h - 20), (w - 230, h - 20)]
    for x, y in spots:
        if all(abs(dx - x) > 45 + 28 or abs(dy - y) > 10 + 28 for dx, dy in differences_in(p, man)):
            return x, y
    return spots[0]


def spot_picture(cv, row, m, man):
    p = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    hue = (p * 53) % 360
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.35, 1)), (1, hsv(hue + 60, 0.55, 0.85))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    ctx.rectangle(0, h * 0.72, w, h * 0.28)
    fill(ctx, hsv(hue + 120, 0.45, 0.75))
    r = util.rng('spotpic-%d' % p)
    lx, ly = name_place(p, man, w, h)
    # decoys that look like the differences but are the same in both copies, none under the name
    for _ in range(22):
        kind = r.choice(KINDS)
        x, y, size, c = r.random() * w, 20 + r.random() * (h - 40), 30 + r.random() * 16, hsv(r.random() * 360, 0.5, 0.9)
        if abs(x - lx) < 45 + size / 2 and abs(y - ly) < 10 + size / 2:
            x = lx + 45 + size / 2 + 4 if x > lx else lx - 45 - size / 2 - 4
            if x < 0:
                x = lx + 45 + size / 2 + 4
        thing(ctx, kind, x, y, size, c, 0)
    rrect(ctx, 3, 3, w - 6, h - 6, 14)
    stroke(ctx, WHITE, 6)
    text(ctx, 'Picture %d' % p, lx, ly, 16, (1, 1, 1, 0.85), outline=INK, outline_width=2)
    return 'notag'


def panel(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 0, 0, w, h, 24)
    linear(ctx, 0, 0, 0, h, [(0, rgb255(120, 60, 30)), (1, rgb255(80, 40, 20))])
    ctx.fill_preserve()
    stroke(ctx, rgb255(250, 210, 120), 5)


def panel_back(cv, row, m, man):
    k = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    if k == 1:
        rrect(ctx, 3, 3, w - 6, h - 6, h / 2 - 3)
        fill_stroke(ctx, rgb255(250, 225, 170), rgb255(135, 43, 23), 4)
        circle(ctx, w * 0.28, h * 0.45, h * 0.22)
        fill_stroke(ctx, rgb255(255, 230, 60), INK, 1.5)
        ctx.rectangle(w * 0.25, h * 0.62, w * 0.06, h * 0.12)
        fill(ctx, INK)
        return 'notag'
    # The found counter. The game writes "found    6" centred 3 px left of this picture's centre;
    # the slash between the two numbers makes it read "found / 6". The panel's gear covers this
    # picture's right 30 px, so the plate stops short of it.
    right = w - 36
    rrect(ctx, 3, 3, right - 3, h - 6, h / 2 - 3)
    fill_stroke(ctx, rgb255(250, 225, 170), rgb255(135, 43, 23), 4)
    sx = w / 2 - 3
    ctx.move_to(sx + 9, 20)
    ctx.line_to(sx - 9, 62)
    stroke(ctx, rgb255(135, 43, 23), 6)
    return 'notag'


def bar(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 1, 1, w - 2, h - 2, h / 2 - 1)
    if 'back' in row.name:
        fill_stroke(ctx, (0.2, 0.1, 0.05, 0.85), rgb255(250, 210, 120), 3)
    else:
        linear(ctx, 0, 0, w, 0, [(0, rgb255(80, 220, 80)), (0.6, rgb255(250, 210, 40)), (1, rgb255(240, 60, 40))])
        ctx.fill()
    return 'notag'


def marker(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    circle(ctx, w / 2, h / 2, min(w, h) / 2 - 2)
    fill_stroke(ctx, WHITE, rgb255(135, 43, 23), 3)
    ctx.move_to(w / 2, h / 2)
    ctx.line_to(w / 2, h * 0.22)
    ctx.move_to(w / 2, h / 2)
    ctx.line_to(w * 0.72, h / 2)
    stroke(ctx, INK, 2)
    return 'notag'


def ring(cv, row, m, man):
    """Round a found difference: white outside, red, a dark edge inside, so it shows on any picture."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    r = min(w, h) / 2 - 7
    for colour, width in ((INK, 13), (WHITE, 10), (rgb255(235, 25, 60), 6)):
        circle(ctx, w / 2, h / 2, r)
        stroke(ctx, colour, width)
    return 'notag'


def wrong(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    for d in (1, -1):
        ctx.move_to(w * 0.2, h / 2 - d * h * 0.3)
        ctx.line_to(w * 0.8, h / 2 + d * h * 0.3)
    stroke(ctx, WHITE, min(w, h) * 0.2)
    for d in (1, -1):
        ctx.move_to(w * 0.2, h / 2 - d * h * 0.3)
        ctx.line_to(w * 0.8, h / 2 + d * h * 0.3)
    stroke(ctx, rgb255(230, 30, 30), min(w, h) * 0.13)
    return 'notag'


def area(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.rectangle(0, 0, w, h)
    fill(ctx, (0.5, 0.5, 1, 0.25))
    fit_text(ctx, 'tap area', w / 2, h / 2, w * 0.5, 40, (1, 1, 1, 0.6))


def spot_bg(cv, row, m, man):
    festive_background(cv, 48, row.name)


RULES = [
    (r'^spot_level_obj_(up|down)_(\d+)_(\d+)\.png$', spot_object),
    (r'^spot_use_bgUP_(\d+)\.png$', spot_picture),
    (r'^spot_bg_back\.png$', spot_bg),
    (r'^spot_upar_panal\.png$', panel),
    (r'^spot_panal_back_(\d+)\.png$', panel_back),
    (r'^spot_progress_(back|fill_img)\.png$', bar),
    (r'^spot_progress_img\.png$', marker),
    (r'^spot_ring\.png$', ring),
    (r'^Level_Wrong\.png$', wrong),
    (r'^dance_use_1_1\.png$', area),
]
