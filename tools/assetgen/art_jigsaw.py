"""Jigsaw: 22 level pictures and their pieces. Each piece image is centred on its target position
and shows its cell of the picture with tabs and blanks, so placed pieces tile the picture exactly."""
import re

import cairo

from . import util
from .art_common import lamp, thumbnail
from .canvas import (INK, WHITE, circle, ellipse, fill, fill_stroke, fit_text, hsv, linear, poly, rgb255, rrect, star,
                     stroke, text)

PICTURE_CENTRE = (385, 594)
TARGETS = {
    'easy': [(257, 664), (526, 712), (263, 466), (530, 515)],
    'normal': [(212, 665), (441, 710), (616, 670), (216, 462), (389, 508), (556, 470)],
    'hard': [(190, 731), (421, 766), (616, 735), (194, 595), (379, 591), (568, 600), (152, 462), (376, 426), (612, 463)]}
GRID = {'easy': (2, 2), 'normal': (3, 2), 'hard': (3, 3)}
SHADOW_KIND = {'Easy_Shadow.png': 'easy', 'normal_Shadow.png': 'normal', 'Hard_Shadow.png': 'hard'}
PIECE = re.compile(r'^(easy|normal|hard)_(use|thumb)_(\d+)_(\d+)\.png$')


def picture_size(man, level):
    r = man.get('main_image_%d.png' % level) if man else None
    return (r.width, r.height) if r and r.width > 0 else (600, 460)


def cells(kind, pw, ph):
    """Cell rectangles (design x0, y0, x1, y1) between the midlines of neighbouring targets."""
    cols, rows = GRID[kind]
    t = TARGETS[kind]
    l, b = PICTURE_CENTRE[0] - pw / 2.0, PICTURE_CENTRE[1] - ph / 2.0
    r, top = l + pw, b + ph
    cx = [sum(t[rr * cols + c][0] for rr in range(rows)) / float(rows) for c in range(cols)]
    cy = [sum(t[rr * cols + c][1] for c in range(cols)) / float(cols) for rr in range(rows)]
    xs = [l] + [(cx[i] + cx[i + 1]) / 2 for i in range(cols - 1)] + [r]
    ys = [top] + [(cy[i] + cy[i + 1]) / 2 for i in range(rows - 1)] + [b]
    return [(xs[c], ys[rr + 1], xs[c + 1], ys[rr]) for rr in range(rows) for c in range(cols)]


def tabs(kind, pw, ph, sizes):
    """Tabs as (owner index, other index, centre x, centre y, radius) in design units. The tab sits on
    the shared edge's midpoint, pushed into the neighbour, and never reaches past the owner's image."""
    cols, rows = GRID[kind]
    cs = cells(kind, pw, ph)
    t = TARGETS[kind]
    out = []
    for rr in range(rows):
        for c in range(cols):
            i = rr * cols + c
            x0, y0, x1, y1 = cs[i]
            if c + 1 < cols:
                j = i + 1
                own, oth = (i, j) if (rr + c) % 2 == 0 else (j, i)
                ex, ey = x1, (max(y0, cs[j][1]) + min(y1, cs[j][3])) / 2
                sgn = 1 if own == i else -1
                margin = sizes[own][0] / 2.0 - abs(ex - t[own][0])
                rad = max(0, min(16, (margin - 2) / 1.5))
                if rad >= 6:
                    out.append((own, oth, ex + sgn * rad * 0.5, ey, rad))
            if rr + 1 < rows:
                j = i + cols
                own, oth = (i, j) if (rr + c) % 2 == 1 else (j, i)
                ex, ey = (max(x0, cs[j][0]) + min(x1, cs[j][2])) / 2, y0
                sgn = -1 if own == i else 1
                margin = sizes[own][1] / 2.0 - abs(ey - t[own][1])
                rad = max(0, min(16, (margin - 2) / 1.5))
                if rad >= 6:
                    out.append((own, oth, ex, ey + sgn * rad * 0.5, rad))
    return out


_PICTURES = {}


