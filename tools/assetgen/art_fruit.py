"""Fruit slicing: twenty sweets and fruits and two bombs, their halves cut so that each half sits on
its slice anchor, the juice splash and the lives."""
import math

import cairo

from .canvas import (INK, WHITE, circle, ellipse, fill, fill_stroke, heart, linear, mix, poly,
                     radial, rgb255, rrect, set_colour, star, stroke)

ANCHORS = {1: ((92, 60), (36, 60)), 2: ((85, 65), (41, 66)), 3: ((240, 82), (89, 92)), 4: ((142, 88), (61, 87)),
           5: ((120, 60), (50, 60)), 6: ((57, 44), (57, 74)), 7: ((91, 35), (44, 35)), 8: ((137, 149), (63, 149)),
           9: ((55, 47), (23, 47)), 10: ((46, 30), (47, 129)), 11: ((62, 33), (62, 82)), 12: ((86, 65), (33, 71)),
           13: ((127, 64), (53, 62)), 14: ((49, 32), (23, 45)), 15: ((97, 67), (97, 138)), 16: ((92, 60), (36, 60)),
           17: ((85, 65), (41, 66)), 18: ((240, 82), (89, 92)), 19: ((142, 88), (61, 87)), 20: ((120, 60), (50, 60)),
           21: ((137, 149), (63, 149)), 22: ((55, 47), (23, 47))}
JUICE = {1: (210, 242, 78), 2: (215, 1, 5), 3: (231, 149, 23), 4: (226, 141, 16), 5: (255, 187, 2), 6: (182, 108, 45),
         7: (66, 55, 90), 8: (230, 51, 54), 9: (253, 219, 67), 10: (188, 11, 25), 11: (226, 165, 7), 12: (245, 223, 187),
         13: (247, 220, 33), 14: (230, 209, 164), 15: (161, 76, 42), 16: (228, 223, 192), 17: (189, 225, 77),
         18: (213, 85, 8), 19: (236, 225, 192), 20: (251, 151, 8)}
NAMES = {1: 'guava', 2: 'apple', 3: 'mango', 4: 'orange', 5: 'laddoo', 6: 'jamun', 7: 'plum', 8: 'melon', 9: 'lemon',
         10: 'berry', 11: 'samosa', 12: 'barfi', 13: 'pineapple', 14: 'peda', 15: 'coconut', 16: 'rasgulla',
         17: 'pear', 18: 'papaya', 19: 'katli', 20: 'jalebi', 21: 'bomb', 22: 'bomb'}


def _shade(ctx, x0, y0, r, c, light=0.45, dark=0.3):
    """A round body lit from the upper left: the path already set is filled and outlined."""
    radial(ctx, x0, y0, r, mix(c, WHITE, light), mix(c, INK, dark))
    ctx.fill_preserve()
    stroke(ctx, mix(c, INK, 0.6), max(2, r * 0.04))


def _shine(ctx, x, y, rx, ry, a=0.55):
    ellipse(ctx, x, y, rx, ry)
    fill(ctx, (1, 1, 1, a))


def _leaf(ctx, x, y, length, angle, c=None):
    c = c or rgb255(70, 160, 60)
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(math.radians(angle))
    ctx.move_to(0, 0)
    ctx.curve_to(length * 0.3, -length * 0.35, length * 0.75, -length * 0.3, length, 0)
    ctx.curve_to(length * 0.75, length * 0.3, length * 0.3, length * 0.35, 0, 0)
    ctx.close_path()
    fill_stroke(ctx, c, mix(c, INK, 0.5), max(1.5, length * 0.06))
    ctx.move_to(0, 0)
    ctx.line_to(length * 0.85, 0)
    stroke(ctx, mix(c, INK, 0.35), max(1, length * 0.04))
    ctx.restore()


def _stalk(ctx, x0, y0, x1, y1, width):
    ctx.move_to(x0, y0)
    ctx.curve_to(x0, (y0 + y1) / 2, x1, (y0 + y1) / 2, x1, y1)
    stroke(ctx, rgb255(110, 70, 35), width)


