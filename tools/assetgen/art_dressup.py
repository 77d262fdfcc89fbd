"""Dress-up: the full-figure girl, her made-up face parts, the outfit pieces and their thumbnails."""
import math

from .art_common import lamp, thumbnail
from .art_spa import HAIR, SKIN, SKIN_LINE, lips, tika
from .art_spa import necklace as spa_necklace
from .canvas import (INK, WHITE, Local, circle, ellipse, festive_background, fill, fill_stroke, fit_text, hsv, linear,
                     mix, poly, radial, rgb255, rrect, star, stroke, style_colour, with_alpha)

FIG = (410, 550)          # centre of the figure images in the character layer
HEAD = (410, 878, 50, 60)  # head centre and radii


def figure(cv, row, m, man, hands_only=False):
    ctx, w, h = cv.ctx, cv.w, cv.h
    L = Local(FIG[0], FIG[1], 360, 900)
    ctx.scale(w / 360.0, h / 900.0)
    if not hands_only:
        ctx.rectangle(*L(395, 830), 30, 30)
        fill(ctx, SKIN)
        ellipse(ctx, *L(HEAD[0], HEAD[1]), HEAD[2], HEAD[3])
        fill_stroke(ctx, SKIN, SKIN_LINE, 3)
        ctx.move_to(*L(410, 870))
        ctx.line_to(*L(405, 855))
        stroke(ctx, SKIN_LINE, 2)
        # body in a plain slip, legs and feet
        poly(ctx, [L(350, 820), L(470, 820), L(480, 560), L(520, 300), L(300, 300), L(340, 560)])
        fill_stroke(ctx, rgb255(235, 235, 240), SKIN_LINE, 3)
        for x in (375, 445):
            ctx.rectangle(*L(x - 14, 300), 28, 100)
            fill(ctx, SKIN)
    # arms: the left hand raised to hold a lamp near (350, 680), the right hand at the side
    ctx.move_to(*L(350, 800))
    ctx.curve_to(*L(300, 740), *L(320, 690), *L(370, 690))
    stroke(ctx, SKIN_LINE, 24)
    ctx.move_to(*L(350, 800))
    ctx.curve_to(*L(300, 740), *L(320, 690), *L(370, 690))
    stroke(ctx, SKIN, 19)
    circle(ctx, *L(378, 690), 13)
    fill_stroke(ctx, SKIN, SKIN_LINE, 2)
    ctx.move_to(*L(470, 800))
    ctx.curve_to(*L(510, 700), *L(515, 600), *L(505, 520))
    stroke(ctx, SKIN_LINE, 24)
    ctx.move_to(*L(470, 800))
    ctx.curve_to(*L(510, 700), *L(515, 600), *L(505, 520))
    stroke(ctx, SKIN, 19)
    circle(ctx, *L(505, 512), 13)
    fill_stroke(ctx, SKIN, SKIN_LINE, 2)
    return 'notag'


def hands(cv, row, m, man):
    return figure(cv, row, m, man, hands_only=True)


def face_part(what):
    def draw(cv, row, m, man):
        n = int(m.group(1))
        ctx, w, h = cv.ctx, cv.w, cv.h
        colour = style_colour(n)
        for cx in (w * 0.28, w * 0.72):
            if what == 'eyeball':
                ellipse(ctx, cx, h / 2, w * 0.14, h * 0.36)
                fill(ctx, WHITE)
                circle(ctx, cx, h / 2, h * 0.3)
                fill(ctx, colour)
                circle(ctx, cx, h / 2, h * 0.13)
                fill(ctx, INK)
            elif what == 'eyelash':
                ctx.new_sub_path()
                ctx.arc(cx, h * 0.95, w * 0.16, math.pi * 1.15, math.pi * 1.85)
                stroke(ctx, mix(colour, INK, 0.6), 2.5)
            elif what == 'eyeshadow':
                ellipse(ctx, cx, h * 0.5, w * 0.17, h * 0.4)
                radial(ctx, cx, h * 0.5, w * 0.17, with_alpha(colour, 0.7), with_alpha(colour, 0))
                ctx.fill()
            elif what == 'blush':
                cx2 = w * (0.15 if cx < w / 2 else 0.85)
                circle(ctx, cx2, h / 2, h * 0.45)
                radial(ctx, cx2, h / 2, h * 0.45, with_alpha(mix(colour, rgb255(255, 120, 150), 0.5), 0.6), (1, 0.5, 0.6, 0))
                ctx.fill()
        if what == 'lips':
            lips(ctx, w, h, colour)
        return 'notag'
    return draw


