"""Generic programmer art (backgrounds, buttons with a symbol or a word, thumbnails, objects) and
the title screen, menus, panel and popups."""
import math
import re

from . import util
from .canvas import (INK, WHITE, arrow, circle, ellipse, festive_background, fill, fill_stroke, fit_text, hsv, linear,
                     labels_on, poly, radial, rgb255, rrect, screen_hue, star, stroke, text, with_alpha)

LEVEL_NAMES = {1: 'Shopping', 2: 'Greeting Card', 3: 'Spa', 4: 'Makeup', 5: 'Dress Up', 6: 'Rangoli',
               7: 'Firecrackers', 8: 'Gifts'}
MINIGAME_NAMES = {1: 'Fruit Slice', 2: 'Jigsaw', 3: 'Spot the Difference'}


def words(name):
    base = re.sub(r'\.[A-Za-z0-9]+$', '', name)
    base = re.sub(r'([a-z])([A-Z])', r'\1 \2', base)
    return [w for w in re.split(r'[_\-\s]+', base) if w]


def frame_info(row):
    m = re.search(r'frame (\d+) of (\d+)', row.description)
    if m:
        return int(m.group(1)), int(m.group(2))
    m = re.search(r'_(\d+)\.png$', row.name)
    if row.kind == 'frame' and m:
        return int(m.group(1)), 0
    return None


# ---------------------------------------------------------------- symbols on buttons

def sym_play(ctx, cx, cy, s, c):
    poly(ctx, [(cx - s * 0.35, cy - s * 0.45), (cx + s * 0.5, cy), (cx - s * 0.35, cy + s * 0.45)])
    fill(ctx, c)


def sym_speaker(ctx, cx, cy, s, c, on=True):
    poly(ctx, [(cx - s * 0.5, cy - s * 0.18), (cx - s * 0.25, cy - s * 0.18), (cx + s * 0.05, cy - s * 0.45),
               (cx + s * 0.05, cy + s * 0.45), (cx - s * 0.25, cy + s * 0.18), (cx - s * 0.5, cy + s * 0.18)])
    fill(ctx, c)
    if on:
        for k in (1, 2):
            ctx.new_sub_path()
            ctx.arc(cx + s * 0.05, cy, s * 0.22 * k, -0.8, 0.8)
            stroke(ctx, c, s * 0.09)
    else:
        ctx.move_to(cx + s * 0.18, cy - s * 0.25)
        ctx.line_to(cx + s * 0.55, cy + s * 0.25)
        ctx.move_to(cx + s * 0.55, cy - s * 0.25)
        ctx.line_to(cx + s * 0.18, cy + s * 0.25)
        stroke(ctx, rgb255(230, 40, 40), s * 0.12)


def sym_star(ctx, cx, cy, s, c):
    star(ctx, cx, cy, s * 0.55)
    fill(ctx, c)


def sym_menu(ctx, cx, cy, s, c):
    for k in (-1, 0, 1):
        rrect(ctx, cx - s * 0.4, cy + k * s * 0.28 - s * 0.07, s * 0.8, s * 0.14, s * 0.07)
        fill(ctx, c)


def sym_home(ctx, cx, cy, s, c):
    poly(ctx, [(cx - s * 0.5, cy), (cx, cy - s * 0.45), (cx + s * 0.5, cy), (cx + s * 0.35, cy),
               (cx + s * 0.35, cy + s * 0.42), (cx - s * 0.35, cy + s * 0.42), (cx - s * 0.35, cy)])
    fill(ctx, c)


def sym_next(ctx, cx, cy, s, c):
    arrow(ctx, cx - s * 0.45, cy, cx + s * 0.5, cy, s * 0.45)
    fill(ctx, c)


def sym_gear(ctx, cx, cy, s, c):
    for i in range(8):
        a = i * math.pi / 4
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(a)
        ctx.rectangle(-s * 0.09, -s * 0.5, s * 0.18, s * 0.2)
        ctx.restore()
    circle(ctx, cx, cy, s * 0.36)
    fill(ctx, c)
    circle(ctx, cx, cy, s * 0.14)
    fill(ctx, (0, 0, 0, 0.35))


