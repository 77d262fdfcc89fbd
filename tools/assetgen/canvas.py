"""Drawing helpers on cairo: surfaces, colour families, shapes, centred text and the file-name tag
that every generated image carries."""
import colorsys
import math
import os
import zlib

import cairo

from . import util

FONT = 'DejaVu Sans'

# One colour family (hue in degrees) per screen, so a stray image is easy to place.
SCREEN_HUES = {
    'Main_Screen': 38, 'Level_Screen': 275, 'Video_View': 330, 'Minigame_Selection': 95,
    'loading_add': 45, 'setting_panel': 205, 'Hand_Indication': 30, 'launch': 45, 'shared': 45,
    'SpaView': 185, 'MackUpView': 330, 'dressupview': 300, 'rangoli_color': 22, 'GiftView': 355,
    'card_view': 220, 'Crackers_View': 235, 'Sorting_SuperMarket': 130, 'Zelvora_fruit_ninja': 85,
    'Jigsaw_Selection': 170, 'Jigsaw_SubLevel': 170, 'Jigsaw_Puzzle': 170, 'spot_the_difference': 48,
}


def screen_hue(screen):
    first = (screen.split(',')[0].strip() or 'shared')
    if first in SCREEN_HUES:
        return SCREEN_HUES[first]
    return zlib.crc32(first.encode()) % 360


def hsv(h, s, v, a=1.0):
    r, g, b = colorsys.hsv_to_rgb((h % 360) / 360.0, max(0, min(1, s)), max(0, min(1, v)))
    return (r, g, b, a)


def rgb255(r, g, b, a=1.0):
    return (r / 255.0, g / 255.0, b / 255.0, a)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


WHITE = (1, 1, 1, 1)
BLACK = (0, 0, 0, 1)
INK = (0.16, 0.12, 0.2, 1)


def labels_on():
    """File names and watermarks in the pictures: for artists matching files to screens, not for
    children (the generator's --labels, or ZELVORA_ASSET_LABELS=ON)."""
    return os.environ.get('ZELVORA_ASSET_LABELS', '').upper() in ('1', 'ON', 'YES', 'TRUE')
CLEAR = (0, 0, 0, 0)

# Ten clearly different colours for numbered styles (makeup, dress-up, gift items ...).
STYLE_COLOURS = [rgb255(*c) for c in [
    (230, 40, 90), (40, 120, 230), (40, 180, 90), (250, 170, 20), (150, 60, 200),
    (240, 100, 30), (20, 170, 180), (200, 30, 40), (120, 80, 40), (250, 110, 180)]]


def style_colour(n):
    return STYLE_COLOURS[(n - 1) % len(STYLE_COLOURS)]


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = max(1, int(w)), max(1, int(h))
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, self.w, self.h)
        self.ctx = cairo.Context(self.surface)
        self.ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        self.ctx.set_line_cap(cairo.LINE_CAP_ROUND)

    def save(self, out_dir, name):
        tmp = util.temp_for(out_dir, name)
        self.surface.write_to_png(tmp)
        util.commit(tmp, out_dir, name)
        return name


def set_colour(ctx, c):
    ctx.set_source_rgba(*c) if len(c) == 4 else ctx.set_source_rgb(*c)


def fill(ctx, c, preserve=False):
    set_colour(ctx, c)
    ctx.fill_preserve() if preserve else ctx.fill()


def stroke(ctx, c, width, preserve=False):
    set_colour(ctx, c)
    ctx.set_line_width(width)
    ctx.stroke_preserve() if preserve else ctx.stroke()


def fill_stroke(ctx, fc, sc, width):
    fill(ctx, fc, preserve=True)
    stroke(ctx, sc, width)


def rrect(ctx, x, y, w, h, r):
    r = max(0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry):
    if rx <= 0 or ry <= 0:
        return
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def circle(ctx, cx, cy, r):
    ellipse(ctx, cx, cy, r, r)


def star(ctx, cx, cy, R, r=None, n=5, rot=-90):
    r = R * 0.45 if r is None else r
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        rad = R if i % 2 == 0 else r
        (ctx.move_to if i == 0 else ctx.line_to)(cx + rad * math.cos(a), cy + rad * math.sin(a))
    ctx.close_path()


def heart(ctx, cx, cy, s):
    ctx.move_to(cx, cy + s * 0.9)
    ctx.curve_to(cx - s * 1.4, cy - s * 0.1, cx - s * 0.7, cy - s * 1.1, cx, cy - s * 0.45)
    ctx.curve_to(cx + s * 0.7, cy - s * 1.1, cx + s * 1.4, cy - s * 0.1, cx, cy + s * 0.9)
    ctx.close_path()