# Eight dresses a child tells apart by their cut and pattern as well as their colour.
DRESS_CUTS = {
    1: [(0.32, 0.02), (0.68, 0.02), (0.72, 0.35), (0.98, 0.98), (0.02, 0.98), (0.28, 0.35)],    # A-line
    2: [(0.33, 0.02), (0.67, 0.02), (0.70, 0.40), (0.66, 0.72), (0.92, 0.98), (0.08, 0.98), (0.34, 0.72),
        (0.30, 0.40)],                                                                          # gown
    3: [(0.34, 0.02), (0.66, 0.02), (0.68, 0.30), (1.00, 0.98), (0.00, 0.98), (0.32, 0.30)],    # lehenga
    4: [(0.32, 0.02), (0.68, 0.02), (0.70, 0.35), (0.90, 0.98), (0.10, 0.98), (0.30, 0.35)],    # with sleeves
    5: [(0.33, 0.02), (0.67, 0.02), (0.70, 0.33), (0.96, 0.98), (0.04, 0.98), (0.30, 0.33)],    # tiers
    6: [(0.32, 0.02), (0.68, 0.02), (0.72, 0.32), (0.92, 0.70), (0.08, 0.70), (0.28, 0.32)],    # short frock
    7: [(0.34, 0.02), (0.66, 0.02), (0.67, 0.25), (0.99, 0.98), (0.01, 0.98), (0.33, 0.25)],    # anarkali
    8: [(0.32, 0.02), (0.68, 0.02), (0.70, 0.38), (0.80, 0.98), (0.20, 0.98), (0.30, 0.38)],    # saree
}


