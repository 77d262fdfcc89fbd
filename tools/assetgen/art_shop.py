"""Supermarket: the aisles, shelf units with boards at the item rows, the girl with her basket, the
speech bubble and the 36 shelf items (sweets, fireworks, clothes)."""
import math

from .art_spa import HAIR, SKIN, SKIN_LINE
from .canvas import (INK, WHITE, Local, circle, ellipse, fill, fill_stroke, fit_text, hsv, linear, mix, poly, rgb255,
                     rrect, star, stroke, style_colour)

SHELF_BOARDS = (598, 447, 333, 236)     # design heights of the item rows on the left-hand units


def shop_bg(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    linear(ctx, 0, 0, 0, h, [(0, rgb255(235, 250, 235)), (1, rgb255(190, 230, 200))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    floor = h * 0.8
    for i in range(12):
        for j in range(4):
            ctx.rectangle(i * w / 12, floor + j * (h - floor) / 4, w / 12, (h - floor) / 4)
            fill(ctx, rgb255(220, 220, 210) if (i + j) % 2 else rgb255(190, 190, 180))
    rrect(ctx, w * 0.3, h * 0.04, w * 0.4, h * 0.07, 14)
    fill_stroke(ctx, rgb255(40, 150, 80), WHITE, 4)
    fit_text(ctx, 'SUPERMARKET', w / 2, h * 0.075, w * 0.36, h * 0.045, WHITE)


def cabinet(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 4, 4, w - 8, h - 8, 10)
    fill_stroke(ctx, rgb255(200, 170, 130), rgb255(120, 90, 60), 4)
    for k in range(1, 4):
        ctx.move_to(8, k * h / 4)
        ctx.line_to(w - 8, k * h / 4)
        stroke(ctx, rgb255(150, 120, 85), 5)
    return 'notag'


def shelf_unit(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    L = Local(90, 420, w, h)
    rrect(ctx, 2, 2, w - 4, h - 4, 8)
    fill_stroke(ctx, rgb255(245, 235, 215), rgb255(130, 100, 70), 4)
    for y in SHELF_BOARDS:
        _, iy = L(0, y)
        ctx.rectangle(2, iy, w - 4, 12)
        fill_stroke(ctx, rgb255(170, 130, 90), rgb255(110, 80, 50), 2)
    return 'notag'


def pillar(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.rectangle(2, 2, w - 4, h - 4)
    linear(ctx, 0, 0, w, 0, [(0, rgb255(120, 90, 60)), (0.5, rgb255(190, 150, 110)), (1, rgb255(120, 90, 60))])
    ctx.fill()
    return 'notag'


def girl_basket(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    cx = w / 2
    from .figure import girl
    # both hands on the basket's handle (the basket itself is a separate image in front)
    girl(ctx, w, h, dress_hue=140, hands=((cx - w * 0.22, h * 0.62), (cx + w * 0.22, h * 0.62)))
    ctx.new_sub_path()
    ctx.arc(cx, h * 0.78, w * 0.3, math.pi, 2 * math.pi)
    stroke(ctx, rgb255(150, 100, 50), 8)


def basket_front(overlay):
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        if overlay:
            rrect(ctx, 0, 0, w, h * 0.18, 8)
            fill_stroke(ctx, rgb255(190, 130, 70), rgb255(110, 70, 30), 3)
            return 'notag'
        poly(ctx, [(0, h * 0.1), (w, h * 0.1), (w * 0.88, h * 0.98), (w * 0.12, h * 0.98)])
        fill_stroke(ctx, rgb255(220, 170, 100), rgb255(120, 80, 40), 4)
        for k in range(1, 8):
            x = k * w / 8
            ctx.move_to(x, h * 0.12)
            ctx.line_to(x - (x - w / 2) * 0.2, h * 0.96)
            stroke(ctx, rgb255(160, 110, 60), 3)
        for k in range(1, 4):
            ctx.move_to(w * 0.05, h * (0.1 + 0.22 * k))
            ctx.line_to(w * 0.95, h * (0.1 + 0.22 * k))
            stroke(ctx, rgb255(160, 110, 60), 3)
    return draw


def bubble(cv, row, m, man):
    """Speech bubble; the game flips it, so its tail points at the girl."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 4, 4, w - 8, h * 0.82, 30)
    poly(ctx, [(w * 0.7, h * 0.8), (w * 0.9, h * 0.99), (w * 0.55, h * 0.8)])
    fill_stroke(ctx, WHITE, rgb255(60, 140, 80), 4)


def sweet(ctx, n, w, h):
    c = style_colour(n)
    kind = n % 4
    if kind == 0:   # a box of sweets
        rrect(ctx, w * 0.08, h * 0.3, w * 0.84, h * 0.66, 6)
        fill_stroke(ctx, c, INK, 2)
        ctx.rectangle(w * 0.45, h * 0.3, w * 0.1, h * 0.66)
        fill(ctx, rgb255(250, 210, 60))
    elif kind == 1:  # laddoo pyramid on a plate
        ellipse(ctx, w / 2, h * 0.92, w * 0.45, h * 0.07)
        fill_stroke(ctx, WHITE, INK, 1.5)
        for (x, y) in ((0.3, 0.75), (0.7, 0.75), (0.5, 0.5)):
            circle(ctx, w * x, h * y, w * 0.2)
            fill_stroke(ctx, mix(c, rgb255(250, 180, 30), 0.6), INK, 1.5)
    elif kind == 2:  # jar
        rrect(ctx, w * 0.15, h * 0.25, w * 0.7, h * 0.72, 10)
        fill_stroke(ctx, (0.85, 0.95, 1, 0.8), INK, 2)
        for k in range(5):
            circle(ctx, w * (0.3 + 0.1 * k), h * (0.6 + 0.05 * (k % 2)), w * 0.09)
            fill(ctx, c)
        ctx.rectangle(w * 0.12, h * 0.18, w * 0.76, h * 0.1)
        fill(ctx, INK)
    else:            # wrapped candy
        ellipse(ctx, w / 2, h * 0.65, w * 0.28, h * 0.2)
        fill_stroke(ctx, c, INK, 1.5)
        for sgn in (-1, 1):
            poly(ctx, [(w / 2 + sgn * w * 0.25, h * 0.65), (w / 2 + sgn * w * 0.48, h * 0.5), (w / 2 + sgn * w * 0.48, h * 0.8)])
            fill_stroke(ctx, c, INK, 1.5)


def firework(ctx, n, w, h):
    c = style_colour(n + 3)
    kind = n % 3
    if kind == 0:   # rocket
        rrect(ctx, w * 0.3, h * 0.2, w * 0.4, h * 0.5, 3)
        fill_stroke(ctx, c, INK, 1.5)
        poly(ctx, [(w * 0.28, h * 0.2), (w * 0.72, h * 0.2), (w / 2, h * 0.04)])
        fill_stroke(ctx, rgb255(250, 210, 60), INK, 1.5)
        ctx.move_to(w / 2, h * 0.7)
        ctx.line_to(w / 2, h * 0.98)
        stroke(ctx, rgb255(150, 110, 60), 3)
    elif kind == 1:  # box of sparklers
        rrect(ctx, w * 0.08, h * 0.35, w * 0.84, h * 0.62, 4)
        fill_stroke(ctx, c, INK, 1.5)
        for k in range(4):
            ctx.move_to(w * (0.2 + 0.2 * k), h * 0.35)
            ctx.line_to(w * (0.2 + 0.2 * k), h * 0.08)
            stroke(ctx, rgb255(120, 120, 130), 2)
        star(ctx, w * 0.5, h * 0.62, w * 0.22)
        fill(ctx, rgb255(250, 220, 60))
    else:            # cracker cone
        poly(ctx, [(w / 2, h * 0.15), (w * 0.9, h * 0.97), (w * 0.1, h * 0.97)])
        fill_stroke(ctx, c, INK, 1.5)
        ctx.rectangle(w * 0.25, h * 0.6, w * 0.5, h * 0.08)
        fill(ctx, rgb255(250, 220, 60))


def cloth(ctx, n, w, h):
    c = style_colour(n + 6)
    kind = n % 3
    if kind == 0:   # shirt
        poly(ctx, [(w * 0.3, h * 0.1), (w * 0.7, h * 0.1), (w * 0.97, h * 0.3), (w * 0.85, h * 0.45), (w * 0.78, h * 0.4),
                   (w * 0.78, h * 0.97), (w * 0.22, h * 0.97), (w * 0.22, h * 0.4), (w * 0.15, h * 0.45), (w * 0.03, h * 0.3)])
    elif kind == 1:  # dress
        poly(ctx, [(w * 0.35, h * 0.05), (w * 0.65, h * 0.05), (w * 0.68, h * 0.4), (w * 0.95, h * 0.97),
                   (w * 0.05, h * 0.97), (w * 0.32, h * 0.4)])
    else:            # folded stack
        for k in range(3):
            rrect(ctx, w * 0.06, h * (0.4 + 0.19 * k), w * 0.88, h * 0.17, 5)
            fill_stroke(ctx, mix(c, WHITE, 0.25 * k), INK, 1.5)
        return
    linear(ctx, 0, 0, 0, h, [(0, mix(c, WHITE, 0.3)), (1, c)])
    ctx.fill_preserve()
    stroke(ctx, INK, 1.5)


def shelf_item(cv, row, m, man):
    kind, n = m.group(1), int(m.group(2))
    ctx, w, h = cv.ctx, cv.w, cv.h
    {'sweet': sweet, 'fire': firework, 'cloth': cloth}[kind](ctx, n, w, h)
    fit_text(ctx, str(n), w * 0.5, h * 0.93 if kind != 'fire' else h * 0.55, w * 0.4, min(12, h * 0.15), WHITE, outline=INK)
    return 'notag'


RULES = [
    (r'^SuperMarket_bg\.png$', shop_bg),
    (r'^SuperMarket_cupboard_1\.png$', cabinet),
    (r'^SuperMarket_mainCupboard_back\.png$', shelf_unit),
    (r'^SuperMarket_mainCupboard_Front\.png$', pillar),
    (r'^SM_girl_basket\.png$', girl_basket),
    (r'^SuperMarket_basket_front\.png$', basket_front(False)),
    (r'^SuperMarket_basket_front_1\.png$', basket_front(True)),
    (r'^SM_popup\.png$', bubble),
    (r'^SM_Obj_(sweet|fire|cloth)_(\d+)\.png$', shelf_item),
]