def sym_replay(ctx, cx, cy, s, c):
    ctx.new_sub_path()
    ctx.arc(cx, cy, s * 0.35, 0.6, 2 * math.pi - 0.3)
    stroke(ctx, c, s * 0.13)
    a = 2 * math.pi - 0.3
    x, y = cx + s * 0.35 * math.cos(a), cy + s * 0.35 * math.sin(a)
    poly(ctx, [(x - s * 0.2, y - s * 0.02), (x + s * 0.12, y - s * 0.18), (x + s * 0.1, y + s * 0.2)])
    fill(ctx, c)


def sym_check(ctx, cx, cy, s, c):
    poly(ctx, [(cx - s * 0.4, cy), (cx - s * 0.1, cy + s * 0.3), (cx + s * 0.45, cy - s * 0.35)], close=False)
    stroke(ctx, c, s * 0.16)


def sym_cross(ctx, cx, cy, s, c):
    for d in (1, -1):
        ctx.move_to(cx - s * 0.35, cy - d * s * 0.35)
        ctx.line_to(cx + s * 0.35, cy + d * s * 0.35)
    stroke(ctx, c, s * 0.16)


def sym_grid(ctx, cx, cy, s, c):
    for i in (-1, 1):
        for j in (-1, 1):
            rrect(ctx, cx + i * s * 0.22 - s * 0.17, cy + j * s * 0.22 - s * 0.17, s * 0.34, s * 0.34, s * 0.06)
            fill(ctx, c)


def sym_gamepad(ctx, cx, cy, s, c):
    rrect(ctx, cx - s * 0.55, cy - s * 0.28, s * 1.1, s * 0.56, s * 0.26)
    fill(ctx, c)
    ctx.rectangle(cx - s * 0.38, cy - s * 0.05, s * 0.26, s * 0.1)
    ctx.rectangle(cx - s * 0.3, cy - s * 0.13, s * 0.1, s * 0.26)
    fill(ctx, (0, 0, 0, 0.45))
    for dx, dy in ((0.22, -0.07), (0.36, 0.07)):
        circle(ctx, cx + dx * s, cy + dy * s, s * 0.06)
        fill(ctx, (0, 0, 0, 0.45))


def sym_skip(ctx, cx, cy, s, c):
    for dx in (-0.25, 0.15):
        poly(ctx, [(cx + dx * s - s * 0.18, cy - s * 0.3), (cx + dx * s + s * 0.22, cy), (cx + dx * s - s * 0.18, cy + s * 0.3)])
        fill(ctx, c)


# Most specific first: "Setting_Next" is a next button, "Setting_replay" is not a play button.
SYMBOLS = [
    (r'replay|retry|again', sym_replay), (r'next|arrow|selectionbtn', sym_next), (r'skip', sym_skip),
    (r'sound_?off|mute', lambda ctx, x, y, s, c: sym_speaker(ctx, x, y, s, c, on=False)),
    (r'sound', sym_speaker), (r'play', sym_play), (r'star|rate', sym_star),
    (r'menu|level', sym_menu), (r'home', sym_home), (r'setting|gear', sym_gear),
    (r'done|yes|ok\b', sym_check), (r'\bno\b|exitno|close', sym_cross),
    (r'more', sym_grid), (r'mini ?game', sym_gamepad),
]


def symbol_for(name):
    low = ' '.join(words(name)).lower() + ' ' + name.lower()
    for pat, fn in SYMBOLS:
        if re.search(pat, low):
            return fn
    return None