def poly(ctx, pts, close=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


def arrow(ctx, x0, y0, x1, y1, head):
    """A filled arrow from (x0, y0) to the tip (x1, y1)."""
    ang = math.atan2(y1 - y0, x1 - x0)
    L = math.hypot(x1 - x0, y1 - y0)
    shaft = head * 0.45
    ctx.save()
    ctx.translate(x0, y0)
    ctx.rotate(ang)
    poly(ctx, [(0, -shaft / 2), (L - head, -shaft / 2), (L - head, -head * 0.8), (L, 0),
               (L - head, head * 0.8), (L - head, shaft / 2), (0, shaft / 2)])
    ctx.restore()


def linear(ctx, x0, y0, x1, y1, stops):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for off, c in stops:
        g.add_color_stop_rgba(off, *c)
    ctx.set_source(g)


def radial(ctx, cx, cy, r, inner, outer, r0=0):
    g = cairo.RadialGradient(cx, cy, r0, cx, cy, r)
    g.add_color_stop_rgba(0, *inner)
    g.add_color_stop_rgba(1, *outer)
    ctx.set_source(g)


def text(ctx, s, cx, cy, size, colour=INK, bold=True, outline=None, outline_width=None, font=FONT, italic=False):
    """Text centred on (cx, cy); shrinks nothing — see fit_text."""
    if not s or size < 3:
        return
    ctx.save()
    ctx.select_font_face(font, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ext = ctx.text_extents(s)
    x = cx - ext.width / 2 - ext.x_bearing
    y = cy - ext.height / 2 - ext.y_bearing
    ctx.move_to(x, y)
    ctx.text_path(s)
    if outline:
        stroke(ctx, outline, outline_width or max(1.0, size / 8), preserve=True)
    fill(ctx, colour)
    ctx.restore()


def text_width(ctx, s, size, bold=True, font=FONT):
    ctx.save()
    ctx.select_font_face(font, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    w = ctx.text_extents(s).x_advance
    ctx.restore()
    return w


def fit_text(ctx, s, cx, cy, max_w, max_size, colour=INK, bold=True, outline=None, min_size=5, **kw):
    size = max_size
    while size > min_size and text_width(ctx, s, size, bold) > max_w:
        size *= 0.9
    text(ctx, s, cx, cy, size, colour, bold, outline, **kw)
    return size


def name_tag(cv, name, colour=None, where='bottom'):
    """The file's name in small print, so anyone looking at a screen can tell which file is which."""
    w, h = cv.w, cv.h
    if w < 36 or h < 18 or not labels_on():
        return
    ctx = cv.ctx
    base = name.rsplit('.', 1)[0]
    size = min(11.0, max(6.0, h * 0.12))
    while size > 5 and text_width(ctx, base, size, bold=False) > w - 4:
        size -= 0.5
    if text_width(ctx, base, size, bold=False) > w - 2:
        return
    tw = text_width(ctx, base, size, bold=False)
    y = h - size * 0.8 - 1 if where == 'bottom' else size * 0.8 + 1
    rrect(ctx, w / 2 - tw / 2 - 2, y - size * 0.65, tw + 4, size * 1.3, size * 0.3)
    fill(ctx, (1, 1, 1, 0.55))
    text(ctx, base, w / 2, y, size, colour or (0.1, 0.1, 0.15, 0.85), bold=False)


class Local:
    """Maps design points (origin bottom left) into an image placed with its centre at (px, py)."""

    def __init__(self, px, py, w, h):
        self.px, self.py, self.w, self.h = px, py, w, h

    def __call__(self, x, y):
        return (x - self.px + self.w / 2.0, self.py + self.h / 2.0 - y)


def festive_background(cv, hue, seed, rays=True, dots=60):
    """Vertical gradient with soft rays and confetti: the base of most full-screen art."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.55, 0.95)), (1, hsv(hue + 25, 0.8, 0.45))])
    ctx.rectangle(0, 0, w, h)
    ctx.fill()
    r = util.rng(seed)
    if rays:
        ctx.save()
        ctx.translate(w / 2, h * 0.45)
        for i in range(16):
            ctx.rotate(math.pi / 8)
            poly(ctx, [(0, 0), (max(w, h), -max(w, h) * 0.08), (max(w, h), max(w, h) * 0.08)])
            fill(ctx, (1, 1, 1, 0.05))
        ctx.restore()
    for _ in range(dots):
        x, y = r.random() * w, r.random() * h
        s = (2 + r.random() * 5) * max(w, h) / 1024.0
        c = hsv(hue + r.choice([0, 60, 180, 240]), 0.5, 1, 0.35)
        if r.random() < 0.3:
            star(ctx, x, y, s * 2)
        else:
            circle(ctx, x, y, s)
        fill(ctx, c)