def picture(level, pw, ph):
    key = (level, pw, ph)
    if key not in _PICTURES:
        s = cairo.ImageSurface(cairo.FORMAT_ARGB32, pw, ph)
        draw_picture(cairo.Context(s), level, pw, ph)
        _PICTURES[key] = s
    return _PICTURES[key]


def draw_picture(ctx, level, w, h):
    """A festive scene per level, busy everywhere, so every piece shows something of its own."""
    hue = (level * 47) % 360
    r = util.rng('jigsaw-%d' % level)
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.6, 0.95)), (0.65, hsv(hue + 40, 0.45, 1)), (1, hsv(hue + 90, 0.7, 0.6))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    # colour wash that changes across the picture
    linear(ctx, 0, 0, w, 0, [(0, hsv(hue + 180, 0.7, 1, 0.25)), (1, hsv(hue + 270, 0.7, 1, 0.25))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    circle(ctx, w * (0.15 + 0.7 * r.random()), h * 0.2, h * 0.11)
    fill_stroke(ctx, rgb255(255, 240, 150), rgb255(230, 160, 40), 4)
    ground = h * 0.7
    ctx.rectangle(0, ground, w, h - ground)
    fill(ctx, hsv(hue + 120, 0.6, 0.55))
    # houses along the ground
    x = 10
    while x < w - 40:
        bw, bh = 60 + r.random() * 60, 60 + r.random() * 90
        ctx.rectangle(x, ground - bh, bw, bh)
        fill_stroke(ctx, hsv(hue + r.random() * 120, 0.5, 0.9), INK, 2)
        poly(ctx, [(x - 6, ground - bh), (x + bw / 2, ground - bh - 35), (x + bw + 6, ground - bh)])
        fill_stroke(ctx, hsv(hue + 200, 0.7, 0.7), INK, 2)
        ctx.rectangle(x + bw * 0.35, ground - 30, bw * 0.3, 30)
        fill(ctx, rgb255(90, 50, 30))
        x += bw + 14 + r.random() * 20
    for k in range(int(w / 60)):
        lamp(ctx, 30 + k * 60, ground + 35 + (k % 2) * 25, 26, hue=hue + 30 * k)
    for _ in range(14):
        star(ctx, r.random() * w, r.random() * ground * 0.6, 6 + r.random() * 10)
        fill(ctx, hsv(hue + 60 * r.randint(0, 5), 0.5, 1))
    for _ in range(6):
        x, y = r.random() * w, ground * (0.35 + 0.3 * r.random())
        ellipse(ctx, x, y, 14, 18)
        fill_stroke(ctx, hsv(r.random() * 360, 0.7, 1), INK, 1.5)
        ctx.move_to(x, y + 18)
        ctx.line_to(x + 4, y + 45)
        stroke(ctx, INK, 1)
    text(ctx, str(level), w * 0.88, h * 0.14, h * 0.18, WHITE, outline=INK, outline_width=4)
    text(ctx, 'Picture %d' % level, w / 2, h * 0.94, h * 0.05, WHITE, outline=INK, outline_width=2)


def piece_surface(kind, level, n, w, h, man):
    pw, ph = picture_size(man, level)
    t = TARGETS[kind]
    i = n - 1
    sizes = []
    for k in range(len(t)):
        row = man.get('%s_use_%d_%d.png' % (kind, level, k + 1)) if man else None
        sizes.append((row.width, row.height) if row else (w, h))
    sizes[i] = (w, h)
    cs = cells(kind, pw, ph)
    tx, ty = t[i]
    # design -> this image's pixels
    ox, oy = tx - w / 2.0, ty + h / 2.0
    P = lambda x, y: (x - ox, oy - y)
    pic = picture(level, pw, ph)
    px0, py0 = P(PICTURE_CENTRE[0] - pw / 2.0, PICTURE_CENTRE[1] + ph / 2.0)
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(s)
    x0, y0, x1, y1 = cs[i]
    ax, ay = P(x0, y1)
    bx, by = P(x1, y0)
    mine = [tb for tb in tabs(kind, pw, ph, sizes) if tb[0] == i]
    holes = [tb for tb in tabs(kind, pw, ph, sizes) if tb[1] == i]

    def paint(clip_path):
        ctx.save()
        clip_path()
        ctx.clip()
        ctx.set_source_surface(pic, px0, py0)
        ctx.paint()
        ctx.restore()
    paint(lambda: ctx.rectangle(ax, ay, bx - ax, by - ay))
    for (_, _, cx, cy, rad) in mine:
        paint(lambda cx=cx, cy=cy, rad=rad: circle(ctx, *P(cx, cy), rad))
    ctx.save()
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    for (_, _, cx, cy, rad) in holes:
        circle(ctx, *P(cx, cy), rad)
        ctx.fill()
    ctx.restore()
    # outline: cell edges outside tabs and blanks, tab arcs outside the cell, blank arcs inside it
    edge = (1, 1, 1, 0.85)
    ctx.save()
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.rectangle(-10, -10, w + 20, h + 20)
    for (_, _, cx, cy, rad) in mine + holes:
        circle(ctx, *P(cx, cy), rad)
    ctx.clip()
    ctx.rectangle(ax + 1, ay + 1, bx - ax - 2, by - ay - 2)
    stroke(ctx, edge, 2)
    ctx.restore()
    ctx.save()
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.rectangle(-10, -10, w + 20, h + 20)
    ctx.rectangle(ax, ay, bx - ax, by - ay)
    ctx.clip()
    for (_, _, cx, cy, rad) in mine:
        circle(ctx, *P(cx, cy), rad - 1)
        stroke(ctx, edge, 2)
    ctx.restore()
    ctx.save()
    ctx.rectangle(ax, ay, bx - ax, by - ay)
    ctx.clip()
    for (_, _, cx, cy, rad) in holes:
        circle(ctx, *P(cx, cy), rad + 1)
        stroke(ctx, edge, 2)
    ctx.restore()
    return s


_PIECES = {}


def piece(cv, row, m, man):
    kind, what, level, n = m.group(1), m.group(2), int(m.group(3)), int(m.group(4))
    use = man.get('%s_use_%d_%d.png' % (kind, level, n)) if man else None
    if n < 1 or n > len(TARGETS[kind]):
        return thumbnail(cv, row, hue=170, label='piece %d?' % n)
    uw, uh = (use.width, use.height) if use else (cv.w, cv.h)
    key = (kind, level, n, uw, uh)
    if key not in _PIECES:
        _PIECES[key] = piece_surface(kind, level, n, uw, uh, man)
    src = _PIECES[key]
    ctx = cv.ctx
    if what == 'use':
        ctx.set_source_surface(src, 0, 0)
        ctx.paint()
    else:
        f = min(cv.w / float(uw), cv.h / float(uh))
        ctx.save()
        ctx.translate((cv.w - uw * f) / 2, (cv.h - uh * f) / 2)
        ctx.scale(f, f)
        ctx.set_source_surface(src, 0, 0)
        ctx.get_source().set_filter(cairo.FILTER_GOOD)
        ctx.paint()
        ctx.restore()
    return 'notag'


def main_image(cv, row, m, man):
    level = int(m.group(1))
    cv.ctx.set_source_surface(picture(level, cv.w, cv.h), 0, 0)
    cv.ctx.paint()
    return 'notag'


def shadow(cv, row, m, man):
    kind = SHADOW_KIND[row.name]
    ctx, w, h = cv.ctx, cv.w, cv.h
    ctx.rectangle(0, 0, w, h)
    fill(ctx, (0, 0, 0, 0.35))
    l, top = PICTURE_CENTRE[0] - w / 2.0, PICTURE_CENTRE[1] + h / 2.0
    P = lambda x, y: (x - l, top - y)
    ctx.set_dash([8, 6])
    for (x0, y0, x1, y1) in cells(kind, w, h):
        ax, ay = P(x0, y1)
        bx, by = P(x1, y0)
        ctx.rectangle(ax + 2, ay + 2, bx - ax - 4, by - ay - 4)
        stroke(ctx, (1, 1, 1, 0.8), 3)
    ctx.set_dash([])
    for n, (tx, ty) in enumerate(TARGETS[kind], 1):
        fit_text(ctx, str(n), *P(tx, ty), 60, 40, (1, 1, 1, 0.5))
    return 'notag'


def mode_button(cv, row, m, man):
    i = int(m.group(1))
    ctx, w, h = cv.ctx, cv.w, cv.h
    hue = {1: 120, 2: 45, 3: 0}.get(i, 200)
    rrect(ctx, 6, 6, w - 12, h - 12, 30)
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.45, 1)), (1, hsv(hue, 0.85, 0.75))])
    ctx.fill_preserve()
    stroke(ctx, WHITE, 6)
    label = {1: 'EASY', 2: 'NORMAL', 3: 'HARD'}.get(i, '?')
    pieces = {1: 4, 2: 6, 3: 9}.get(i, 0)
    fit_text(ctx, label, w * 0.6, h * 0.42, w * 0.5, h * 0.3, WHITE, outline=INK)
    fit_text(ctx, '%d pieces' % pieces, w * 0.6, h * 0.72, w * 0.45, h * 0.16, WHITE)
    cols, rows = {1: (2, 2), 2: (3, 2), 3: (3, 3)}.get(i, (1, 1))
    gs = h * 0.55
    for c in range(cols):
        for r_ in range(rows):
            ctx.rectangle(w * 0.1 + c * gs / cols, h * 0.22 + r_ * gs / rows, gs / cols - 3, gs / rows - 3)
            fill(ctx, (1, 1, 1, 0.8))