def button(cv, row, hue=None, word=None, symbol=None, shape=None):
    ctx, w, h = cv.ctx, cv.w, cv.h
    hue = screen_hue(row.screen) if hue is None else hue
    s = min(w, h)
    round_ = shape == 'circle' or (shape is None and abs(w - h) <= 0.25 * max(w, h))
    pad = s * 0.06
    if round_:
        ellipse(ctx, w / 2, h / 2 + pad * 0.4, w / 2 - pad, h / 2 - pad)
        fill(ctx, (0, 0, 0, 0.25))
        ellipse(ctx, w / 2, h / 2, w / 2 - pad, h / 2 - pad)
    else:
        rrect(ctx, pad, pad + pad * 0.4, w - 2 * pad, h - 2 * pad, s * 0.3)
        fill(ctx, (0, 0, 0, 0.25))
        rrect(ctx, pad, pad, w - 2 * pad, h - 2 * pad, s * 0.3)
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.45, 1)), (1, hsv(hue, 0.85, 0.7))])
    ctx.fill_preserve()
    stroke(ctx, WHITE, max(2, s * 0.06))
    sym = symbol if symbol is not None else symbol_for(row.name)
    if word:
        fit_text(ctx, word, w / 2, h / 2, w * 0.8, h * 0.42, WHITE, outline=hsv(hue, 0.9, 0.4))
    elif sym:
        sym(ctx, w / 2, h / 2, s * 0.7, WHITE)
    elif labels_on():
        fit_text(ctx, ' '.join(words(row.name)[-2:]).upper(), w / 2, h / 2, w * 0.8, h * 0.3, WHITE,
                 outline=hsv(hue, 0.9, 0.4))
    else:
        star(ctx, w / 2, h / 2, s * 0.3)
        fill(ctx, WHITE)


# ---------------------------------------------------------------- generic art

def background(cv, row, m=None, man=None, title=None):
    hue = screen_hue(row.screen)
    festive_background(cv, hue, row.name)
    ctx, w, h = cv.ctx, cv.w, cv.h
    if title or labels_on():
        fit_text(ctx, title or ' '.join(words(row.name)), w / 2, h * 0.08, w * 0.8, h * 0.035, (1, 1, 1, 0.35), bold=True)


def thumbnail(cv, row, hue=None, label=None, inner=None):
    ctx, w, h = cv.ctx, cv.w, cv.h
    hue = screen_hue(row.screen) if hue is None else hue
    rrect(ctx, 2, 2, w - 4, h - 4, min(w, h) * 0.15)
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.15, 1)), (1, hsv(hue, 0.35, 0.92))])
    ctx.fill_preserve()
    stroke(ctx, hsv(hue, 0.7, 0.6), max(2, min(w, h) * 0.04))
    if inner:
        inner(ctx, w, h)
    if label:
        fit_text(ctx, label, w / 2, h * 0.5, w * 0.8, h * 0.3, hsv(hue, 0.8, 0.45))


def generic_object(cv, row, m=None, man=None):
    ctx, w, h = cv.ctx, cv.w, cv.h
    hue = screen_hue(row.screen)
    fr = frame_info(row)
    shift = (fr[0] * 37) if fr else 0
    rrect(ctx, 2, 2, w - 4, h - 4, min(w, h) * 0.2)
    linear(ctx, 0, 0, w, h, [(0, hsv(hue + shift, 0.5, 1, 0.92)), (1, hsv(hue + 30 + shift, 0.8, 0.75, 0.92))])
    ctx.fill_preserve()
    stroke(ctx, hsv(hue, 0.8, 0.4), max(1.5, min(w, h) * 0.04))
    sym = symbol_for(row.name)
    if sym and min(w, h) >= 24:
        sym(ctx, w / 2, h / 2, min(w, h) * 0.6, WHITE)
    elif labels_on():
        ws = [x for x in words(row.name) if not x.isdigit()]
        fit_text(ctx, ' '.join(ws[-2:]) or row.name, w / 2, h * 0.45, w * 0.85, h * 0.28, WHITE, outline=hsv(hue, 0.9, 0.35))
    else:
        star(ctx, w / 2, h / 2, min(w, h) * 0.25)
        fill(ctx, with_alpha(WHITE, 0.9))
    if fr:
        fit_text(ctx, str(fr[0]), w * 0.82, h * 0.2, w * 0.3, h * 0.18, WHITE, outline=INK)