def _fruit_round(ctx, w, h, c, body_top, stalk=True, leaf=True, dimples=False, crown=False, dark=0.3):
    """Apple, guava, orange, pear-like round fruit filling the image below `body_top`."""
    cx, cy = w / 2, (body_top + h) / 2
    rx, ry = w / 2 - 3, (h - body_top) / 2 - 3
    ellipse(ctx, cx, cy, rx, ry)
    _shade(ctx, cx - rx * 0.35, cy - ry * 0.4, max(rx, ry) * 1.5, c, dark=dark)
    if dimples:
        for k in range(14):
            a, d = k * 2.4, 0.25 + (k * 37 % 60) / 100.0
            circle(ctx, cx + rx * d * math.cos(a), cy + ry * d * math.sin(a), max(1, rx * 0.025))
            fill(ctx, mix(c, INK, 0.25))
    _shine(ctx, cx - rx * 0.4, cy - ry * 0.45, rx * 0.18, ry * 0.11)
    if crown:
        star(ctx, cx, h - 6, rx * 0.12, n=5)
        fill(ctx, mix(c, INK, 0.55))
    if stalk:
        _stalk(ctx, cx, body_top + ry * 0.25, cx + 3, 2, max(3, w * 0.04))
    if leaf:
        _leaf(ctx, cx + 3, body_top * 0.6 + 3, min(w, h) * 0.28, -25)


