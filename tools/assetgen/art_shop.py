"""Supermarket: the aisles, shelf units with boards at the item rows, the girl with her basket, the
speech bubble and the 36 shelf items (sweets, fireworks, clothes)."""
import math

from .art_spa import HAIR, SKIN, SKIN_LINE
from .canvas import (INK, WHITE, Local, circle, ellipse, fill, fill_stroke, fit_text, hsv, linear, mix, poly, rgb255,
                     rrect, star, stroke, style_colour)

SHELF_BOARDS = (598, 447, 333, 236)     # design heights of the item rows on the left-hand units
SIGN_TOP = 122                          # pixels from the top of the wall picture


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
    # The sign hangs below the panel's row of buttons (their lower edge is 100 px from the top once
    # unfolded) and between its columns (111 px in from either side).
    rrect(ctx, w / 2 - 170, SIGN_TOP, 340, 62, 14)
    fill_stroke(ctx, rgb255(40, 150, 80), WHITE, 4)
    fit_text(ctx, 'SUPERMARKET', w / 2, SIGN_TOP + 31, 300, 40, WHITE)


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


def _outline(ctx, c, width=1.5):
    fill_stroke(ctx, c, INK, width)


def sweet(ctx, n, w, h):
    """Twelve different sweets, each standing on the bottom edge (the shelf)."""
    c = style_colour(n)
    gold = rgb255(250, 200, 50)
    if n == 1:      # a box of laddoos, lid off
        rrect(ctx, w * 0.06, h * 0.52, w * 0.88, h * 0.46, 4)
        _outline(ctx, c)
        for x in (0.25, 0.5, 0.75):
            circle(ctx, w * x, h * 0.5, w * 0.13)
            _outline(ctx, rgb255(250, 170, 30), 1.2)
    elif n == 2:    # a jar of round sweets
        rrect(ctx, w * 0.14, h * 0.28, w * 0.72, h * 0.7, 9)
        _outline(ctx, (0.85, 0.95, 1, 0.85), 2)
        for k in range(7):
            circle(ctx, w * (0.3 + 0.13 * (k % 4)), h * (0.82 - 0.16 * (k // 4)), w * 0.09)
            fill(ctx, style_colour(k + 1))
        rrect(ctx, w * 0.1, h * 0.18, w * 0.8, h * 0.12, 3)
        _outline(ctx, c)
    elif n == 3:    # a wrapped sweet
        ellipse(ctx, w / 2, h * 0.72, w * 0.26, h * 0.2)
        _outline(ctx, c)
        for sgn in (-1, 1):
            poly(ctx, [(w / 2 + sgn * w * 0.22, h * 0.72), (w / 2 + sgn * w * 0.48, h * 0.52),
                       (w / 2 + sgn * w * 0.48, h * 0.92)])
            _outline(ctx, c)
        ctx.move_to(w * 0.4, h * 0.6)
        ctx.line_to(w * 0.6, h * 0.84)
        stroke(ctx, WHITE, 3)
    elif n == 4:    # a lollipop
        ctx.move_to(w / 2, h * 0.5)
        ctx.line_to(w / 2, h * 0.99)
        stroke(ctx, WHITE, 4)
        ctx.move_to(w / 2, h * 0.5)
        ctx.line_to(w / 2, h * 0.99)
        stroke(ctx, INK, 1)
        circle(ctx, w / 2, h * 0.32, w * 0.3)
        _outline(ctx, c)
        ctx.move_to(w / 2, h * 0.32)
        for k in range(1, 40):
            a = k * 0.45
            ctx.line_to(w / 2 + w * 0.007 * k * math.cos(a), h * 0.32 + w * 0.007 * k * math.sin(a))
        stroke(ctx, WHITE, 2.5)
    elif n == 5:    # a chocolate bar, half unwrapped
        rrect(ctx, w * 0.2, h * 0.1, w * 0.6, h * 0.88, 3)
        _outline(ctx, rgb255(110, 60, 30))
        for j in range(3):
            for i in range(2):
                rrect(ctx, w * (0.26 + 0.25 * i), h * (0.14 + 0.12 * j), w * 0.2, h * 0.1, 2)
                fill(ctx, rgb255(140, 80, 40))
        ctx.rectangle(w * 0.2, h * 0.5, w * 0.6, h * 0.48)
        _outline(ctx, c)
        fill_stroke(ctx, c, INK, 0)
    elif n == 6:    # a cupcake
        poly(ctx, [(w * 0.2, h * 0.55), (w * 0.8, h * 0.55), (w * 0.7, h * 0.98), (w * 0.3, h * 0.98)])
        _outline(ctx, c)
        for k in range(4):
            ctx.move_to(w * (0.3 + 0.13 * k), h * 0.58)
            ctx.line_to(w * (0.34 + 0.1 * k), h * 0.95)
        stroke(ctx, mix(c, INK, 0.4), 1.2)
        for (x, y, r) in ((0.3, 0.5, 0.16), (0.7, 0.5, 0.16), (0.5, 0.4, 0.22)):
            circle(ctx, w * x, h * y, w * r)
            _outline(ctx, rgb255(255, 235, 240), 1.2)
        circle(ctx, w * 0.5, h * 0.2, w * 0.08)
        _outline(ctx, rgb255(220, 20, 40), 1)
    elif n == 7:    # a doughnut standing up
        circle(ctx, w / 2, h * 0.6, w * 0.38)
        _outline(ctx, rgb255(220, 160, 90))
        circle(ctx, w / 2, h * 0.6, w * 0.32)
        fill(ctx, c)
        for k in range(8):
            a = k * 0.8
            ctx.move_to(w / 2 + w * 0.2 * math.cos(a), h * 0.6 + w * 0.2 * math.sin(a))
            ctx.line_to(w / 2 + w * 0.26 * math.cos(a + 0.2), h * 0.6 + w * 0.26 * math.sin(a + 0.2))
            stroke(ctx, style_colour(k + 2), 2.5)
        circle(ctx, w / 2, h * 0.6, w * 0.1)
        fill_stroke(ctx, rgb255(245, 235, 215), INK, 1.5)
    elif n == 8:    # laddoos piled on a plate
        ellipse(ctx, w / 2, h * 0.93, w * 0.46, h * 0.06)
        _outline(ctx, WHITE)
        for (x, y) in ((0.28, 0.77), (0.72, 0.77), (0.5, 0.52)):
            circle(ctx, w * x, h * y, w * 0.2)
            _outline(ctx, mix(c, rgb255(250, 180, 30), 0.7))
    elif n == 9:    # jalebi on a plate
        ellipse(ctx, w / 2, h * 0.93, w * 0.46, h * 0.06)
        _outline(ctx, WHITE)
        for (x, y) in ((0.32, 0.72), (0.68, 0.72), (0.5, 0.5)):
            ctx.move_to(w * x, h * y)
            for k in range(1, 30):
                a, rr = k * 0.5, w * 0.006 * k
                ctx.line_to(w * x + rr * math.cos(a), h * y + rr * math.sin(a))
            stroke(ctx, rgb255(250, 140, 20), 3.5)
    elif n == 10:   # an ice-cream cone
        poly(ctx, [(w * 0.28, h * 0.45), (w * 0.72, h * 0.45), (w / 2, h * 0.99)])
        _outline(ctx, rgb255(220, 170, 100))
        circle(ctx, w / 2, h * 0.36, w * 0.26)
        _outline(ctx, c)
        circle(ctx, w / 2, h * 0.12, w * 0.07)
        _outline(ctx, rgb255(220, 20, 40), 1)
    elif n == 11:   # a gift box of sweets with a ribbon
        rrect(ctx, w * 0.08, h * 0.4, w * 0.84, h * 0.58, 3)
        _outline(ctx, c)
        ctx.rectangle(w * 0.44, h * 0.4, w * 0.12, h * 0.58)
        fill(ctx, gold)
        for sgn in (-1, 1):
            ellipse(ctx, w / 2 + sgn * w * 0.14, h * 0.33, w * 0.14, h * 0.07)
            _outline(ctx, gold, 1.2)
    else:           # kaju katli diamonds stacked
        for (x, y) in ((0.3, 0.85), (0.7, 0.85), (0.5, 0.62), (0.5, 0.4)):
            poly(ctx, [(w * x, h * (y - 0.13)), (w * (x + 0.2), h * y), (w * x, h * (y + 0.13)), (w * (x - 0.2), h * y)])
            _outline(ctx, rgb255(245, 232, 205))
            circle(ctx, w * x, h * y, w * 0.04)
            fill(ctx, (0.75, 0.78, 0.82, 1))


def firework(ctx, n, w, h):
    """Twelve different fireworks, narrow and tall, standing on the bottom edge."""
    c = style_colour(n + 3)
    gold, grey = rgb255(250, 210, 60), rgb255(120, 120, 130)

    def rocket(body, tip, fins):
        ctx.move_to(w / 2, h * 0.72)
        ctx.line_to(w / 2, h * 0.99)
        stroke(ctx, rgb255(150, 110, 60), 3)
        rrect(ctx, w * 0.3, h * 0.22, w * 0.4, h * 0.48, 3)
        _outline(ctx, body)
        poly(ctx, [(w * 0.28, h * 0.22), (w * 0.72, h * 0.22), (w / 2, h * 0.03)])
        _outline(ctx, tip)
        if fins:
            for sgn in (-1, 1):
                poly(ctx, [(w / 2 + sgn * w * 0.2, h * 0.55), (w / 2 + sgn * w * 0.46, h * 0.72), (w / 2 + sgn * w * 0.2, h * 0.7)])
                _outline(ctx, tip)
        star(ctx, w / 2, h * 0.45, w * 0.14)
        fill(ctx, WHITE)

    if n in (1, 5, 9):
        rocket(c, gold if n != 5 else rgb255(230, 40, 60), fins=(n != 9))
    elif n == 2:    # a box of sparklers
        for k in range(4):
            ctx.move_to(w * (0.2 + 0.2 * k), h * 0.45)
            ctx.line_to(w * (0.2 + 0.2 * k), h * 0.06)
        stroke(ctx, grey, 2)
        rrect(ctx, w * 0.06, h * 0.42, w * 0.88, h * 0.56, 3)
        _outline(ctx, c)
        star(ctx, w / 2, h * 0.68, w * 0.26)
        fill(ctx, gold)
    elif n == 3:    # a flower-pot fountain
        poly(ctx, [(w * 0.35, h * 0.35), (w * 0.65, h * 0.35), (w * 0.92, h * 0.98), (w * 0.08, h * 0.98)])
        _outline(ctx, c)
        for k in range(3):
            ctx.rectangle(w * 0.15, h * (0.55 + 0.14 * k), w * 0.7, h * 0.04)
        fill(ctx, gold)
        ctx.move_to(w / 2, h * 0.35)
        ctx.line_to(w / 2, h * 0.22)
        stroke(ctx, grey, 2)
    elif n == 4:    # a Roman candle
        rrect(ctx, w * 0.28, h * 0.12, w * 0.44, h * 0.86, 4)
        _outline(ctx, c)
        for k in range(5):
            star(ctx, w / 2, h * (0.22 + 0.16 * k), w * 0.13)
            fill(ctx, WHITE)
    elif n == 6:    # a spinning wheel on a pin
        ctx.move_to(w / 2, h * 0.4)
        ctx.line_to(w / 2, h * 0.99)
        stroke(ctx, rgb255(150, 110, 60), 3)
        circle(ctx, w / 2, h * 0.3, w * 0.44)
        _outline(ctx, c)
        ctx.move_to(w / 2, h * 0.3)
        for k in range(1, 40):
            a, rr = k * 0.5, w * 0.011 * k
            ctx.line_to(w / 2 + rr * math.cos(a), h * 0.3 + rr * math.sin(a))
        stroke(ctx, gold, 2.5)
        for k in range(6):      # sparks flying off the rim
            a = k * math.pi / 3 + 0.3
            star(ctx, w / 2 + w * 0.44 * math.cos(a), h * 0.3 + w * 0.44 * math.sin(a), w * 0.1, n=4)
            fill(ctx, rgb255(255, 240, 120))
    elif n == 7:    # a bunch of sparklers tied together, one alight
        for k in range(3):
            x = w * (0.25 + 0.25 * k)
            ctx.move_to(w / 2, h * 0.99)
            ctx.line_to(x, h * 0.2)
        stroke(ctx, grey, 2)
        for k in range(3):
            x = w * (0.25 + 0.25 * k)
            ctx.move_to(x, h * 0.2)
            ctx.line_to(x + (w / 2 - x) * 0.4, h * 0.55)
        stroke(ctx, rgb255(80, 80, 90), 4)
        star(ctx, w * 0.25, h * 0.16, w * 0.22, n=8)
        fill(ctx, rgb255(255, 230, 90))
        rrect(ctx, w * 0.3, h * 0.72, w * 0.4, h * 0.08, 2)
        _outline(ctx, c)
    elif n == 8:    # a string of little crackers
        ctx.move_to(w / 2, h * 0.03)
        ctx.line_to(w / 2, h * 0.99)
        stroke(ctx, rgb255(150, 110, 60), 2)
        for k in range(7):
            y = h * (0.1 + 0.125 * k)
            sgn = 1 if k % 2 else -1
            ctx.save()
            ctx.translate(w / 2, y)
            ctx.rotate(sgn * 0.5)
            rrect(ctx, -w * 0.3, -h * 0.035, w * 0.6, h * 0.07, 2)
            _outline(ctx, c if k % 2 else gold, 1.2)
            ctx.restore()
    elif n == 10:   # a round bomb cracker on a stand
        rrect(ctx, w * 0.2, h * 0.85, w * 0.6, h * 0.13, 2)
        _outline(ctx, rgb255(160, 120, 80))
        circle(ctx, w / 2, h * 0.62, w * 0.42)
        _outline(ctx, c)
        ctx.rectangle(w * 0.1, h * 0.6, w * 0.8, h * 0.05)
        fill(ctx, gold)
        ctx.move_to(w / 2, h * 0.45)
        ctx.curve_to(w * 0.7, h * 0.35, w * 0.3, h * 0.25, w / 2, h * 0.12)
        stroke(ctx, grey, 2)
        star(ctx, w / 2, h * 0.1, w * 0.16, n=6)
        fill(ctx, gold)
    elif n == 11:   # a tall striped cone
        poly(ctx, [(w / 2, h * 0.08), (w * 0.9, h * 0.98), (w * 0.1, h * 0.98)])
        _outline(ctx, c)
        ctx.save()
        poly(ctx, [(w / 2, h * 0.08), (w * 0.9, h * 0.98), (w * 0.1, h * 0.98)])
        ctx.clip()
        for k in range(6):
            ctx.rectangle(0, h * (0.25 + 0.13 * k), w, h * 0.05)
        fill(ctx, WHITE)
        ctx.restore()
    else:           # a pack of pencil crackers
        for k in range(3):
            x = w * (0.24 + 0.26 * k)
            rrect(ctx, x - w * 0.1, h * 0.12, w * 0.2, h * 0.5, 2)
            _outline(ctx, style_colour(k + 4), 1.2)
        rrect(ctx, w * 0.06, h * 0.48, w * 0.88, h * 0.5, 3)
        _outline(ctx, c)
        circle(ctx, w / 2, h * 0.73, w * 0.2)
        fill(ctx, gold)


def cloth(ctx, n, w, h):
    """Twelve different clothes on the bottom edge."""
    c = style_colour(n + 6)
    shapes = {
        1: [(0.3, 0.1), (0.7, 0.1), (0.97, 0.3), (0.85, 0.45), (0.78, 0.4), (0.78, 0.97), (0.22, 0.97), (0.22, 0.4),
            (0.15, 0.45), (0.03, 0.3)],                                   # shirt
        2: [(0.35, 0.05), (0.65, 0.05), (0.68, 0.4), (0.95, 0.97), (0.05, 0.97), (0.32, 0.4)],   # dress
        4: [(0.3, 0.05), (0.7, 0.05), (0.95, 0.2), (0.88, 0.4), (0.78, 0.32), (0.8, 0.98), (0.2, 0.98), (0.22, 0.32),
            (0.12, 0.4), (0.05, 0.2)],                                    # kurta, long
        5: [(0.2, 0.1), (0.8, 0.1), (0.88, 0.98), (0.56, 0.98), (0.5, 0.35), (0.44, 0.98), (0.12, 0.98)],  # trousers
        6: [(0.28, 0.35), (0.72, 0.35), (0.95, 0.98), (0.05, 0.98)],     # skirt
        7: [(0.28, 0.22), (0.72, 0.22), (0.98, 0.38), (0.88, 0.55), (0.78, 0.5), (0.78, 0.98), (0.22, 0.98), (0.22, 0.5),
            (0.12, 0.55), (0.02, 0.38)],                                  # T-shirt
        10: [(0.3, 0.05), (0.7, 0.05), (0.72, 0.35), (1.0, 0.98), (0.0, 0.98), (0.28, 0.35)],  # lehenga
        11: [(0.15, 0.45), (0.85, 0.45), (0.92, 0.98), (0.56, 0.98), (0.5, 0.72), (0.44, 0.98), (0.08, 0.98)],  # shorts
        12: [(0.3, 0.08), (0.7, 0.08), (0.98, 0.28), (0.96, 0.98), (0.04, 0.98), (0.02, 0.28)],  # jacket
    }
    if n in shapes:
        poly(ctx, [(w * x, h * y) for x, y in shapes[n]])
        linear(ctx, 0, 0, 0, h, [(0, mix(c, WHITE, 0.3)), (1, c)])
        ctx.fill_preserve()
        stroke(ctx, INK, 1.5)
        if n in (1, 12):        # buttons down the front
            ctx.move_to(w / 2, h * 0.14)
            ctx.line_to(w / 2, h * 0.97)
            stroke(ctx, INK, 1.2)
            for k in range(4):
                circle(ctx, w * 0.56, h * (0.3 + 0.17 * k), 2)
                fill(ctx, WHITE)
        if n == 2 or n == 10:   # a belt and a hem border
            ctx.rectangle(w * 0.3, h * 0.36, w * 0.4, h * 0.05)
            fill(ctx, rgb255(250, 210, 60))
            ctx.rectangle(w * 0.02, h * 0.9, w * 0.96, h * 0.06)
            fill(ctx, rgb255(250, 210, 60) if n == 10 else WHITE)
        if n == 4:
            for k in range(3):
                circle(ctx, w / 2, h * (0.18 + 0.09 * k), 2)
                fill(ctx, rgb255(250, 210, 60))
        if n == 7:
            star(ctx, w / 2, h * 0.62, w * 0.16)
            fill(ctx, WHITE)
        if n == 6:
            for k in range(4):
                ctx.move_to(w * (0.35 + 0.1 * k), h * 0.38)
                ctx.line_to(w * (0.2 + 0.2 * k), h * 0.96)
            stroke(ctx, mix(c, INK, 0.35), 1.2)
        return
    if n == 3:      # a folded stack
        for k in range(3):
            rrect(ctx, w * 0.06, h * (0.44 + 0.18 * k), w * 0.88, h * 0.16, 5)
            _outline(ctx, mix(c, WHITE, 0.25 * k))
    elif n == 8:    # a cap
        ctx.new_sub_path()
        ctx.arc(w / 2, h * 0.85, w * 0.36, math.pi, 2 * math.pi)
        ctx.close_path()
        _outline(ctx, c)
        ellipse(ctx, w * 0.66, h * 0.88, w * 0.32, h * 0.06)
        _outline(ctx, mix(c, INK, 0.3))
        circle(ctx, w / 2, h * 0.6, 3)
        fill(ctx, WHITE)
    else:           # n == 9: a pair of socks
        for dx in (0.0, 0.3):
            poly(ctx, [(w * (0.1 + dx), h * 0.3), (w * (0.35 + dx), h * 0.3), (w * (0.35 + dx), h * 0.8),
                       (w * (0.55 + dx), h * 0.8), (w * (0.55 + dx), h * 0.98), (w * (0.1 + dx), h * 0.98)])
            _outline(ctx, mix(c, WHITE, dx))
            ctx.rectangle(w * (0.1 + dx), h * 0.3, w * 0.25, h * 0.08)
            fill(ctx, WHITE)


def shelf_item(cv, row, m, man):
    kind, n = m.group(1), int(m.group(2))
    ctx, w, h = cv.ctx, cv.w, cv.h
    {'sweet': sweet, 'fire': firework, 'cloth': cloth}[kind](ctx, n, w, h)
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
