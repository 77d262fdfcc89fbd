"""Spa and makeup: the girl's face, the spa tools (panel and in-hand versions, working tips where the
game's offsets expect them) and the makeup styles and thumbnails."""
import math

from . import util
from .art_common import thumbnail
from .canvas import (INK, WHITE, Local, circle, ellipse, festive_background, fill, fill_stroke, fit_text, hsv, linear,
                     mix, poly, radial, rgb255, rrect, star, stroke, style_colour, text, with_alpha)

SKIN = rgb255(244, 204, 170)
SKIN_LINE = rgb255(170, 110, 80)
HAIR = rgb255(45, 28, 22)
EYES = ((323, 575), (503, 578))         # design centres of the eyes
FACE = (412, 560, 185, 230)             # head oval: centre and radii


def design(cv, dw=768, dh=1024):
    """Draw in design coordinates (y up) on a full-screen image of any size."""
    ctx = cv.ctx
    ctx.scale(cv.w / dw, cv.h / dh)
    return lambda x, y: (x, dh - y)


def face(cv, hair=True, brows=True, hue_bg=None):
    ctx = cv.ctx
    D = design(cv)
    fx, fy, rx, ry = FACE
    # neck and shoulders
    ctx.rectangle(*D(350, 360), 124, 250)
    fill(ctx, mix(SKIN, INK, 0.08))
    x0, y0 = D(150, 150)
    poly(ctx, [D(150, 0), D(170, 120), D(330, 170), D(494, 170), D(654, 120), D(674, 0)])
    fill_stroke(ctx, hsv(200, 0.5, 0.85), INK, 3)
    if hair:
        ellipse(ctx, *D(fx, fy + 40), rx + 40, ry + 45)
        fill(ctx, HAIR)
        circle(ctx, *D(fx, fy + ry + 40), 70)
        fill(ctx, HAIR)
    # ears
    for ex in (fx - rx + 5, fx + rx - 5):
        ellipse(ctx, *D(ex, 480), 26, 42)
        fill_stroke(ctx, SKIN, SKIN_LINE, 3)
    ellipse(ctx, *D(fx, fy), rx, ry)
    fill_stroke(ctx, SKIN, SKIN_LINE, 4)
    if hair:
        # The fringe stays above the forehead, where the spa's pimples, stray hairs and the top of
        # the foam and mask are.
        ctx.new_sub_path()
        ellipse(ctx, *D(fx, fy + 250), rx + 5, 75)
        fill(ctx, HAIR)
    # eye holes: the eye whites and irises are separate images drawn below the face
    ctx.save()
    from cairo import OPERATOR_CLEAR
    ctx.set_operator(OPERATOR_CLEAR)
    for (x, y) in EYES:
        ellipse(ctx, *D(x, y), 50, 22)
        ctx.fill()
    ctx.restore()
    for (x, y) in EYES:
        ellipse(ctx, *D(x, y), 50, 22)
        stroke(ctx, SKIN_LINE, 3)
    if brows:
        # Lighter than the stray hairs the child plucks, so those stand out on them.
        for (x0, x1, y) in ((272, 348, 641), (466, 556, 645)):
            ctx.move_to(*D(x0, y - 6))
            ctx.curve_to(*D(x0 + 20, y + 10), *D(x1 - 20, y + 10), *D(x1, y - 4))
            stroke(ctx, mix(HAIR, SKIN, 0.45), 9)
    # nose
    ctx.move_to(*D(414, 560))
    ctx.curve_to(*D(400, 520), *D(395, 505), *D(410, 500))
    stroke(ctx, SKIN_LINE, 3)
    for dx in (-14, 14):
        circle(ctx, *D(412 + dx, 502), 4)
        fill(ctx, with_alpha(SKIN_LINE, 0.6))


def spa_bg(cv, row, m, man):
    festive_background(cv, 185, row.name, rays=False, dots=0)
    ctx, w, h = cv.ctx, cv.w, cv.h
    s = w / 12.0
    for i in range(13):
        for j in range(int(h / s) + 1):
            rrect(ctx, i * s + 2, j * s + 2, s - 4, s - 4, 4)
            fill(ctx, (1, 1, 1, 0.12))
    for x in (0.08, 0.92):
        for k in range(5):
            ellipse(ctx, w * x + (k - 2) * 12, h * 0.2 - k * 8, 10, 30)
            fill(ctx, hsv(120, 0.6, 0.6))


def spa_face(cv, row, m, man):
    face(cv, hair=True, brows=True)
    return 'notag' if False else None


def mv_face(cv, row, m, man):
    face(cv, hair=False, brows=False)


def eye_whites(px, py):
    def draw(cv, row, m, man):
        L = Local(px, py, cv.w, cv.h)
        for (x, y) in EYES:
            ellipse(cv.ctx, *L(x, y), 54, 26)
            fill(cv.ctx, WHITE)
        return 'notag'
    return draw