def level_box(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 4, 4, w - 8, h - 8, 18)
    linear(ctx, 0, 0, 0, h, [(0, rgb255(255, 230, 160)), (1, rgb255(240, 170, 80))])
    ctx.fill_preserve()
    stroke(ctx, rgb255(135, 43, 23), 5)
    star(ctx, w * 0.18, h * 0.18, w * 0.08)
    fill(ctx, WHITE)
    return 'notag'


def board(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 4, 4, w - 8, h - 8, 30)
    linear(ctx, 0, 0, 0, h, [(0, rgb255(180, 120, 70)), (1, rgb255(120, 75, 40))])
    ctx.fill_preserve()
    stroke(ctx, rgb255(250, 210, 120), 8)
    rrect(ctx, w * 0.06, h * 0.1, w * 0.88, h * 0.8, 10)
    fill(ctx, (0, 0, 0, 0.3))


def tray(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 4, 4, w - 8, h - 8, 36)
    linear(ctx, 0, 0, 0, h, [(0, hsv(170, 0.35, 0.95, 0.95)), (1, hsv(170, 0.7, 0.7, 0.95))])
    ctx.fill_preserve()
    stroke(ctx, WHITE, 5)


def extra_signature(row, man):
    m = PIECE.match(row.name)
    if m:
        kind, level = m.group(1), int(m.group(3))
        sizes = []
        for k in range(len(TARGETS.get(kind, []))):
            r = man.get('%s_use_%d_%d.png' % (kind, level, k + 1))
            sizes.append('%dx%d' % (r.width, r.height) if r else '-')
        return '%dx%d|%s' % (picture_size(man, level) + (','.join(sizes),))
    return ''


RULES = [
    (r'^(easy|normal|hard)_(use|thumb)_(\d+)_(\d+)\.png$', piece),
    (r'^main_image_(\d+)\.png$', main_image),
    (r'^(Easy|normal|Hard)_Shadow\.png$', shadow),
    (r'^JigsawSelection_Mode(\d+)\.png$', mode_button),
    (r'^Jigsaw_LevelBox\.png$', level_box),
    (r'^Jigsaw_PuzzlePopup\.png$', board),
    (r'^Jigsaw_PuzzlePanel\.png$', tray),
]