def dress(ctx, w, h, colour, n, thumb=False):
    cut = DRESS_CUTS[(n - 1) % 8 + 1]
    style = (n - 1) % 8 + 1
    line = mix(colour, INK, 0.5)
    lw = max(2, w * 0.01)
    hem = max(y for _, y in cut)
    if style == 4:  # puff sleeves
        for sx in (0.22, 0.78):
            ellipse(ctx, w * sx, h * 0.07, w * 0.1, h * 0.06)
            fill_stroke(ctx, mix(colour, WHITE, 0.2), line, lw)
    poly(ctx, [(w * x, h * y) for x, y in cut])
    linear(ctx, 0, 0, 0, h, [(0, mix(colour, WHITE, 0.25)), (1, colour)])
    ctx.fill_preserve()
    ctx.save()
    ctx.clip_preserve()
    stroke(ctx, line, lw)
    light = (1, 1, 1, 0.65)
    gold = rgb255(250, 210, 80)
    rows, cols = (6, 8) if not thumb else (3, 4)
    dot = max(1.5, w * 0.014)

    def grid(mark):
        for k in range(rows):
            y = h * (0.42 + (hem - 0.47) * k / max(1, rows - 1))
            for j in range(cols):
                x = w * (0.12 + 0.76 * (j + 0.5 * (k % 2)) / cols)
                mark(x, y)
    if style == 1:
        grid(lambda x, y: (star(ctx, x, y, max(2, w * 0.022)), fill(ctx, light)))
    elif style == 2:
        grid(lambda x, y: (circle(ctx, x, y, dot * 1.6), fill(ctx, light)))
    elif style == 3:
        for k in range(4 if thumb else 7):
            ctx.rectangle(0, h * (0.40 + 0.08 * k), w, h * 0.03)
            fill(ctx, gold if k % 2 else light)
    elif style == 4:
        def flower(x, y):
            for a in range(5):
                circle(ctx, x + dot * 1.6 * math.cos(a * 1.2566), y + dot * 1.6 * math.sin(a * 1.2566), dot * 1.2)
                fill(ctx, light)
            circle(ctx, x, y, dot)
            fill(ctx, gold)
        grid(flower)
    elif style == 5:
        for k in range(3):
            y = h * (0.50 + 0.16 * k)
            ctx.move_to(0, y)
            for j in range(13):
                ctx.line_to(w * (j + 0.5) / 12, y + h * 0.03 * (1 if j % 2 == 0 else -1))
            stroke(ctx, gold, max(2, w * 0.015))
    elif style == 6:
        grid(lambda x, y: (poly(ctx, [(x, y - dot * 2.5), (x + dot * 1.8, y), (x, y + dot * 2.5), (x - dot * 1.8, y)]),
                           fill(ctx, light)))
    elif style == 7:
        for j in range(9 if thumb else 15):
            x = w * (0.05 + 0.9 * j / (8 if thumb else 14))
            ctx.move_to(w * 0.5, h * 0.25)
            ctx.line_to(x, h * hem)
            stroke(ctx, light, max(1, w * 0.006))
    else:  # the saree's pallu across the body, with a dotted edge
        poly(ctx, [(w * 0.30, h * 0.02), (w * 0.52, h * 0.02), (w * 0.85, h * 0.98), (w * 0.55, h * 0.98)])
        fill(ctx, mix(colour, gold, 0.55))
        for k in range(rows * 2):
            t = k / (rows * 2 - 1)
            circle(ctx, w * (0.52 + 0.33 * t), h * (0.02 + 0.96 * t), dot)
            fill(ctx, light)
    ctx.restore()
    # the border along the hem; a belt at the waist for the cuts that have one
    ctx.rectangle(w * 0.0, h * (hem - 0.06), w, h * 0.05)
    ctx.save()
    poly(ctx, [(w * x, h * y) for x, y in cut])
    ctx.clip()
    ctx.rectangle(0, h * (hem - 0.07), w, h * 0.05)
    fill(ctx, gold)
    if style in (2, 5, 6):
        ctx.rectangle(0, h * 0.30, w, h * 0.035)
        fill(ctx, gold)
    ctx.restore()
    ctx.new_path()


def bangle_look(n):
    """How many rings, how thick, and whether they are dotted or two-tone: differs per item."""
    n = (n - 1) % 8 + 1
    return {'rings': 2 + n % 4, 'width': 3 + (n % 3) * 2.5, 'dotted': n in (2, 5, 8), 'two_tone': n % 2 == 1}


def bangle_ring(ctx, cx, cy, rx, ry, colour, k, look):
    ring = colour if not look['two_tone'] or k % 2 == 0 else rgb255(230, 190, 60)
    ellipse(ctx, cx, cy, rx, ry)
    stroke(ctx, ring, look['width'])
    if look['dotted']:
        for a in range(10):
            t = a * math.pi / 5
            circle(ctx, cx + rx * math.cos(t), cy + ry * math.sin(t), look['width'] * 0.3)
            fill(ctx, WHITE)


SHOE_STYLES = ['ballerina', 'heel', 'sandal', 'boot', 'jutti', 'strap', 'platform', 'sneaker']