def irises(cv, row, m, man, colour=rgb255(110, 70, 40), px=408, py=576, size=1.0):
    L = Local(px, py, cv.w, cv.h)
    ctx = cv.ctx
    for (x, y) in EYES:
        cx, cy = L(x, y)
        circle(ctx, cx, cy, 19 * size)
        radial(ctx, cx, cy, 19 * size, mix(colour, WHITE, 0.3), colour)
        ctx.fill()
        circle(ctx, cx, cy, 8 * size)
        fill(ctx, INK)
        circle(ctx, cx - 6, cy - 6, 4)
        fill(ctx, WHITE)
    return 'notag'


def dark_circle(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.move_to(w * 0.05, h * 0.2)
    ctx.curve_to(w * 0.3, h * 1.0, w * 0.7, h * 1.0, w * 0.95, h * 0.2)
    ctx.curve_to(w * 0.7, h * 0.6, w * 0.3, h * 0.6, w * 0.05, h * 0.2)
    fill(ctx, (0.3, 0.2, 0.3, 0.55))
    return 'notag'


def lips(ctx, w, h, colour, outline=True):
    ctx.move_to(w * 0.05, h * 0.5)
    ctx.curve_to(w * 0.25, h * 0.05, w * 0.42, h * 0.15, w * 0.5, h * 0.3)
    ctx.curve_to(w * 0.58, h * 0.15, w * 0.75, h * 0.05, w * 0.95, h * 0.5)
    ctx.curve_to(w * 0.7, h * 1.0, w * 0.3, h * 1.0, w * 0.05, h * 0.5)
    fill_stroke(ctx, colour, mix(colour, INK, 0.5), max(1, h * 0.05)) if outline else fill(ctx, colour)
    ctx.move_to(w * 0.08, h * 0.5)
    ctx.curve_to(w * 0.35, h * 0.6, w * 0.65, h * 0.6, w * 0.92, h * 0.5)
    stroke(ctx, mix(colour, INK, 0.5), max(1, h * 0.04))


def sv_lips(cv, row, m, man):
    lips(cv.ctx, cv.w, cv.h, rgb255(220, 110, 120))
    return 'notag'


def dirt(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    r = util.rng(row.name)
    for _ in range(28 if w > 100 else 8):
        x, y = r.random() * w * 0.9 + w * 0.05, r.random() * h * 0.8 + h * 0.1
        if w > 100 and abs(x - w / 2) < w * 0.12:
            continue
        ellipse(ctx, x, y, 4 + r.random() * 9, 3 + r.random() * 6)
        fill(ctx, (0.42, 0.3, 0.18, 0.45))
    return 'notag'


def pimple(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    blast = 'Blast' in row.name
    circle(ctx, w / 2, h / 2, min(w, h) * 0.45)
    radial(ctx, w / 2, h / 2, min(w, h) * 0.45, (0.9, 0.3, 0.3, 0.9) if not blast else (0.9, 0.5, 0.5, 0.6), (0.9, 0.5, 0.5, 0))
    ctx.fill()
    if not blast:
        circle(ctx, w / 2, h / 2, min(w, h) * 0.14)
        fill(ctx, (1, 1, 0.85, 1))
    return 'notag'


def brow_hair(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    # A pale rim, then a near-black hair: findable on the eyebrow and on the skin alike.
    for colour, width in (((1, 0.95, 0.85, 0.8), max(4, w * 0.55)), (rgb255(20, 12, 8), max(2, w * 0.3))):
        ctx.move_to(w * 0.3, h * 0.95)
        ctx.curve_to(w * 0.2, h * 0.6, w * 0.8, h * 0.4, w * 0.7, h * 0.05)
        stroke(ctx, colour, width)
    return 'notag'


def face_cover(cv, row, m, man):
    """Face mask or soap foam: covers the whole grid of hidden dots, with eye holes."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    soap = 'Sop' in row.name
    L = Local(403, 550, w, h)
    ellipse(ctx, w / 2, h / 2, w / 2 - 2, h / 2 - 2)
    if soap:
        fill(ctx, (1, 1, 1, 0.92))
        r = util.rng(row.name)
        for _ in range(70):
            a, d = r.random() * 2 * math.pi, r.random()
            x, y = w / 2 + math.cos(a) * d * w * 0.45, h / 2 + math.sin(a) * d * h * 0.45
            circle(ctx, x, y, 6 + r.random() * 14)
            fill_stroke(ctx, (0.92, 0.97, 1, 0.9), (0.6, 0.8, 0.95, 0.9), 1.5)
    else:
        linear(ctx, 0, 0, 0, h, [(0, rgb255(150, 220, 160, 0.95)), (1, rgb255(120, 200, 140, 0.95))])
        ctx.fill()
        r = util.rng(row.name)
        for _ in range(40):
            circle(ctx, r.random() * w, r.random() * h, 3 + r.random() * 5)
            fill(ctx, rgb255(250, 150, 190, 0.8))
    from cairo import OPERATOR_CLEAR
    ctx.save()
    ctx.set_operator(OPERATOR_CLEAR)
    for (x, y) in EYES:
        ellipse(ctx, *L(x, y), 48, 20)
        ctx.fill()
    ctx.restore()
    fit_text(ctx, 'SOAP FOAM' if soap else 'FACE MASK', w / 2, h * 0.12, w * 0.6, 16, (0.2, 0.35, 0.3, 0.8))
    return 'notag'


def tool_panel(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 2, 2, w - 4, h - 4, 24)
    linear(ctx, 0, 0, 0, h, [(0, hsv(185, 0.25, 1, 0.95)), (1, hsv(190, 0.6, 0.8, 0.95))])
    ctx.fill_preserve()
    stroke(ctx, hsv(190, 0.8, 0.5), 4)
    return 'notag'


def page_arrow(cv, row, m, man):
    """Points left; the game mirrors it for the next-page arrow."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    circle(ctx, w / 2, h / 2, min(w, h) / 2 - 2)
    fill_stroke(ctx, hsv(190, 0.7, 0.9), WHITE, 3)
    poly(ctx, [(w * 0.25, h / 2), (w * 0.62, h * 0.22), (w * 0.62, h * 0.78)])
    fill(ctx, WHITE)
    return 'notag'


# ---------------------------------------------------------------- tools

def soap(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, w * 0.08, h * 0.15, w * 0.84, h * 0.7, h * 0.3)
    linear(ctx, 0, 0, 0, h, [(0, rgb255(255, 200, 230)), (1, rgb255(240, 140, 190))])
    ctx.fill_preserve()
    stroke(ctx, rgb255(180, 80, 130), 2.5)
    fit_text(ctx, 'SOAP', w / 2, h / 2, w * 0.6, h * 0.3, WHITE, outline=rgb255(180, 80, 130))
    for k in range(3):
        circle(ctx, w * (0.2 + 0.3 * k), h * 0.12, h * 0.08)
        fill_stroke(ctx, (1, 1, 1, 0.7), rgb255(120, 180, 230), 1.5)
    return 'notag'


def dish(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ellipse(ctx, w / 2, h * 0.6, w * 0.48, h * 0.35)
    fill_stroke(ctx, rgb255(200, 230, 245), rgb255(80, 130, 160), 3)
    ellipse(ctx, w / 2, h * 0.5, w * 0.38, h * 0.2)
    fill(ctx, rgb255(170, 210, 235))
    return 'notag'


def towel(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, w * 0.05, h * 0.1, w * 0.9, h * 0.8, 10)
    fill_stroke(ctx, rgb255(250, 250, 255), rgb255(120, 140, 200), 3)
    for k in range(3):
        ctx.rectangle(w * 0.05, h * (0.25 + 0.2 * k), w * 0.9, h * 0.07)
        fill(ctx, rgb255(120, 160, 240, 0.8))
    fit_text(ctx, 'TOWEL', w / 2, h * 0.82, w * 0.6, h * 0.14, rgb255(80, 100, 170))
    return 'notag' if w < 140 else None


def shower(cv, row, m, man):
    """Hand shower: head at the upper left, handle towards the lower right."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    hx, hy, R = w * 0.28, h * 0.25, min(w, h) * 0.22
    ctx.move_to(hx, hy)
    ctx.line_to(w * 0.85, h * 0.92)
    stroke(ctx, rgb255(150, 160, 175), min(w, h) * 0.12)
    ctx.move_to(hx, hy)
    ctx.line_to(w * 0.85, h * 0.92)
    stroke(ctx, rgb255(210, 220, 230), min(w, h) * 0.07)
    circle(ctx, hx, hy, R)
    fill_stroke(ctx, rgb255(200, 210, 225), rgb255(90, 100, 120), 3)
    for i in range(7):
        a = i * 2 * math.pi / 7
        circle(ctx, hx + R * 0.55 * math.cos(a), hy + R * 0.55 * math.sin(a), R * 0.09)
        fill(ctx, rgb255(60, 120, 200))
    circle(ctx, hx, hy, R * 0.09)
    fill(ctx, rgb255(60, 120, 200))
    return 'notag'


def bowl(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ellipse(ctx, w / 2, h * 0.38, w * 0.42, h * 0.14)
    fill(ctx, rgb255(140, 210, 150))
    ctx.new_sub_path()
    ctx.move_to(w * 0.06, h * 0.38)
    ctx.curve_to(w * 0.1, h * 1.0, w * 0.9, h * 1.0, w * 0.94, h * 0.38)
    ctx.close_path()
    fill_stroke(ctx, rgb255(250, 160, 200), rgb255(170, 70, 120), 3)
    fit_text(ctx, 'MASK', w / 2, h * 0.68, w * 0.5, h * 0.2, WHITE)
    return 'notag'


def brush(tip_left=True):
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        tx, ty = (w * 0.3, h * 0.12) if tip_left else (w * 0.5, h * 0.1)
        ctx.move_to(tx, ty + h * 0.18)
        ctx.line_to(w * 0.6, h * 0.95)
        stroke(ctx, rgb255(230, 120, 170), max(4, w * 0.2))
        ellipse(ctx, tx, ty + h * 0.06, w * 0.22, h * 0.1)
        fill_stroke(ctx, rgb255(140, 210, 150), rgb255(60, 120, 70), 2)
        return 'notag'
    return draw


def plate(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ellipse(ctx, w / 2, h / 2, w * 0.48, h * 0.42)
    fill_stroke(ctx, WHITE, rgb255(150, 160, 180), 3)
    ellipse(ctx, w / 2, h / 2, w * 0.36, h * 0.28)
    stroke(ctx, rgb255(200, 205, 220), 2)
    return 'notag'


def cucumber(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    R = min(w, h) / 2 - 1
    circle(ctx, w / 2, h / 2, R)
    fill(ctx, rgb255(60, 140, 50))
    circle(ctx, w / 2, h / 2, R * 0.85)
    fill(ctx, rgb255(200, 240, 170))
    for i in range(8):
        a = i * math.pi / 4
        ellipse(ctx, w / 2 + R * 0.45 * math.cos(a), h / 2 + R * 0.45 * math.sin(a), R * 0.08, R * 0.05)
        fill(ctx, rgb255(240, 250, 220))
    return 'notag'


def stick_tool(kind, layout):
    """Thin tools. layout 'panel': upright; 'left': tip at the left end; 'upleft': tip upper left."""
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        if layout == 'panel':
            tip, end = (w / 2, h * 0.13), (w / 2, h * 0.95)
        elif layout == 'left':
            tip, end = (w * 0.1, h / 2), (w * 0.97, h / 2)
        else:
            tip, end = (w * 0.16, h * 0.12), (w * 0.9, h * 0.95)
        # Bold enough to be seen on the panel and in the hand by a child.
        th = max(8, w * 0.4) if layout == 'panel' else max(8, min(w, h) * 0.3)
        metal = rgb255(180, 190, 205)
        ctx.move_to(*tip)
        ctx.line_to(*end)
        if kind == 'remover':
            stroke(ctx, rgb255(90, 100, 120), th * 0.9)
            ctx.move_to(*tip)
            ctx.line_to(*end)
            stroke(ctx, metal, th * 0.5)
            circle(ctx, tip[0], tip[1], th * 0.7)
            stroke(ctx, rgb255(90, 100, 120), max(2, th * 0.3))
        elif kind == 'swab':
            stroke(ctx, rgb255(120, 190, 240), th * 0.45)
            ellipse(ctx, tip[0], tip[1], th * 0.6, th * 0.9)
            fill_stroke(ctx, WHITE, rgb255(150, 150, 170), 1.5)
        elif kind == 'spray':
            pass
        return 'notag'
    return draw


def tweezers(layout, shut=False):
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        metal, dark = rgb255(200, 205, 215), rgb255(80, 85, 100)
        if layout == 'panel':
            base, tip = (w / 2, h * 0.95), (w / 2, h * 0.06)
            spread = (w * 0.28, 0)
        else:
            base, tip = (w * 0.95, h / 2), (w * 0.05, h / 2)
            spread = (0, 0.04 * h if shut else h * 0.3)
        for sgn in (-1, 1):
            ctx.move_to(*base)
            ctx.line_to(tip[0] + sgn * spread[0] * 0.5, tip[1] + sgn * spread[1] * 0.5)
            stroke(ctx, dark, max(8, min(w, h) * 0.2))
            ctx.move_to(*base)
            ctx.line_to(tip[0] + sgn * spread[0] * 0.5, tip[1] + sgn * spread[1] * 0.5)
            stroke(ctx, metal, max(5, min(w, h) * 0.12))
        if layout != 'panel':
            fit_text(ctx, 'SHUT' if shut else 'OPEN', w * 0.65, h * 0.15, w * 0.3, h * 0.16, dark)
        return 'notag'
    return draw


def eye_mask(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.move_to(w * 0.05, h * 0.5)
    ctx.curve_to(w * 0.05, h * 0.0, w * 0.95, h * 0.0, w * 0.95, h * 0.45)
    ctx.curve_to(w * 0.95, h * 1.0, w * 0.05, h * 1.0, w * 0.05, h * 0.5)
    fill_stroke(ctx, rgb255(150, 200, 250), rgb255(60, 100, 170), 2.5)
    ctx.move_to(w * 0.15, h * 0.5)
    ctx.curve_to(w * 0.15, h * 0.2, w * 0.85, h * 0.2, w * 0.85, h * 0.47)
    ctx.set_dash([4, 3])
    stroke(ctx, WHITE, 1.5)
    ctx.set_dash([])
    return 'notag'


def nose_strip(panel):
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        if panel:
            rrect(ctx, w * 0.1, h * 0.05, w * 0.8, h * 0.9, 8)
            fill_stroke(ctx, rgb255(250, 230, 240), rgb255(200, 100, 150), 2.5)
        ctx.move_to(w * (0.18 if panel else 0.02), h * 0.25)
        ctx.curve_to(w * 0.4, h * 0.4, w * 0.6, h * 0.4, w * (0.82 if panel else 0.98), h * 0.25)
        ctx.line_to(w * (0.82 if panel else 0.98), h * 0.75)
        ctx.curve_to(w * 0.6, h * 0.6, w * 0.4, h * 0.6, w * (0.18 if panel else 0.02), h * 0.75)
        ctx.close_path()
        fill_stroke(ctx, WHITE, rgb255(120, 120, 150), 2)
        return 'notag'
    return draw


def steamer(in_hand):
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        # body low on the right, the nozzle reaching to (71, 181) measured from the lower left
        nx, ny = (71.0 / 180 * w, h - 181.0 / 200 * h) if in_hand else (w * 0.3, h * 0.15)
        rrect(ctx, w * 0.35, h * 0.45, w * 0.6, h * 0.5, 14)
        fill_stroke(ctx, rgb255(240, 240, 250), rgb255(110, 110, 140), 3)
        ctx.move_to(w * 0.45, h * 0.5)
        ctx.line_to(nx + 6, ny + 8)
        stroke(ctx, rgb255(110, 110, 140), max(6, w * 0.07))
        circle(ctx, nx, ny, max(5, w * 0.05))
        fill(ctx, rgb255(60, 60, 90))
        fit_text(ctx, 'STEAM', w * 0.65, h * 0.7, w * 0.5, h * 0.12, rgb255(90, 90, 130))
        return 'notag'
    return draw


def spray(in_hand):
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        rrect(ctx, w * 0.25, h * 0.3, w * 0.6, h * 0.67, 10)
        fill_stroke(ctx, rgb255(170, 220, 250, 0.95), rgb255(60, 120, 170), 3)
        rrect(ctx, w * 0.35, h * 0.13, w * 0.4, h * 0.2, 5)
        fill_stroke(ctx, rgb255(250, 250, 255), rgb255(60, 120, 170), 2)
        nx, ny = (20.0 / 80 * w, h - 145.0 / 170 * h) if in_hand else (w * 0.2, h * 0.18)
        ctx.move_to(w * 0.38, ny)
        ctx.line_to(nx, ny)
        stroke(ctx, rgb255(60, 120, 170), max(4, w * 0.08))
        return 'notag'
    return draw


def water_drop(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.move_to(w / 2, 1)
    ctx.curve_to(w * 0.95, h * 0.55, w * 0.95, h * 0.98, w / 2, h * 0.98)
    ctx.curve_to(w * 0.05, h * 0.98, w * 0.05, h * 0.55, w / 2, 1)
    radial(ctx, w * 0.4, h * 0.65, w * 0.6, (0.9, 0.97, 1, 0.95), (0.4, 0.7, 0.95, 0.85))
    ctx.fill()
    return 'notag'


def close_normal(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    circle(ctx, w / 2, h / 2, min(w, h) / 2 - 1)
    fill_stroke(ctx, (0.6, 0.6, 0.65, 0.8), (0.3, 0.3, 0.35, 1), 2)
    return 'notag'


def dummy_dot(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    radial(ctx, w / 2, h / 2, min(w, h) / 2, (1, 1, 1, 1), (1, 1, 1, 0), r0=min(w, h) * 0.3)
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    return 'notag'


def hint_arrow(cv, row, m, man):
    """Tip at the left middle (the node's anchor is there)."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    from .canvas import arrow
    arrow(ctx, w - 2, h / 2, 2, h / 2, h * 0.45)
    fill_stroke(ctx, rgb255(255, 220, 40), rgb255(200, 80, 0), 3)
    return 'notag'


# ---------------------------------------------------------------- makeup

def mv_bg(cv, row, m, man):
    festive_background(cv, 330, row.name, rays=False)
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, w * 0.12, h * 0.12, w * 0.76, h * 0.82, 60)
    stroke(ctx, rgb255(255, 215, 120), 18)


def mv_eyebrow(cv, row, m, man):
    L = Local(407, 639, cv.w, cv.h)
    ctx = cv.ctx
    for (x0, x1, y) in ((272, 348, 641), (466, 556, 645)):
        ctx.move_to(*L(x0, y - 6))
        ctx.curve_to(*L(x0 + 20, y + 10), *L(x1 - 20, y + 10), *L(x1, y - 4))
        stroke(ctx, HAIR, 9)
    return 'notag'


def eyelashes(ctx, L, colour, n):
    """Lash line along the upper lid of each eye, lashes fanning outwards."""
    length = 7 + (n % 4) * 3
    for (x, y) in EYES:
        cx, cy = L(x, y)
        ctx.new_path()
        for k in range(21):
            a = math.pi + k * math.pi / 20
            (ctx.move_to if k == 0 else ctx.line_to)(cx + 52 * math.cos(a), cy + 24 * math.sin(a))
        stroke(ctx, colour, 4)
        for k in range(1, 10):
            a = math.pi + k * math.pi / 10
            x0, y0 = cx + 52 * math.cos(a), cy + 24 * math.sin(a)
            ctx.move_to(x0, y0)
            ctx.line_to(x0 + length * 0.6 * math.cos(a), y0 + length * math.sin(a) - 2)
            stroke(ctx, colour, 2.5)


def shadow(ctx, L, colour):
    for (x, y) in EYES:
        cx, cy = L(x, y + 22)
        ellipse(ctx, cx, cy, 52, 16)
        radial(ctx, cx, cy, 52, with_alpha(colour, 0.9), with_alpha(colour, 0.05))
        ctx.fill()


def blush(ctx, L, colour):
    for x in (300, 520):
        cx, cy = L(x, 490)
        circle(ctx, cx, cy, 38)
        radial(ctx, cx, cy, 38, with_alpha(colour, 0.75), with_alpha(colour, 0))
        ctx.fill()


def earrings(ctx, L, colour, n, hang=60):
    for x in (247, 567):
        cx, cy = L(x, 455)
        ctx.move_to(cx, cy)
        ctx.line_to(cx, cy + hang * 0.4)
        stroke(ctx, rgb255(220, 180, 60), 2.5)
        if n % 3 == 1:
            circle(ctx, cx, cy + hang * 0.75, hang * 0.35)
            stroke(ctx, colour, 4)
        elif n % 3 == 2:
            ctx.move_to(cx, cy + hang * 0.35)
            ctx.line_to(cx + hang * 0.25, cy + hang * 0.75)
            ctx.line_to(cx, cy + hang * 1.1)
            ctx.line_to(cx - hang * 0.25, cy + hang * 0.75)
            ctx.close_path()
            fill_stroke(ctx, colour, INK, 1.5)
        else:
            star(ctx, cx, cy + hang * 0.7, hang * 0.3)
            fill_stroke(ctx, colour, INK, 1.5)


def necklace(ctx, w, h, colour, n):
    ctx.new_sub_path()
    ctx.arc(w / 2, h * 0.05, w * 0.38, 0.3, math.pi - 0.3)
    stroke(ctx, rgb255(220, 180, 60), 4)
    for k in range(11):
        a = 0.35 + k * (math.pi - 0.7) / 10
        x, y = w / 2 + w * 0.38 * math.cos(a), h * 0.05 + w * 0.38 * math.sin(a)
        circle(ctx, x, y, 5 + (k == 5) * 8 + (n % 3))
        fill_stroke(ctx, colour if k % 2 == 0 else WHITE, INK, 1)


def hair_style(ctx, w, h, colour, n):
    """Hair over the face layer, around the head oval (it must not cover the face)."""
    fx, fy, rx, ry = FACE
    sx, sy = w / 768.0, h / 1024.0
    ctx.save()
    ctx.scale(sx, sy)
    D = lambda x, y: (x, 1024 - y)
    ctx.new_path()
    ellipse(ctx, *D(fx, fy + 60), rx + 45, ry + 50)
    if n % 3 == 1:       # long hair down the sides
        ctx.rectangle(fx - rx - 45, 1024 - (fy + 40), 2 * rx + 90, 330)
    elif n % 3 == 2:     # bun on top
        circle(ctx, *D(fx, fy + ry + 70), 75)
    else:                # curls around
        for k in range(10):
            a = math.pi * (0.05 + 0.09 * k)
            circle(ctx, *D(fx + (rx + 40) * math.cos(a), fy + 40 + (ry + 40) * math.sin(a)), 45)
    ctx.set_fill_rule(0)
    fill(ctx, colour)
    # cut the face out again, with a fringe line
    ctx.save()
    from cairo import OPERATOR_CLEAR
    ctx.set_operator(OPERATOR_CLEAR)
    ellipse(ctx, *D(fx, fy - 20), rx - 4, ry - 30)
    ctx.fill()
    ctx.rectangle(fx - rx + 10, 1024 - (fy + 20), 2 * rx - 20, 330)
    ctx.fill()
    ctx.restore()
    ctx.restore()


def tika(ctx, w, h, colour, n):
    if n % 2:
        circle(ctx, w / 2, h / 2, min(w, h) * 0.35)
    else:
        ctx.move_to(w / 2, h * 0.05)
        ctx.curve_to(w * 0.95, h * 0.6, w * 0.7, h * 0.95, w / 2, h * 0.95)
        ctx.curve_to(w * 0.3, h * 0.95, w * 0.05, h * 0.6, w / 2, h * 0.05)
    fill_stroke(ctx, colour, rgb255(120, 20, 20), 1.5)


def nose_ring(ctx, w, h, colour, n):
    rx, ry = w * 0.14, h * 0.16
    cx, cy = rx + 4, h - ry - 4
    ellipse(ctx, cx, cy, rx, ry)
    stroke(ctx, rgb255(220, 180, 60), 3)
    circle(ctx, cx + rx, cy, 5)
    fill(ctx, colour)
    ctx.move_to(cx + rx * 0.7, cy - ry * 0.7)
    ctx.curve_to(w * 0.5, h * 0.9, w * 0.8, h * 0.5, w * 0.95, h * 0.05)
    ctx.set_dash([3, 3])
    stroke(ctx, rgb255(220, 180, 60), 2)
    ctx.set_dash([])


CATEGORY_ITEMS = {
    'Eyeball': 'eyeball', 'Eyelash': 'eyelash', 'Eyeshadow': 'eyeshadow', 'Blash': 'blush', 'Lips': 'lips',
    'Earing': 'earring', 'Neclash': 'necklace', 'Hair': 'hair', 'Tika': 'tika', 'Nuth': 'nath'}
USE_PLACES = {'eyeball': (408, 577), 'eyelash': (406, 586), 'eyeshadow': (406, 600), 'blush': (410, 492),
              'lips': (404, 424), 'earring': (398, 447)}


def makeup_use(cv, row, m, man):
    what = CATEGORY_ITEMS[m.group(1)]
    n = int(m.group(2))
    ctx, w, h = cv.ctx, cv.w, cv.h
    colour = style_colour(n) if n else None
    L = Local(*USE_PLACES.get(what, (0, 0)), w, h)
    if what == 'eyeball':
        return irises(cv, row, m, man, colour=colour or rgb255(110, 70, 40), px=408, py=577)
    if n == 0 and what != 'lips' and what != 'hair':
        return 'notag'   # bare face: nothing of this category
    if what == 'eyelash':
        eyelashes(ctx, L, mix(colour, INK, 0.6), n)
    elif what == 'eyeshadow':
        shadow(ctx, L, colour)
    elif what == 'blush':
        blush(ctx, L, mix(colour, rgb255(255, 90, 130), 0.65))
    elif what == 'lips':
        lips(ctx, w, h, colour or rgb255(220, 120, 125))
    elif what == 'earring':
        earrings(ctx, L, colour, n)
    elif what == 'necklace':
        necklace(ctx, w, h, colour, n)
    elif what == 'hair':
        hair_style(ctx, w, h, mix(colour, HAIR, 0.65) if n else HAIR, n)
        return None
    elif what == 'tika':
        tika(ctx, w, h, colour, n)
    elif what == 'nath':
        nose_ring(ctx, w, h, colour, n)
    return 'notag'


def item_icon(what, n, ctx, w, h):
    """A category's item drawn large on a thumbnail."""
    colour = style_colour(n)
    s = min(w, h)
    if what == 'eyeball':
        ellipse(ctx, w / 2, h * 0.45, s * 0.38, s * 0.22)
        fill_stroke(ctx, WHITE, INK, 2)
        circle(ctx, w / 2, h * 0.45, s * 0.17)
        fill(ctx, colour)
        circle(ctx, w / 2, h * 0.45, s * 0.07)
        fill(ctx, INK)
    elif what == 'eyelash':
        ctx.new_sub_path()
        ctx.arc(w / 2, h * 0.75, s * 0.4, math.pi * 1.1, math.pi * 1.9)
        stroke(ctx, mix(colour, INK, 0.5), 3)
        for k in range(7):
            a = math.pi * (1.15 + 0.1 * k)
            x0, y0 = w / 2 + s * 0.4 * math.cos(a), h * 0.75 + s * 0.4 * math.sin(a)
            ctx.move_to(x0, y0)
            ctx.line_to(x0 + (8 + n) * math.cos(a), y0 + (8 + n) * math.sin(a))
            stroke(ctx, mix(colour, INK, 0.5), 2.5)
    elif what in ('eyeshadow', 'blush'):
        circle(ctx, w / 2, h * 0.45, s * 0.32)
        fill_stroke(ctx, colour, INK, 2)
        circle(ctx, w / 2 - s * 0.1, h * 0.38, s * 0.08)
        fill(ctx, (1, 1, 1, 0.5))
    elif what == 'lips':
        ctx.save()
        ctx.translate(w * 0.15, h * 0.25)
        lips(ctx, w * 0.7, h * 0.4, colour)
        ctx.restore()
    elif what == 'earring':
        circle(ctx, w / 2, h * 0.5, s * 0.22)
        stroke(ctx, colour, 6)
        circle(ctx, w / 2, h * 0.22, s * 0.05)
        fill(ctx, rgb255(220, 180, 60))
    elif what == 'necklace':
        ctx.save()
        ctx.translate(w * 0.1, h * 0.1)
        necklace(ctx, w * 0.8, h * 0.7, colour, n)
        ctx.restore()
    elif what == 'hair':
        ellipse(ctx, w / 2, h * 0.45, s * 0.35, s * 0.38)
        fill(ctx, mix(colour, HAIR, 0.55))
        ellipse(ctx, w / 2, h * 0.55, s * 0.22, s * 0.26)
        fill(ctx, SKIN)
    elif what == 'tika':
        ctx.save()
        ctx.translate(w * 0.3, h * 0.15)
        tika(ctx, w * 0.4, h * 0.55, colour, n)
        ctx.restore()
    elif what == 'nath':
        circle(ctx, w / 2, h * 0.45, s * 0.25)
        stroke(ctx, rgb255(220, 180, 60), 5)
        circle(ctx, w / 2 + s * 0.25, h * 0.45, s * 0.07)
        fill(ctx, colour)


def makeup_thumb(cv, row, m, man):
    what = CATEGORY_ITEMS[m.group(1)]
    n = int(m.group(2))
    thumbnail(cv, row, hue=330, inner=lambda ctx, w, h: item_icon(what, n, ctx, w, h))
    fit_text(cv.ctx, str(n), cv.w * 0.82, cv.h * 0.18, cv.w * 0.25, cv.h * 0.16, rgb255(150, 30, 90))


def bar(hue):
    def draw(cv, row, m, man):
        ctx, w, h = cv.ctx, cv.w, cv.h
        rrect(ctx, 2, 2, w - 4, h - 4, min(w, h) * 0.2)
        linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.3, 1, 0.95)), (1, hsv(hue, 0.7, 0.8, 0.95))])
        ctx.fill_preserve()
        stroke(ctx, hsv(hue, 0.8, 0.5), 4)
    return draw


RULES = [
    (r'^Spa_bg\.png$', spa_bg),
    (r'^SV_charecter\.png$', spa_face),
    (r'^MV_charecter\.png$', mv_face),
    (r'^SV_eyew\.png$', eye_whites(411, 577)),
    (r'^MV_eyew\.png$', eye_whites(409, 577)),
    (r'^SV_eye_ball\.png$', irises),
    (r'^Char_Black_CircleL\.png$', dark_circle),
    (r'^SV_lips\.png$', sv_lips),
    (r'^Char_Dirt(L|Nose)\.png$', dirt),
    (r'^Character_pimpal(Blast)?\.png$', pimple),
    (r'^IEyeBro_Cut_L\d+\.png$', brow_hair),
    (r'^Char_(Green_Pink2|Mask_Sop2)\.png$', face_cover),
    (r'^Makeup_tool_panel2\.png$', tool_panel),
    (r'^Makeup_next2\.png$', page_arrow),
    (r'^SV_Shop(pnl|USe)\.png$', soap),
    (r'^SV_ShopBox\.png$', dish),
    (r'^(Panal|Use)_towel\.png$', towel),
    (r'^(Panal|Use)_shower\.png$', shower),
    (r'^Panal_Pink_mask\.png$', bowl),
    (r'^Panal_Pink_Stick\.png$', brush(tip_left=False)),
    (r'^Panal_Pink_StickUse\.png$', brush(tip_left=True)),
    (r'^SV_plate\.png$', plate),
    (r'^SV_kakakdi_(thumb|use)\.png$', cucumber),
    (r'^SV_PimpleRemover\.png$', stick_tool('remover', 'panel')),
    (r'^Use_Pimple_Remover\.png$', stick_tool('remover', 'left')),
    (r'^SV_panalstick\.png$', stick_tool('swab', 'panel')),
    (r'^SV_Panalusse\.png$', stick_tool('swab', 'upleft')),
    (r'^Panal_EyeMask_L\.png$', eye_mask),
    (r'^Panal_Eyebro_Cliper\.png$', tweezers('panel')),
    (r'^Use_EyeClipper2_1\.png$', tweezers('hand', shut=False)),
    (r'^Use_EyeClipper2_2\.png$', tweezers('hand', shut=True)),
    (r'^Panal_Nosethamb\.png$', nose_strip(True)),
    (r'^SV_Nosemask\.png$', nose_strip(False)),
    (r'^SV_stemer_thamb\.png$', steamer(False)),
    (r'^Use_steamer\.png$', steamer(True)),
    (r'^SV_sprey\.png$', spray(False)),
    (r'^SV_spreyUse\.png$', spray(True)),
    (r'^Water_Drop\.png$', water_drop),
    (r'^CloseNormal\.png$', close_normal),
    (r'^dummy_dot\.png$', dummy_dot),
    (r'^HInt_arrow\.png$', hint_arrow),
    (r'^MV_bg\.png$', mv_bg),
    (r'^MV_eyebrow\.png$', mv_eyebrow),
    (r'^MV_penal\.png$', bar(330)),
    (r'^MV_(Eyeball|Eyelash|Eyeshadow|Blash|Lips|Earing|Neclash|Hair|Tika|Nuth)_Use_(\d+)\.png$', makeup_use),
    (r'^MV_(Eyeball|Eyelash|Blash|Lips|Earing|Neclash|Hair|Nuth)_Thumb_(\d+)\.png$', makeup_thumb),
    (r'^MV_(Eyeshadow)_thumb1_(\d+)\.png$', makeup_thumb),
    (r'^MV_Thumb_(Tika)_(\d+)\.png$', makeup_thumb),
]