def generic(cv, row, m=None, man=None):
    low = row.name.lower()
    if (cv.w, cv.h) == (768, 1024) or re.search(r'(^|_)(bg|background)(_|\.|$)', low):
        return background(cv, row)
    if re.search(r'btn|button|buton', low):
        return button(cv, row)
    if 'thumb' in low:
        return thumbnail(cv, row, label=' '.join(w for w in words(row.name) if w.lower() != 'thumb') if labels_on() else None)
    return generic_object(cv, row)


# ---------------------------------------------------------------- title screen and shared

def fire_blast(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    k = int(m.group(1))
    n = 15
    if k == 1:
        circle(ctx, w / 2, h / 2, min(w, h) * 0.03)
        fill(ctx, (1, 0.9, 0.5, 0.6))
        return
    t = (k - 1) / (n - 1.0)
    R = min(w, h) * 0.48 * min(1.0, t * 1.6)
    alpha = 1.0 if t < 0.6 else max(0.1, 1 - (t - 0.6) / 0.45)
    r = util.rng('blast')
    for i in range(24):
        a = i * 2 * math.pi / 24 + r.random() * 0.1
        c = hsv([10, 45, 300, 200][i % 4], 0.8, 1, alpha)
        x, y = w / 2 + R * math.cos(a), h / 2 + R * math.sin(a)
        ctx.move_to(w / 2 + R * 0.3 * math.cos(a), h / 2 + R * 0.3 * math.sin(a))
        ctx.line_to(x, y)
        stroke(ctx, c, max(1.5, min(w, h) * 0.012))
        star(ctx, x, y, min(w, h) * 0.025, n=4)
        fill(ctx, with_alpha(WHITE, alpha))
    radial(ctx, w / 2, h / 2, R * 0.45 + 1, (1, 1, 0.8, alpha), (1, 0.6, 0.2, 0))
    circle(ctx, w / 2, h / 2, R * 0.45 + 1)
    ctx.fill()


def fire_color(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    k = int(m.group(1))
    n = 11
    if k == 1:
        return
    t = (k - 2) / (n - 2.0)
    if k < n:
        y = h * (0.95 - 0.75 * t)
        linear(ctx, w / 2, y, w / 2, h, [(0, (1, 0.8, 0.3, 0.9)), (1, (1, 0.3, 0.1, 0))])
        poly(ctx, [(w / 2 - w * 0.03, y), (w / 2 + w * 0.03, y), (w / 2 + w * 0.01, h), (w / 2 - w * 0.01, h)])
        ctx.fill()
        poly(ctx, [(w / 2, y - h * 0.05), (w / 2 + w * 0.05, y), (w / 2 - w * 0.05, y)])
        fill(ctx, hsv(k * 40, 0.8, 1))
    else:
        for i in range(16):
            a = i * math.pi / 8
            ctx.move_to(w / 2, h * 0.2)
            ctx.line_to(w / 2 + w * 0.4 * math.cos(a), h * 0.2 + w * 0.4 * math.sin(a))
            stroke(ctx, hsv(i * 45, 0.7, 1), 3)


def title_frames(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    k = int(m.group(1))
    rrect(ctx, 4, h * 0.15, w - 8, h * 0.7, h * 0.2)
    linear(ctx, 0, 0, w, 0, [(0, hsv(25, 0.9, 0.95)), (1, hsv(340, 0.8, 0.9))])
    ctx.fill_preserve()
    stroke(ctx, (1, 0.9, 0.4, 1), max(3, h * 0.03))
    fit_text(ctx, 'Zelvora', w / 2, h * 0.38, w * 0.8, h * 0.3, (1, 0.95, 0.6, 1), outline=(0.5, 0.1, 0.2, 1))
    fit_text(ctx, 'Celebration', w / 2, h * 0.66, w * 0.8, h * 0.2, WHITE, outline=(0.5, 0.1, 0.2, 1))
    # a glint that walks along the title, one step per frame
    x = w * (0.1 + 0.8 * (k - 1) / 5.0)
    star(ctx, x, h * 0.2, h * 0.1, n=4)
    fill(ctx, WHITE)


def play_button(cv, row, m, man):
    button(cv, row, hue=120, word=None, symbol=sym_play)
    fit_text(cv.ctx, 'PLAY', cv.w / 2, cv.h * 0.82, cv.w * 0.6, cv.h * 0.16, WHITE, outline=(0, 0.3, 0, 1))


def character(cv, row, m, man):
    """A girl holding an oil lamp out in her right hand."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    from .figure import girl
    lamp_at = (w * 0.82, h * 0.42)
    girl(ctx, w, h, dress_hue=330, hands=((w * 0.2, h * 0.5), (lamp_at[0], lamp_at[1] + w * 0.05)))
    lamp(ctx, lamp_at[0], lamp_at[1], w * 0.2)


def lamp(ctx, cx, cy, s, hue=25):
    ctx.new_sub_path()
    ctx.arc(cx, cy, s * 0.5, 0, math.pi)
    ctx.close_path()
    fill_stroke(ctx, hsv(hue, 0.8, 0.85), INK, max(1, s * 0.05))
    ctx.move_to(cx, cy - s * 0.75)
    ctx.curve_to(cx + s * 0.25, cy - s * 0.35, cx + s * 0.1, cy - s * 0.05, cx, cy - s * 0.02)
    ctx.curve_to(cx - s * 0.1, cy - s * 0.05, cx - s * 0.25, cy - s * 0.35, cx, cy - s * 0.75)
    radial(ctx, cx, cy - s * 0.25, s * 0.45, (1, 1, 0.7, 1), (1, 0.5, 0, 1))
    ctx.fill()


def hand(cv, row, m, man):
    """Pointing hand; the fingertip sits at 30 % from the left on the top edge (the node's anchor)."""
    ctx, w, h = cv.ctx, cv.w, cv.h
    tipx = w * 0.3
    skin, line = rgb255(250, 215, 180), rgb255(120, 70, 40)
    rrect(ctx, tipx - w * 0.09, h * 0.02, w * 0.18, h * 0.5, w * 0.09)
    fill_stroke(ctx, skin, line, 3)
    rrect(ctx, w * 0.15, h * 0.38, w * 0.75, h * 0.5, w * 0.2)
    fill_stroke(ctx, skin, line, 3)
    for k in range(3):
        rrect(ctx, w * (0.42 + 0.15 * k), h * (0.3 + 0.02 * k), w * 0.14, h * 0.25, w * 0.07)
        fill_stroke(ctx, skin, line, 2.5)
    rrect(ctx, w * 0.3, h * 0.85, w * 0.5, h * 0.13, w * 0.05)
    fill_stroke(ctx, hsv(210, 0.6, 0.9), line, 2.5)


def black_screen(cv, row, m, man):
    cv.ctx.rectangle(0, 0, cv.w, cv.h)
    fill(cv.ctx, (0, 0, 0, 0.6))
    return 'notag'


def popup(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    failed = 'fail' in row.name.lower()
    hue = 0 if failed else 45
    rrect(ctx, 6, 6, w - 12, h - 12, min(w, h) * 0.1)
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.35, 1)), (1, hsv(hue, 0.7, 0.85))])
    ctx.fill_preserve()
    stroke(ctx, hsv(hue, 0.9, 0.5), max(4, w * 0.02))
    fit_text(ctx, 'TRY AGAIN' if failed else 'WELL DONE!', w / 2, h * 0.16, w * 0.75, h * 0.1, WHITE, outline=hsv(hue, 0.9, 0.4))
    if failed:
        circle(ctx, w / 2, h * 0.45, min(w, h) * 0.16)
        fill_stroke(ctx, (1, 0.85, 0.3, 1), INK, 3)
        for dx in (-0.05, 0.05):
            circle(ctx, w / 2 + dx * w, h * 0.42, min(w, h) * 0.018)
            fill(ctx, INK)
        ctx.new_sub_path()
        ctx.arc(w / 2, h * 0.53, min(w, h) * 0.07, math.pi + 0.4, 2 * math.pi - 0.4)
        stroke(ctx, INK, 3)


def star_sprite(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    filled = 'fill' in row.name.lower()
    star(ctx, w / 2, h * 0.53, min(w, h) * 0.47, min(w, h) * 0.22)
    if filled:
        radial(ctx, w / 2, h * 0.45, min(w, h) * 0.5, (1, 0.98, 0.6, 1), (1, 0.7, 0.05, 1))
        ctx.fill_preserve()
        stroke(ctx, (0.7, 0.4, 0, 1), max(2, w * 0.04))
    else:
        fill_stroke(ctx, (0.45, 0.4, 0.5, 0.8), (0.25, 0.2, 0.3, 1), max(2, w * 0.04))
    return 'notag'


def word_button(word):
    def draw(cv, row, m, man):
        button(cv, row, word=word)
    return draw


def exit_text(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 4, 4, w - 8, h - 8, h * 0.3)
    fill(ctx, (0.1, 0.05, 0.2, 0.75))
    fit_text(ctx, 'Do you want to exit?', w / 2, h / 2, w * 0.85, h * 0.45, WHITE)


def level_picture(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    k = int(m.group(1))
    hue = (k * 45) % 360
    rrect(ctx, 8, 8, w - 16, h - 16, min(w, h) * 0.08)
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.45, 1)), (1, hsv(hue + 30, 0.85, 0.7))])
    ctx.fill_preserve()
    stroke(ctx, WHITE, max(6, w * 0.02))
    fit_text(ctx, 'LEVEL %d' % k, w / 2, h * 0.22, w * 0.7, h * 0.12, WHITE, outline=INK)
    fit_text(ctx, LEVEL_NAMES.get(k, ''), w / 2, h * 0.75, w * 0.8, h * 0.09, WHITE, outline=INK)
    star(ctx, w / 2, h * 0.48, min(w, h) * 0.18)
    fill_stroke(ctx, (1, 0.9, 0.3, 1), INK, 3)


