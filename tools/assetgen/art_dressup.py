"""Dress-up: the full-figure girl, her made-up face parts, the outfit pieces and their thumbnails."""
import math

from .art_common import lamp, thumbnail
from .art_spa import HAIR, SKIN, SKIN_LINE, lips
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


def dress(ctx, w, h, colour, n, thumb=False):
    poly(ctx, [(w * 0.32, h * 0.02), (w * 0.68, h * 0.02), (w * 0.72, h * 0.35), (w * 0.98, h * 0.98),
               (w * 0.02, h * 0.98), (w * 0.28, h * 0.35)])
    linear(ctx, 0, 0, 0, h, [(0, mix(colour, WHITE, 0.25)), (1, colour)])
    ctx.fill_preserve()
    stroke(ctx, mix(colour, INK, 0.5), max(2, w * 0.01))
    # border and a pattern that differs per dress
    ctx.rectangle(w * 0.03, h * 0.9, w * 0.94, h * 0.06)
    fill(ctx, rgb255(250, 210, 80))
    for k in range(6 if not thumb else 3):
        y = h * (0.45 + 0.08 * k)
        for j in range(8 if not thumb else 4):
            x = w * (0.15 + (0.7 / (7 if not thumb else 3)) * j)
            if n % 2:
                star(ctx, x, y, max(2, w * 0.02))
            else:
                circle(ctx, x, y, max(1.5, w * 0.012))
            fill(ctx, (1, 1, 1, 0.6))


def worn(what):
    def draw(cv, row, m, man):
        n = int(m.group(1)) if m and m.lastindex else 0
        ctx, w, h = cv.ctx, cv.w, cv.h
        colour = style_colour(n) if n else HAIR
        if what == 'dress':
            dress(ctx, w, h, colour, n)
            return None
        if what == 'bangles':
            for k in range(4):
                ellipse(ctx, w * (0.3 + 0.13 * k), h / 2, w * 0.07, h * 0.42)
                stroke(ctx, colour if k % 2 == 0 else rgb255(230, 190, 60), max(3, w * 0.04))
        elif what == 'earring':
            for cx in (w * 0.1, w * 0.9):
                circle(ctx, cx, h * 0.55, min(w, h) * 0.3)
                stroke(ctx, colour, 3)
        elif what == 'necklash':
            ctx.new_sub_path()
            ctx.arc(w / 2, 0, w * 0.4, 0.25, math.pi - 0.25)
            stroke(ctx, rgb255(230, 190, 60), 3)
            circle(ctx, w / 2, w * 0.4, min(w, h) * 0.1)
            fill_stroke(ctx, colour, INK, 1.5)
        elif what == 'shoes':
            for cx in (w * 0.28, w * 0.72):
                ellipse(ctx, cx, h * 0.6, w * 0.2, h * 0.3)
                fill_stroke(ctx, colour, INK, 2)
        elif what == 'hair':
            L = Local(408, 861, w, h)
            ellipse(ctx, *L(HEAD[0], HEAD[1] + 15), HEAD[2] + 22, HEAD[3] + 20)
            if n % 2 == 1 or n == 0:
                ctx.rectangle(*L(HEAD[0] - HEAD[2] - 22, HEAD[1] + 10), 2 * HEAD[2] + 44, h)
            else:
                circle(ctx, *L(HEAD[0], HEAD[1] + HEAD[3] + 22), 35)
            fill(ctx, mix(colour, HAIR, 0.6) if n else HAIR)
            from cairo import OPERATOR_CLEAR
            ctx.save()
            ctx.set_operator(OPERATOR_CLEAR)
            ellipse(ctx, *L(HEAD[0], HEAD[1] - 8), HEAD[2] - 2, HEAD[3] - 10)
            ctx.fill()
            ctx.restore()
            return None
        elif what == 'diva':
            lamp(ctx, w / 2, h * 0.7, min(w, h) * 0.8, hue=(n * 40) % 360)
        elif what == 'bindi':
            circle(ctx, w / 2, h / 2, min(w, h) * 0.4)
            fill(ctx, colour)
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
        for k in range(3):
            ellipse(ctx, w / 2, h * (0.35 + 0.15 * k), s * 0.3, s * 0.1)
            stroke(ctx, colour if k != 1 else rgb255(230, 190, 60), 5)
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
        ellipse(ctx, w / 2, h * 0.55, s * 0.35, s * 0.15)
        fill_stroke(ctx, colour, INK, 2)
        rrect(ctx, w / 2 + s * 0.15, h * 0.55, s * 0.08, s * 0.2, 2)
        fill(ctx, INK)
    elif what == 'hair':
        ellipse(ctx, w / 2, h * 0.45, s * 0.32, s * 0.35)
        fill(ctx, HAIR)
        ellipse(ctx, w / 2, h * 0.55, s * 0.2, s * 0.24)
        fill(ctx, SKIN)
    elif what == 'lamp':
        lamp(ctx, w / 2, h * 0.62, s * 0.55, hue=(n * 40) % 360)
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