def shoe(ctx, x, y, s, colour, n, facing=1):
    """One shoe seen from the side, toe towards `facing`, sole resting on y, about 2s long and s high."""
    style = SHOE_STYLES[(n - 1) % 8]
    line = INK
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(facing * s, s * 1.6)
    lw = 1.5 / s
    heel = {'heel': 0.55, 'strap': 0.3, 'platform': 0.25}.get(style, 0.0)
    sole = 0.25 if style == 'platform' else 0.12 if style == 'sneaker' else 0.07
    # sole, from heel (x -1) to toe (x 1)
    poly(ctx, [(-1, -heel), (1, 0), (1, -sole), (-1, -heel - sole)])
    fill_stroke(ctx, WHITE if style == 'sneaker' else mix(colour, INK, 0.5), line, lw)
    if heel:
        poly(ctx, [(-1, 0), (-0.8, 0), (-0.85, -heel), (-1, -heel)])
        fill_stroke(ctx, mix(colour, INK, 0.4), line, lw)
    top = {'boot': -1.1, 'sneaker': -0.55, 'ballerina': -0.35, 'jutti': -0.4}.get(style, -0.45)
    if style == 'sandal':
        # straps over the foot and round the ankle
        for k in range(3):
            xs = -0.55 + 0.55 * k
            ctx.new_sub_path()
            ctx.arc(xs, -sole, 0.28, math.pi, 2 * math.pi)
            stroke(ctx, colour, 0.13)
        ctx.new_sub_path()
        ctx.arc(-0.8, -0.55, 0.2, 0, 2 * math.pi)
        stroke(ctx, colour, 0.1)
    else:
        ctx.move_to(-1, -heel - sole)
        ctx.line_to(-1, top - heel)
        ctx.curve_to(-0.4, top - heel * 0.6, 0.3, top * 0.6 - heel * 0.2, 0.95, -sole - 0.02)
        if style == 'jutti':  # the curled toe
            ctx.curve_to(1.2, -0.3, 1.35, -0.5, 1.15, -0.55)
        ctx.line_to(1, -sole)
        ctx.close_path()
        fill_stroke(ctx, colour, line, lw)
    if style == 'ballerina':
        circle(ctx, 0.3, -0.33, 0.12)
        fill(ctx, WHITE)
    elif style == 'strap':
        ctx.move_to(-0.85, -0.75 - heel * 0.6)
        ctx.line_to(-0.2, -0.62 - heel * 0.4)
        stroke(ctx, mix(colour, INK, 0.4), 0.1)
    elif style == 'sneaker':
        for k in range(3):
            ctx.move_to(-0.2 + 0.2 * k, -0.5 + 0.08 * k)
            ctx.line_to(0.0 + 0.2 * k, -0.4 + 0.08 * k)
            stroke(ctx, WHITE, 0.07)
    elif style == 'boot':
        ctx.rectangle(-1, -1.05, 0.9, 0.12)
        fill(ctx, rgb255(230, 190, 60))
    elif style == 'jutti':
        for k in range(4):
            circle(ctx, -0.5 + 0.35 * k, -0.22, 0.06)
            fill(ctx, rgb255(250, 210, 80))
    ctx.restore()


def lamp_icon(ctx, w, h, n):
    """The lamp of skeleton n, from the same drawings, so the thumbnail shows the lamp that lights."""
    from .skeletons import lamp_spec
    plan = lamp_spec('lamp', n)
    bw, bh, bowl = plan.regions['bowl']
    fw, fh, flame = plan.regions['flame']
    k = min(w * 0.7 / bw, h * 0.75 / (bh + fh))
    ctx.save()
    ctx.translate(w / 2 - bw * k / 2, h * 0.52 + (fh * k) * 0.45)
    ctx.scale(k, k)
    bowl(ctx, bw, bh)
    ctx.restore()
    ctx.save()
    ctx.translate(w / 2 + 10 * k - fw * k / 2, h * 0.52 + (fh * k) * 0.45 - fh * k * 0.95)
    ctx.scale(k, k)
    flame(ctx, fw, fh)
    ctx.restore()