def light_rays(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    R = math.hypot(w, h) / 2
    for i in range(12):
        a = i * math.pi / 6
        poly(ctx, [(w / 2, h / 2), (w / 2 + R * math.cos(a - 0.12), h / 2 + R * math.sin(a - 0.12)),
                   (w / 2 + R * math.cos(a + 0.12), h / 2 + R * math.sin(a + 0.12))])
        radial(ctx, w / 2, h / 2, R, (1, 1, 0.8, 0.5), (1, 1, 0.8, 0))
        ctx.fill()
    return 'notag'


def minigame_picture(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    k = int(m.group(1))
    hue = {1: 90, 2: 175, 3: 45}.get(k, 0)
    rrect(ctx, 8, 8, w - 16, h - 16, min(w, h) * 0.08)
    linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.4, 1)), (1, hsv(hue, 0.8, 0.7))])
    ctx.fill_preserve()
    stroke(ctx, WHITE, max(6, w * 0.02))
    s = min(w, h)
    if k == 1:
        circle(ctx, w * 0.4, h * 0.45, s * 0.15)
        fill_stroke(ctx, rgb255(230, 60, 40), INK, 3)
        circle(ctx, w * 0.62, h * 0.5, s * 0.12)
        fill_stroke(ctx, rgb255(250, 190, 20), INK, 3)
        ctx.move_to(w * 0.2, h * 0.7)
        ctx.line_to(w * 0.8, h * 0.25)
        stroke(ctx, WHITE, 6)
    elif k == 2:
        for i in range(2):
            for j in range(2):
                rrect(ctx, w * 0.28 + i * w * 0.23, h * 0.28 + j * h * 0.2, w * 0.21, h * 0.18, 8)
                fill_stroke(ctx, hsv(hue + 60 * (i + 2 * j), 0.6, 1), INK, 3)
    else:
        for j, y in enumerate((0.32, 0.58)):
            rrect(ctx, w * 0.25, h * y, w * 0.5, h * 0.2, 8)
            fill_stroke(ctx, hsv(200, 0.3, 1), INK, 3)
            circle(ctx, w * (0.4 + 0.15 * j), h * (y + 0.1), s * 0.04)
            fill(ctx, rgb255(230, 40, 40))
    fit_text(ctx, MINIGAME_NAMES.get(k, ''), w / 2, h * 0.86, w * 0.8, h * 0.08, WHITE, outline=INK)