def draw_object(ctx, n, w, h):
    """Each of the twenty as itself: fruit with stalks and leaves, sweets on their own shapes."""
    if n > 20:
        R = min(w, h * 0.62) * 0.46
        cy = h - R - 4
        circle(ctx, w / 2, cy, R)
        radial(ctx, w / 2 - R * 0.3, cy - R * 0.3, R * 1.2, rgb255(100, 100, 120), rgb255(15, 15, 25))
        ctx.fill_preserve()
        stroke(ctx, rgb255(240, 60, 50), max(3, R * 0.06))
        _shine(ctx, w / 2 - R * 0.4, cy - R * 0.45, R * 0.22, R * 0.12, 0.5)
        rrect(ctx, w / 2 - R * 0.25, cy - R - R * 0.25, R * 0.5, R * 0.3, 4)
        fill(ctx, rgb255(70, 70, 80))
        ctx.move_to(w / 2, cy - R - R * 0.2)
        ctx.curve_to(w * 0.7, h * 0.3, w * 0.3, h * 0.15, w / 2, h * 0.06)
        stroke(ctx, rgb255(200, 160, 90), max(3, w * 0.03))
        star(ctx, w / 2, h * 0.06, max(6, w * 0.1), n=8)
        fill(ctx, rgb255(255, 190, 30))
        star(ctx, w / 2, h * 0.06, max(3, w * 0.05), n=8)
        fill(ctx, rgb255(255, 250, 200))
        return
    c = rgb255(*JUICE[n])
    s = min(w, h)
    if n in (1, 2, 17):                      # guava, apple, pear
        if n == 17:
            ctx.move_to(w / 2, h * 0.1)
            ctx.curve_to(w * 0.72, h * 0.1, w * 0.62, h * 0.42, w * 0.88, h * 0.62)
            ctx.curve_to(w * 1.02, h * 0.9, w * 0.7, h - 3, w / 2, h - 3)
            ctx.curve_to(w * 0.3, h - 3, w * -0.02, h * 0.9, w * 0.12, h * 0.62)
            ctx.curve_to(w * 0.38, h * 0.42, w * 0.28, h * 0.1, w / 2, h * 0.1)
            ctx.close_path()
            _shade(ctx, w * 0.35, h * 0.5, s * 0.9, c)
            _shine(ctx, w * 0.32, h * 0.6, w * 0.08, h * 0.09)
            _stalk(ctx, w / 2, h * 0.12, w / 2 + 4, 2, 4)
            _leaf(ctx, w / 2 + 4, h * 0.07, s * 0.25, -20)
        else:
            _fruit_round(ctx, w, h, mix(c, rgb255(120, 200, 60), 0.3) if n == 1 else c, h * 0.14,
                         crown=(n == 1), dimples=(n == 1))
        return
    if n == 4:                               # orange
        _fruit_round(ctx, w, h, rgb255(255, 150, 20), h * 0.12, stalk=False, dimples=True, dark=0.1)
        circle(ctx, w / 2, h * 0.14 + 5, 4)
        fill(ctx, rgb255(90, 120, 40))
        _leaf(ctx, w / 2, h * 0.12, s * 0.3, -30)
        return
    if n == 7:                               # two plums on one stalk
        for k, (x, y) in enumerate(((w * 0.32, h * 0.6), (w * 0.68, h * 0.6))):
            circle(ctx, x, y, h * 0.36)
            _shade(ctx, x - h * 0.12, y - h * 0.14, h * 0.6, mix(c, rgb255(140, 60, 160), 0.3))
            _shine(ctx, x - h * 0.13, y - h * 0.13, h * 0.08, h * 0.05)
        ctx.move_to(w * 0.32, h * 0.3)
        ctx.line_to(w * 0.5, 2)
        ctx.line_to(w * 0.68, h * 0.3)
        stroke(ctx, rgb255(110, 70, 35), 3)
        _leaf(ctx, w * 0.5, 4, h * 0.32, 10)
        return
    if n == 8:                               # watermelon
        ellipse(ctx, w / 2, h / 2, w / 2 - 3, h / 2 - 3)
        _shade(ctx, w * 0.35, h * 0.35, h * 0.7, rgb255(60, 160, 60))
        for k in range(-2, 3):
            ctx.save()
            ellipse(ctx, w / 2, h / 2, w / 2 - 5, h / 2 - 5)
            ctx.clip()
            ctx.move_to(w / 2 + k * w * 0.2, 4)
            ctx.curve_to(w / 2 + k * w * 0.32, h * 0.35, w / 2 + k * w * 0.32, h * 0.65, w / 2 + k * w * 0.2, h - 4)
            stroke(ctx, rgb255(25, 90, 35), w * 0.06)
            ctx.restore()
        _shine(ctx, w * 0.32, h * 0.25, w * 0.1, h * 0.06, 0.4)
        return
    if n == 9:                               # lemon
        ctx.move_to(w / 2, 3)
        ctx.curve_to(w * 1.05, h * 0.15, w * 1.05, h * 0.85, w / 2, h - 3)
        ctx.curve_to(-w * 0.05, h * 0.85, -w * 0.05, h * 0.15, w / 2, 3)
        ctx.close_path()
        _shade(ctx, w * 0.35, h * 0.35, s * 0.9, c)
        _shine(ctx, w * 0.35, h * 0.32, w * 0.1, h * 0.1)
        return
    if n == 10:                              # strawberry
        ctx.move_to(w * 0.08, h * 0.3)
        ctx.curve_to(w * 0.1, h * 0.16, w * 0.9, h * 0.16, w * 0.92, h * 0.3)
        ctx.curve_to(w * 0.98, h * 0.55, w * 0.7, h * 0.9, w / 2, h - 3)
        ctx.curve_to(w * 0.3, h * 0.9, w * 0.02, h * 0.55, w * 0.08, h * 0.3)
        ctx.close_path()
        _shade(ctx, w * 0.35, h * 0.4, h * 0.7, c)
        for k in range(16):
            x = w * (0.22 + 0.56 * ((k * 7) % 9) / 8.0)
            y = h * (0.32 + 0.5 * (k // 4) / 4.0)
            ellipse(ctx, x, y, 1.8, 3)
            fill(ctx, rgb255(250, 220, 90))
        for a in (-60, -25, 25, 60, 0):
            _leaf(ctx, w / 2, h * 0.2, h * 0.2, -90 + a, rgb255(60, 150, 50))
        _stalk(ctx, w / 2, h * 0.16, w / 2 + 3, 2, 4)
        return
    if n in (3, 18):                         # mango lying down, papaya lying down
        ctx.move_to(w * 0.05, h * 0.55)
        ctx.curve_to(w * 0.05, h * 0.1, w * 0.65, h * 0.02, w * 0.92, h * 0.3)
        ctx.curve_to(w * 1.0, h * 0.45, w * 0.95, h * 0.85, w * 0.6, h * 0.93)
        ctx.curve_to(w * 0.3, h, w * 0.05, h * 0.9, w * 0.05, h * 0.55)
        ctx.close_path()
        if n == 3:
            linear(ctx, 0, 0, w, 0, [(0, rgb255(250, 200, 40)), (0.6, rgb255(250, 150, 30)), (1, rgb255(200, 70, 40))])
        else:
            linear(ctx, 0, 0, w, 0, [(0, rgb255(120, 170, 60)), (0.45, rgb255(240, 150, 40)), (1, rgb255(235, 110, 30))])
        ctx.fill_preserve()
        stroke(ctx, mix(c, INK, 0.6), 3)
        _shine(ctx, w * 0.3, h * 0.3, w * 0.1, h * 0.07, 0.5)
        _stalk(ctx, w * 0.9, h * 0.3, w * 0.97, h * 0.18, 5)
        _leaf(ctx, w * 0.95, h * 0.2, h * 0.35, -150)
        return
    if n == 13:                              # pineapple lying down, crown to the right
        ellipse(ctx, w * 0.38, h / 2, w * 0.36, h / 2 - 6)
        _shade(ctx, w * 0.3, h * 0.35, w * 0.5, rgb255(235, 170, 40))
        ctx.save()
        ellipse(ctx, w * 0.38, h / 2, w * 0.36, h / 2 - 6)
        ctx.clip()
        for k in range(-8, 9):
            ctx.move_to(w * 0.05 + k * 18, 0)
            ctx.line_to(w * 0.05 + k * 18 + h, h)
            ctx.move_to(w * 0.05 + k * 18 + h, 0)
            ctx.line_to(w * 0.05 + k * 18, h)
        stroke(ctx, rgb255(160, 100, 20), 2.5)
        ctx.restore()
        for a in (-40, -20, 0, 20, 40):
            _leaf(ctx, w * 0.72, h / 2, w * 0.26, a, rgb255(50, 140, 60))
        return
    if n == 15:                              # coconut
        circle(ctx, w / 2, h / 2, s / 2 - 4)
        _shade(ctx, w * 0.38, h * 0.35, s * 0.7, rgb255(140, 85, 45))
        for k in range(40):
            a = k * 0.7
            r = (s / 2 - 10) * ((k * 53) % 97) / 97.0
            x, y = w / 2 + r * math.cos(a), h / 2 + r * math.sin(a)
            ctx.move_to(x, y)
            ctx.line_to(x + 6 * math.cos(a + 1), y + 6 * math.sin(a + 1))
        stroke(ctx, rgb255(90, 50, 25), 2)
        for dx, dy in ((-0.1, -0.12), (0.1, -0.12), (0, 0.02)):
            circle(ctx, w / 2 + dx * w, h / 2 + dy * h, s * 0.045)
            fill(ctx, rgb255(50, 28, 15))
        return
    # ---- sweets
    if n in (5, 6, 16):                      # laddoo pair, gulab jamun, rasgulla in a bowl
        if n == 16:
            ctx.move_to(w * 0.04, h * 0.55)
            ctx.curve_to(w * 0.1, h + 2, w * 0.9, h + 2, w * 0.96, h * 0.55)
            ctx.close_path()
            fill_stroke(ctx, rgb255(200, 120, 60), INK, 2.5)
            for x in (w * 0.33, w * 0.67):
                circle(ctx, x, h * 0.45, w * 0.2)
                _shade(ctx, x - w * 0.07, h * 0.36, w * 0.3, rgb255(250, 248, 235), 0.6, 0.15)
            ellipse(ctx, w / 2, h * 0.55, w * 0.46, h * 0.06)
            fill(ctx, rgb255(240, 200, 110, 0.8))
            return
        balls = ((w * 0.28, h * 0.55, h * 0.4), (w * 0.72, h * 0.55, h * 0.4)) if n == 5 else ((w / 2, h / 2, s / 2 - 3),)
        for (x, y, r) in balls:
            circle(ctx, x, y, r)
            _shade(ctx, x - r * 0.35, y - r * 0.35, r * 1.5, c if n == 5 else rgb255(120, 50, 25), 0.5, 0.4)
            if n == 5:
                for k in range(22):
                    a, d = k * 2.4, ((k * 31) % 90) / 100.0
                    circle(ctx, x + r * d * math.cos(a), y + r * d * math.sin(a), max(1.2, r * 0.05))
                    fill(ctx, rgb255(255, 230, 120, 0.9))
            else:
                _shine(ctx, x - r * 0.35, y - r * 0.4, r * 0.25, r * 0.13, 0.6)
        return
    if n in (12, 19, 14):                    # barfi squares, kaju katli diamonds, peda
        if n == 14:
            ellipse(ctx, w / 2, h * 0.55, w / 2 - 3, h * 0.4)
            _shade(ctx, w * 0.35, h * 0.4, s * 0.8, rgb255(215, 175, 110), 0.35, 0.2)
            ellipse(ctx, w / 2, h * 0.5, w * 0.16, h * 0.1)
            fill(ctx, rgb255(170, 120, 60, 0.7))
            circle(ctx, w / 2, h * 0.5, w * 0.06)
            fill(ctx, rgb255(90, 170, 60))
            return
        pieces = ([(0.26, 0.76), (0.74, 0.76), (0.5, 0.3)] if n == 12 else [(0.28, 0.66), (0.72, 0.66), (0.5, 0.34)])
        for (x, y) in pieces:
            x, y = w * x, h * y
            if n == 12:     # squares of barfi, a pistachio layer on top
                rrect(ctx, x - w * 0.24, y - h * 0.19, w * 0.48, h * 0.38, 5)
                fill_stroke(ctx, rgb255(248, 232, 200), INK, 2)
                rrect(ctx, x - w * 0.24, y - h * 0.19, w * 0.48, h * 0.09, 4)
                fill_stroke(ctx, rgb255(120, 190, 80), INK, 1.5)
                for dx, dy in ((-0.1, 0.02), (0.08, 0.08), (0.0, -0.05), (0.12, -0.02)):
                    circle(ctx, x + w * dx, y + h * dy, 2.2)
                    fill(ctx, rgb255(120, 170, 70))
            else:       # a diamond slab with its thickness showing below and silver leaf on top
                poly(ctx, [(x - w * 0.24, y), (x, y + h * 0.2), (x + w * 0.24, y), (x + w * 0.24, y + h * 0.06),
                           (x, y + h * 0.26), (x - w * 0.24, y + h * 0.06)])
                fill_stroke(ctx, rgb255(205, 175, 125), INK, 2)
                poly(ctx, [(x, y - h * 0.2), (x + w * 0.24, y), (x, y + h * 0.2), (x - w * 0.24, y)])
                linear(ctx, x - w * 0.24, y - h * 0.2, x + w * 0.24, y + h * 0.2,
                       [(0, rgb255(250, 240, 215)), (1, rgb255(225, 200, 150))])
                ctx.fill_preserve()
                stroke(ctx, INK, 2)
                poly(ctx, [(x, y - h * 0.13), (x + w * 0.15, y), (x, y + h * 0.13), (x - w * 0.15, y)])
                linear(ctx, x - w * 0.15, y, x + w * 0.15, y, [(0, (0.8, 0.82, 0.86, 0.9)), (0.5, (1, 1, 1, 0.95)),
                                                               (1, (0.78, 0.8, 0.85, 0.9))])
                ctx.fill()
        return
    if n == 11:                              # samosa
        poly(ctx, [(w / 2, 4), (w - 4, h - 6), (4, h - 6)])
        _shade(ctx, w * 0.45, h * 0.4, s * 0.8, rgb255(215, 145, 50), 0.4, 0.35)
        for k in range(9):
            t = (k + 0.5) / 9
            circle(ctx, 4 + t * (w - 8), h - 7, 3)
            fill(ctx, rgb255(170, 110, 30))
        ctx.move_to(w / 2, 10)
        ctx.line_to(w / 2, h - 12)
        stroke(ctx, rgb255(180, 120, 40, 0.7), 2)
        return
    if n == 20:                              # jalebi
        ctx.move_to(w / 2, h / 2)
        turns, R = 3.2, min(w, h) / 2 - 8
        for k in range(1, 121):
            t = k / 120.0
            a = t * turns * 2 * math.pi
            ctx.line_to(w / 2 + R * t * math.cos(a) * w / max(w, h) * 1.25, h / 2 + R * t * math.sin(a))
        stroke(ctx, rgb255(150, 60, 10), max(7, s * 0.12))
        ctx.move_to(w / 2, h / 2)
        for k in range(1, 121):
            t = k / 120.0
            a = t * turns * 2 * math.pi
            ctx.line_to(w / 2 + R * t * math.cos(a) * w / max(w, h) * 1.25, h / 2 + R * t * math.sin(a))
        stroke(ctx, rgb255(252, 160, 20), max(4, s * 0.08))
        return
    ellipse(ctx, w / 2, h / 2, w / 2 - 3, h / 2 - 3)
    _shade(ctx, w * 0.4, h * 0.35, max(w, h) * 0.6, c)


def whole(cv, row, m, man):
    draw_object(cv.ctx, int(m.group(1)), cv.w, cv.h)


def half(cv, row, m, man):
    """Half k of object n: the object drawn at its manifest size, cut along the line between the two
    slice anchors, and placed so the half's part of the object is centred in this image."""
    n, k = int(m.group(1)), int(m.group(2))
    obj = man.get('Zelvora_FruitSlice_Obj%d.png' % n) if man else None
    W, H = (obj.width, obj.height) if obj else (cv.w * 2, cv.h)
    a1, a2 = ANCHORS.get(n, ((W * 0.75, H / 2), (W * 0.25, H / 2)))
    mine = a1 if k == 1 else a2
    other = a2 if k == 1 else a1
    side_by_side = abs(a1[0] - a2[0]) >= abs(a1[1] - a2[1])
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.save()
    if side_by_side:
        right = mine[0] > other[0]
        x0 = W / 2.0 if right else 0
        ctx.rectangle(0, 0, w, h)
        ctx.clip()
        ctx.translate(-x0 + (w - W / 2.0) / 2, (h - H) / 2.0)
        ctx.rectangle(x0, 0, W / 2.0, H)
    else:
        top = mine[1] > other[1]      # anchors are measured from the bottom
        y0 = 0 if top else H / 2.0
        ctx.rectangle(0, 0, w, h)
        ctx.clip()
        ctx.translate((w - W) / 2.0, -y0 + (h - H / 2.0) / 2)
        ctx.rectangle(0, y0, W, H / 2.0)
    ctx.clip()
    whole_obj = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    draw_object(cairo.Context(whole_obj), n, W, H)
    ctx.set_source_surface(whole_obj, 0, 0)
    ctx.paint()
    # the cut face: the flesh, only where the object is
    if n <= 20:
        if side_by_side:
            ctx.rectangle(W / 2.0 - 5, 0, 10, H)
        else:
            ctx.rectangle(0, H / 2.0 - 5, W, 10)
        ctx.clip()
        set_colour(ctx, mix(rgb255(*JUICE[n]), WHITE, 0.5))
        ctx.mask_surface(whole_obj, 0, 0)
    ctx.restore()
    return 'notag'


def juice(cv, row, m, man):
    """A splat with droplets, white in the middle and grey towards its edge: the game tints it with
    the object's juice colour, so the darker rim keeps even a pale juice visible on the backdrop."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    cx, cy, R = w / 2, h / 2, min(w, h) * 0.27
    lobes = 11
    pts = []
    for k in range(lobes * 2):
        a = k * math.pi / lobes
        r = R * (1.22 if k % 2 == 0 else 0.86) * (1 + 0.12 * math.sin(k * 2.7))
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    ctx.move_to(*pts[0])
    for k in range(len(pts)):
        p0, p1 = pts[k], pts[(k + 1) % len(pts)]
        mx, my = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
        ctx.curve_to(p0[0], p0[1], mx, my, p1[0], p1[1])
    ctx.close_path()
    for k in range(9):
        a = k * 2 * math.pi / 9 + 0.3
        d = R * (1.35 + 0.1 * (k % 3))
        r = R * (0.16 - 0.035 * (k % 3))
        ellipse(ctx, cx + d * math.cos(a), cy + d * math.sin(a), r, r)
    radial(ctx, cx, cy, R * 1.75, (1, 1, 1, 0.95), (0.5, 0.5, 0.5, 0.95), r0=R * 0.55)
    ctx.fill_preserve()
    stroke(ctx, (0.35, 0.35, 0.35, 0.95), max(2.5, R * 0.07))
    return 'notag'


def fruit_bg(cv, row, m, man):
    """An evening-blue wall with soft festival lights: no juice colour (all warm, green or pale)
    is close to it, so every splash stands out."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    linear(ctx, 0, 0, 0, h, [(0, rgb255(95, 150, 215)), (1, rgb255(45, 85, 160))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    import random
    r = random.Random('fruit-bg')
    for _ in range(40):
        x, y, rad = r.random() * w, r.random() * h, 8 + r.random() * 26
        radial(ctx, x, y, rad, (1, 1, 1, 0.16), (1, 1, 1, 0))
        circle(ctx, x, y, rad)
        ctx.fill()
    # a string of lamps across the top, below the panel row
    ctx.move_to(0, h * 0.13)
    ctx.curve_to(w * 0.3, h * 0.2, w * 0.7, h * 0.2, w, h * 0.13)
    stroke(ctx, (0.15, 0.2, 0.35, 0.8), 2.5)
    for k in range(1, 12):
        t = k / 12.0
        x = w * t
        y = h * (0.13 + 0.07 * 4 * t * (1 - t) * 0.95)
        radial(ctx, x, y + 8, 16, (1, 0.9, 0.5, 0.6), (1, 0.8, 0.3, 0))
        circle(ctx, x, y + 8, 16)
        ctx.fill()
        circle(ctx, x, y + 8, 5)
        fill(ctx, (1, 0.92, 0.6, 1))


def life(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    heart(ctx, w / 2, h * 0.52, min(w, h) * 0.4)
    if m.group(1) == 'Frunt':
        fill_stroke(ctx, rgb255(240, 40, 70), WHITE, 2)
    else:
        fill_stroke(ctx, (0.3, 0.3, 0.35, 0.8), (0.6, 0.6, 0.65, 1), 2)
    return 'notag'


def life_panel(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 2, 2, w - 4, h - 4, h / 2 - 2)
    fill_stroke(ctx, (0.2, 0.1, 0.25, 0.7), WHITE, 3)
    return 'notag'


def slice_point(cv, row, m, man):
    circle(cv.ctx, cv.w / 2, cv.h / 2, min(cv.w, cv.h) / 2 - 1)
    fill(cv.ctx, (1, 1, 1, 0.8))
    return 'notag'


def streak(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    linear(ctx, 0, 0, 0, h, [(0, (1, 1, 1, 0)), (0.5, (1, 1, 1, 1)), (1, (1, 1, 1, 0))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    return 'notag'


RULES = [
    (r'^Zelvora_FruitSlice_Obj(\d+)\.png$', whole),
    (r'^Zelvora_FruitSlice_ObjUse(\d+)_(\d)\.png$', half),
    (r'^Fruit_Juice1\.png$', juice),
    (r'^Zelvora_Fruit_Bg\.png$', fruit_bg),
    (r'^MiniGameLife_(Frunt|Back)\.png$', life),
    (r'^MiniGameLife_Panel\.png$', life_panel),
    (r'^SlicePoint\.png$', slice_point),
    (r'^streak_edited\.png$', streak),
]