def worn(what):
    def draw(cv, row, m, man):
        n = int(m.group(1)) if m and m.lastindex else 0
        ctx, w, h = cv.ctx, cv.w, cv.h
        colour = style_colour(n) if n else HAIR
        if what == 'dress':
            dress(ctx, w, h, colour, n)
            return None
        if what == 'bangles':
            look = bangle_look(n or 1)
            for k in range(look['rings']):
                bangle_ring(ctx, w * (0.5 + 0.12 * (k - (look['rings'] - 1) / 2)), h / 2, w * 0.06, h * 0.4, colour, k, look)
        elif what == 'earring':
            for cx in (w * 0.1, w * 0.9):
                circle(ctx, cx, h * 0.55, min(w, h) * 0.3)
                stroke(ctx, colour, 3)
        elif what == 'necklash':
            # the beads of the makeup level's thumbnails, so the one chosen is the one worn
            spa_necklace(ctx, w, h * 0.9, colour, n)
        elif what == 'shoes':
            shoe(ctx, w * 0.26, h * 0.94, h * 0.5, colour, n or 1, facing=-1)
            shoe(ctx, w * 0.74, h * 0.94, h * 0.5, colour, n or 1, facing=1)
        elif what == 'hair':
            L = Local(408, 861, w, h)
            hx, hy, rx, ry = HEAD
            # four styles by item number (the default is the long one): long, bun, braids, bob
            style = 'long' if n == 0 else ['bob', 'long', 'bun', 'braids'][n % 4]
            ellipse(ctx, *L(hx, hy + 15), rx + 22, ry + 20)
            if style == 'long':
                ctx.rectangle(*L(hx - rx - 22, hy + 10), 2 * rx + 44, h)
            elif style == 'bun':
                circle(ctx, *L(hx, hy + ry + 22), 35)
            elif style == 'bob':
                ctx.rectangle(*L(hx - rx - 22, hy + 10), 2 * rx + 44, ry + 10)
            fill(ctx, mix(colour, HAIR, 0.6) if n else HAIR)
            if style == 'braids':
                for side in (-1, 1):
                    for k in range(5):
                        ellipse(ctx, *L(hx + side * (rx + 6), hy - 10 - k * 22), 12, 14)
                        fill_stroke(ctx, mix(colour, HAIR, 0.6), mix(colour, INK, 0.7), 1.5)
            from cairo import OPERATOR_CLEAR
            ctx.save()
            ctx.set_operator(OPERATOR_CLEAR)
            ellipse(ctx, *L(hx, hy - 8), rx - 2, ry - 10)
            ctx.fill()
            # the neck and the necklace stay in sight: long hair falls behind the shoulders
            ctx.rectangle(*L(hx - rx + 6, hy - ry + 20), 2 * rx - 12, h)
            ctx.fill()
            ctx.restore()
            return None
        elif what == 'diva':
            lamp_icon(ctx, w, h, n or 1)
        elif what == 'bindi':
            # dot or drop, as on the makeup level's thumbnails
            tika(ctx, w, h, colour, n or 1)
        return 'notag'
    return draw


CATEGORY_ICONS = {1: 'dress', 2: 'bangles', 3: 'earring', 4: 'necklace', 5: 'shoes', 6: 'hair', 7: 'lamp', 8: 'bindi'}


def category_button(cv, row, m, man):
    c = int(m.group(1))
    what = CATEGORY_ICONS.get(c, '')
    ctx, w, h = cv.ctx, cv.w, cv.h

    def inner(ctx, w, h):
        icon(what, c, ctx, w, h * 0.8)
        fit_text(ctx, what.upper(), w / 2, h * 0.86, w * 0.85, h * 0.13, hsv(300, 0.8, 0.45))
    thumbnail(cv, row, hue=300, inner=inner)
    return 'notag'