def frame_bar(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    rrect(ctx, 0, 0, w, h, min(w, h) * 0.3)
    linear(ctx, 0, 0, w, h, [(0, hsv(330, 0.8, 0.9)), (1, hsv(30, 0.9, 0.95))])
    ctx.fill_preserve()
    stroke(ctx, (1, 0.9, 0.4, 1), max(3, min(w, h) * 0.1))
    r = util.rng(row.name)
    for _ in range(int(max(w, h) / 30)):
        star(ctx, r.random() * w, r.random() * h, min(w, h) * 0.2, n=5)
        fill(ctx, (1, 1, 0.7, 0.8))
    if w > h:
        # The story video's caption is pink: a deep plate behind it (centred where the caption
        # sits, 121 px from this picture's top) keeps it readable on the pink and orange bar.
        rrect(ctx, w / 2 - 190, 121 - 32, 380, 64, 30)
        fill_stroke(ctx, (0.16, 0.08, 0.28, 0.92), (1, 0.85, 0.35, 1), 3)
    return 'notag' if min(cv.w, cv.h) < 40 else None


def progress(cv, row, m, man):
    ctx, w, h = cv.ctx, cv.w, cv.h
    back = 'back' in row.name.lower()
    rrect(ctx, 1, 1, w - 2, h - 2, h / 2 - 1)
    if back:
        fill_stroke(ctx, (0.2, 0.15, 0.3, 0.8), WHITE, max(2, h * 0.12))
    else:
        linear(ctx, 0, 0, w, 0, [(0, hsv(100, 0.8, 0.9)), (1, hsv(50, 0.9, 1))])
        ctx.fill()
    return 'notag'


RULES = [
    (r'^Fire_Blast_(\d+)\.png$', fire_blast),
    (r'^Fire_Color_(\d+)\.png$', fire_color),
    (r'^MS_title_(\d+)\.png$', title_frames),
    (r'^MS_Play_Button\.png$', play_button),
    (r'^MS_character\.png$', character),
    (r'^Hand_Indication\.png$', hand),
    (r'^black_screen\.png$', black_screen),
    (r'^Screen_popup_(Complete|Failed)\.png$', popup),
    (r'^Star_(back|fill)\.png$', star_sprite),
    (r'^UP_ExitYes\.png$', word_button('YES')),
    (r'^UP_ExitNo\.png$', word_button('NO')),
    (r'^UP_MoreGamesButon\.png$', word_button('MORE')),
    (r'^Btn_skip\.png$', word_button('SKIP')),
    (r'^Btn_Done\.png$', word_button('DONE')),
    (r'^Up_TextExitPopup\.png$', exit_text),
    (r'^LS_Level_(\d+)\.png$', level_picture),
    (r'^LS_light\.png$', light_rays),
    (r'^MiniGameSelectionL(\d+)\.png$', minigame_picture),
    (r'^Video_Panal(_Verticle)?\.png$', frame_bar),
    (r'^Progress_(back|bar)\.png$', progress),
]
