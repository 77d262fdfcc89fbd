"""Fruit slicing: twenty sweets and fruits and two bombs, their halves cut so that each half sits on
its slice anchor, the juice splash and the lives."""
import math

from .canvas import (INK, WHITE, circle, ellipse, fill, fill_stroke, fit_text, heart, linear, mix, poly, radial,
                     rgb255, rrect, star, stroke)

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
SHAPES = {5: 'ball', 6: 'ball', 9: 'ball', 14: 'ball', 16: 'ball', 12: 'block', 19: 'diamond', 11: 'triangle', 20: 'coil',
          3: 'long', 18: 'long', 13: 'long'}


def draw_object(ctx, n, w, h):
    if n > 20:
        R = min(w, h * 0.62) * 0.46
        cy = h - R - 4
        circle(ctx, w / 2, cy, R)
        radial(ctx, w / 2 - R * 0.3, cy - R * 0.3, R * 1.2, rgb255(90, 90, 110), rgb255(15, 15, 25))
        ctx.fill()
        rrect(ctx, w / 2 - R * 0.25, cy - R - R * 0.25, R * 0.5, R * 0.3, 4)
        fill(ctx, rgb255(70, 70, 80))
        ctx.move_to(w / 2, cy - R - R * 0.2)
        ctx.curve_to(w * 0.7, h * 0.3, w * 0.3, h * 0.15, w / 2, h * 0.05)
        stroke(ctx, rgb255(200, 160, 90), max(3, w * 0.03))
        star(ctx, w / 2, h * 0.05 + 4, max(6, w * 0.08), n=7)
        fill(ctx, rgb255(255, 190, 30))
        fit_text(ctx, 'BOMB', w / 2, cy, R * 1.4, R * 0.45, rgb255(230, 60, 60))
        return
    c = rgb255(*JUICE[n])
    skin = mix(c, INK, 0.25)
    shape = SHAPES.get(n, 'round')
    if shape == 'ball':
        circle(ctx, w / 2, h / 2, min(w, h) / 2 - 2)
    elif shape == 'block':
        rrect(ctx, 3, h * 0.15, w - 6, h * 0.7, 6)
    elif shape == 'diamond':
        poly(ctx, [(w / 2, 2), (w - 2, h / 2), (w / 2, h - 2), (2, h / 2)])
    elif shape == 'triangle':
        poly(ctx, [(w / 2, 3), (w - 3, h - 3), (3, h - 3)])
    elif shape == 'coil':
        for k in range(4):
            circle(ctx, w / 2, h / 2, (min(w, h) / 2 - 4) * (1 - k * 0.22))
            stroke(ctx, c, max(4, min(w, h) * 0.08))
        circle(ctx, w / 2, h / 2, 2)
    elif shape == 'long':
        ellipse(ctx, w / 2, h / 2, w / 2 - 3, h / 2 - 3)
    else:
        ellipse(ctx, w / 2, h / 2, w / 2 - 3, h / 2 - 3)
    if shape != 'coil':
        radial(ctx, w * 0.4, h * 0.35, max(w, h) * 0.6, mix(c, WHITE, 0.45), skin)
        ctx.fill_preserve()
        stroke(ctx, mix(c, INK, 0.55), max(2, min(w, h) * 0.03))
    if n in (1, 2, 4, 7, 8, 10, 13, 15, 17):     # fruit: a stalk and a leaf
        ctx.move_to(w / 2, h * 0.1)
        ctx.line_to(w / 2 + 2, 1)
        stroke(ctx, rgb255(100, 70, 30), 3)
        ellipse(ctx, w / 2 + 9, h * 0.06, 8, 4)
        fill(ctx, rgb255(60, 160, 60))
    fit_text(ctx, NAMES[n], w / 2, h * 0.55, w * 0.8, min(18, h * 0.2), WHITE, outline=mix(c, INK, 0.6))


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
    draw_object(ctx, n, W, H)
    # the cut face
    if n <= 20:
        c = mix(rgb255(*JUICE[n]), WHITE, 0.55)
        if side_by_side:
            ctx.rectangle(W / 2.0 - 4, 0, 8, H)
        else:
            ctx.rectangle(0, H / 2.0 - 4, W, 8)
        fill(ctx, c)
    ctx.restore()
    return 'notag'


def juice(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    R = min(w, h) * 0.3
    circle(ctx, w / 2, h / 2, R)
    for k in range(9):
        a = k * 2 * math.pi / 9
        d = R * (1.25 + 0.3 * (k % 3))
        circle(ctx, w / 2 + d * math.cos(a), h / 2 + d * math.sin(a), R * (0.28 - 0.05 * (k % 3)))
    fill(ctx, (1, 1, 1, 0.85))
    return 'notag'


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
    (r'^MiniGameLife_(Frunt|Back)\.png$', life),
    (r'^MiniGameLife_Panel\.png$', life_panel),
    (r'^SlicePoint\.png$', slice_point),
    (r'^streak_edited\.png$', streak),
]