def icon(what, n, ctx, w, h):
    colour = style_colour(n)
    s = min(w, h)
    if what == 'dress':
        ctx.save()
        ctx.translate(w * 0.25, h * 0.12)
        dress(ctx, w * 0.5, h * 0.75, colour, n, thumb=True)
        ctx.restore()
    elif what == 'bangles':
        look = bangle_look(n)
        for k in range(look['rings']):
            bangle_ring(ctx, w / 2, h * (0.5 + 0.11 * (k - (look['rings'] - 1) / 2)), s * 0.3, s * 0.1, colour, k, look)
    elif what in ('earring',):
        circle(ctx, w / 2, h * 0.55, s * 0.2)
        stroke(ctx, colour, 5)
    elif what == 'necklace':
        ctx.new_sub_path()
        ctx.arc(w / 2, h * 0.25, s * 0.3, 0.2, math.pi - 0.2)
        stroke(ctx, rgb255(230, 190, 60), 4)
        circle(ctx, w / 2, h * 0.25 + s * 0.3, s * 0.08)
        fill(ctx, colour)
    elif what == 'shoes':
        shoe(ctx, w / 2, h * 0.78, s * 0.4, colour, n)
    elif what == 'hair':
        ellipse(ctx, w / 2, h * 0.45, s * 0.32, s * 0.35)
        fill(ctx, HAIR)
        ellipse(ctx, w / 2, h * 0.55, s * 0.2, s * 0.24)
        fill(ctx, SKIN)
    elif what == 'lamp':
        lamp_icon(ctx, w, h, n)
    elif what == 'bindi':
        circle(ctx, w / 2, h * 0.5, s * 0.12)
        fill(ctx, rgb255(200, 20, 40))


def item_thumb(what):
    def draw(cv, row, m, man):
        n = int(m.group(1))
        thumbnail(cv, row, hue=300, inner=lambda ctx, w, h: icon(what, n, ctx, w, h))
        fit_text(cv.ctx, str(n), cv.w * 0.85, cv.h * 0.15, cv.w * 0.2, cv.h * 0.14, hsv(300, 0.8, 0.4))
    return draw


def dress_bg(cv, row, m, man):
    festive_background(cv, 300, row.name)
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.rectangle(0, h * 0.82, w, h * 0.18)
    fill(ctx, (0.45, 0.25, 0.35, 0.6))
    for k in range(7):
        x = w * (0.1 + 0.13 * k)
        lamp(ctx, x, h * 0.93, 30, hue=40 * k)


def panel(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 3, 3, w - 6, h - 6, 30)
    linear(ctx, 0, 0, w, 0, [(0, hsv(300, 0.25, 1, 0.9)), (1, hsv(300, 0.5, 0.85, 0.9))])
    ctx.fill_preserve()
    stroke(ctx, hsv(300, 0.8, 0.5), 5)


RULES = [
    (r'^dressup_character\.png$', figure),
    (r'^dressup_char_hand\.png$', hands),
    (r'^dressup_bg\.png$', dress_bg),
    (r'^dressup_panel\.png$', panel),
    (r'^dressup_eyeball_(\d+)\.png$', face_part('eyeball')),
    (r'^dressup_eyelash_(\d+)\.png$', face_part('eyelash')),
    (r'^dressup_eyeshadow_(\d+)\.png$', face_part('eyeshadow')),
    (r'^dressup_blush_(\d+)\.png$', face_part('blush')),
    (r'^dresup_lips_(\d+)\.png$', face_part('lips')),
    (r'^dressup_use_dress_(\d+)\.png$', worn('dress')),
    (r'^dressup_use_bangles_(\d+)\.png$', worn('bangles')),
    (r'^dressup_use_earring_(\d+)\.png$', worn('earring')),
    (r'^dressup_use_necklash_(\d+)\.png$', worn('necklash')),
    (r'^dressup_use_shoes_(\d+)\.png$', worn('shoes')),
    (r'^dressup_use_hair_(\d+)\.png$', worn('hair')),
    (r'^dressup_hair_default\.png$', worn('hair')),
    (r'^dressup_use_diva_(\d+)\.png$', worn('diva')),
    (r'^dressup_use_bindi_(\d+)\.png$', worn('bindi')),
    (r'^panelimage_(\d+)\.png$', category_button),
    (r'^dressup_panel_dress_(\d+)\.png$', item_thumb('dress')),
    (r'^dressup_panel_bangles_(\d+)\.png$', item_thumb('bangles')),
    (r'^dressup_panel_shoes_(\d+)\.png$', item_thumb('shoes')),
    (r'^dressup_panel_diva_(\d+)\.png$', item_thumb('lamp')),
]
