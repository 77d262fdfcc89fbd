"""Skeletons and atlases in our own JSON formats (docs/skeleton-format.md): the ten oil lamps, the
four firecrackers and the sparkler, with their region images packed into one page per atlas."""
import json
import math
import os
import re

from .canvas import (INK, WHITE, Canvas, circle, ellipse, fill, fill_stroke, hsv, linear, poly, radial, rgb255, rrect,
                     star, stroke)

FORMAT_SKELETON = 'zelvora-skeleton'
FORMAT_ATLAS = 'zelvora-atlas'


class SkeletonPlan:
    def __init__(self, name):
        self.name = name
        self.regions = {}       # name -> (w, h, draw(ctx, w, h))
        self.bones = [{'name': 'root'}]
        self.slots = []
        self.attachments = []
        self.animations = {}

    def region(self, name, w, h, draw):
        self.regions[name] = (int(w), int(h), draw)

    def bone(self, name, parent='root', x=0, y=0, rotation=0, sx=1, sy=1):
        b = {'name': name, 'parent': parent, 'x': x, 'y': y}
        if rotation:
            b['rotation'] = rotation
        if sx != 1 or sy != 1:
            b['scaleX'], b['scaleY'] = sx, sy
        self.bones.append(b)

    def slot(self, name, bone, attachment, colour=None, blend=None):
        s = {'name': name, 'bone': bone, 'attachment': attachment}
        if colour:
            s['color'] = list(colour)
        if blend:
            s['blend'] = blend
        self.slots.append(s)

    def attach(self, slot, name, region=None, x=0, y=0, rotation=0):
        region = region or name
        w, h, _ = self.regions[region]
        a = {'slot': slot, 'name': name, 'region': region, 'x': x, 'y': y, 'width': w, 'height': h}
        if rotation:
            a['rotation'] = rotation
        self.attachments.append(a)

    def skeleton_json(self):
        return {'format': FORMAT_SKELETON, 'version': 1, 'name': self.name, 'atlas': self.name + '.atlas',
                'bones': self.bones, 'slots': self.slots, 'attachments': self.attachments,
                'animations': self.animations}

    def pack(self):
        """Shelf packing of the regions into one page: (page w, page h, {region: (x, y, w, h)})."""
        pad = 2
        items = sorted(self.regions.items(), key=lambda kv: -kv[1][1])
        page_w = max(256, max(w for (w, h, _) in self.regions.values()) + 2 * pad)
        page_w = 1 << (page_w - 1).bit_length()
        x = y = pad
        shelf = 0
        place = {}
        for name, (w, h, _) in items:
            if x + w + pad > page_w:
                x, y = pad, y + shelf + pad
                shelf = 0
            place[name] = (x, y, w, h)
            x += w + pad
            shelf = max(shelf, h)
        page_h = 1 << (y + shelf + pad - 1).bit_length()
        return page_w, page_h, place


# ---------------------------------------------------------------- region drawings

def flame(ctx, w, h, inner=(1, 1, 0.75, 1), outer=(1, 0.45, 0.05, 1)):
    ctx.move_to(w / 2, 1)
    ctx.curve_to(w * 0.95, h * 0.45, w * 0.85, h * 0.98, w / 2, h * 0.98)
    ctx.curve_to(w * 0.15, h * 0.98, w * 0.05, h * 0.45, w / 2, 1)
    radial(ctx, w / 2, h * 0.7, h * 0.6, inner, outer)
    ctx.fill()


def glow(ctx, w, h, c=(1, 0.8, 0.3)):
    circle(ctx, w / 2, h / 2, min(w, h) / 2)
    radial(ctx, w / 2, h / 2, min(w, h) / 2, c + (0.55,), c + (0,))
    ctx.fill()


def sparks(ctx, w, h, n=24, seed=1, hue=40):
    import random
    r = random.Random(seed)
    for i in range(n):
        a = r.random() * 2 * math.pi
        d0, d1 = r.random() * 0.2, 0.3 + r.random() * 0.2
        ctx.move_to(w / 2 + d0 * w * math.cos(a), h / 2 + d0 * h * math.sin(a))
        ctx.line_to(w / 2 + d1 * w * math.cos(a), h / 2 + d1 * h * math.sin(a))
        stroke(ctx, hsv(hue + r.random() * 60, 0.6, 1), 2.5)
        star(ctx, w / 2 + d1 * w * math.cos(a), h / 2 + d1 * h * math.sin(a), 4, n=4)
        fill(ctx, WHITE)


def smoke(ctx, w, h, seed=4):
    import random
    r = random.Random(seed)
    for i in range(9):
        x, y, rad = w * (0.25 + 0.5 * r.random()), h * (0.3 + 0.45 * r.random()), min(w, h) * (0.14 + 0.1 * r.random())
        circle(ctx, x, y, rad)
        radial(ctx, x, y, rad, (0.85, 0.85, 0.9, 0.75), (0.6, 0.6, 0.68, 0))
        ctx.fill()


def burst(ctx, w, h, hue=20):
    for i in range(20):
        a = i * math.pi / 10
        poly(ctx, [(w / 2, h / 2), (w / 2 + w * 0.5 * math.cos(a - 0.08), h / 2 + h * 0.5 * math.sin(a - 0.08)),
                   (w / 2 + w * 0.5 * math.cos(a + 0.08), h / 2 + h * 0.5 * math.sin(a + 0.08))])
        fill(ctx, hsv(hue + i * 17, 0.8, 1, 0.9))
    circle(ctx, w / 2, h / 2, min(w, h) * 0.22)
    radial(ctx, w / 2, h / 2, min(w, h) * 0.22, (1, 1, 0.9, 1), (1, 0.7, 0.2, 0.9))
    ctx.fill()


# ---------------------------------------------------------------- the skeletons

def lamp_spec(name, k):
    """Oil lamp k: the origin is the middle of the lamp's base; the flame burns about 55 units up."""
    s = SkeletonPlan(name)
    hue = (k * 36) % 360
    bw = 70 + (k % 3) * 8

    def bowl(ctx, w, h):
        # three shapes of bowl, so lamps differ by more than their colour
        shape = k % 3

        def paint():
            linear(ctx, 0, 0, 0, h, [(0, hsv(hue, 0.6, 1)), (1, hsv(hue, 0.9, 0.65))])
            ctx.fill_preserve()
            stroke(ctx, INK, 2)
        if shape == 2:    # a deep bowl on a foot
            poly(ctx, [(w * 0.38, h * 0.55), (w * 0.62, h * 0.55), (w * 0.72, h - 2), (w * 0.28, h - 2)])
            paint()
            ctx.move_to(4, 3)
            ctx.curve_to(w * 0.2, h * 0.9, w * 0.8, h * 0.9, w - 4, 3)
        elif shape == 1:  # a wide dish with a scalloped rim
            ctx.move_to(2, 12)
            for i in range(6):
                ctx.curve_to(w * (i + 0.3) / 6, 1, w * (i + 0.7) / 6, 1, w * (i + 1) / 6 - (2 if i == 5 else 0), 12)
            ctx.curve_to(w * 0.8, h * 1.05, w * 0.2, h * 1.05, 2, 12)
        else:             # a round bowl
            ctx.move_to(2, 4)
            ctx.curve_to(w * 0.2, h * 1.0, w * 0.8, h * 1.0, w - 2, 4)
        ctx.close_path()
        paint()
        for i in range(5 + k % 3):
            circle(ctx, w * (0.2 + 0.6 * i / (4 + k % 3)), h * 0.45 if shape != 2 else h * 0.3, 3)
            fill(ctx, (1, 0.9, 0.4, 1) if k % 2 else WHITE)
        if shape == 0:
            ellipse(ctx, w / 2, 5, w / 2 - 3, 4)
            fill(ctx, hsv(hue, 0.4, 0.5))
    s.region('bowl', bw, 34, bowl)
    s.region('flame', 24, 44, lambda ctx, w, h: flame(ctx, w, h, outer=hsv(20 + (k % 4) * 10, 0.95, 1)))
    s.region('glow', 70, 70, lambda ctx, w, h: glow(ctx, w, h))
    s.bone('base', x=0, y=17)
    s.bone('wick', x=10, y=32)
    s.bone('flame', parent='wick', x=0, y=0)
    s.slot('glow', 'flame', 'glow', colour=(1, 1, 1, 0.8), blend='additive')
    s.slot('bowl', 'base', 'bowl')
    s.slot('flame', 'flame', 'flame')
    s.attach('bowl', 'bowl')
    s.attach('flame', 'flame', y=22)
    s.attach('glow', 'glow', y=22)
    period = 1.0 + (k % 4) * 0.1
    s.animations['Animation'] = {
        'duration': period,
        'bones': {'flame': {
            'rotate': [[0, 0], [period * 0.25, 5], [period * 0.6, -4], [period, 0]],
            'scale': [[0, 1, 1], [period * 0.3, 0.9, 1.15], [period * 0.55, 1.06, 0.9], [period * 0.8, 0.95, 1.08], [period, 1, 1]]}},
        'slots': {'glow': {'color': [[0, 1, 1, 1, 0.8], [period * 0.5, 1, 0.9, 0.7, 0.45], [period, 1, 1, 1, 0.8]]}},
    }
    return s


def still(s, name, hidden):
    """The unlit pose as a one-key animation: every bone at its setup place, every slot showing its
    setup attachment in its setup colour, and the slots of `hidden` out of sight. Keying all of
    them lets the pose come back whole after "Animation" has moved, tinted or swapped anything."""
    bones = {b['name']: {'rotate': [[0, 0]], 'translate': [[0, 0, 0]], 'scale': [[0, 1, 1]]}
             for b in s.bones if b['name'] != 'root'}
    slots = {}
    for sl in s.slots:
        colour = sl.get('color', [1, 1, 1, 1])
        slots[sl['name']] = {'attachment': [[0, None if sl['name'] in hidden else sl['attachment']]],
                             'color': [[0] + list(colour)]}
    s.animations[name] = {'duration': 0.1, 'bones': bones, 'slots': slots}


def bomb_spec(name):
    """Drawn at half scale by the game: body centre (434, 400), fuse tip near (440, 530)."""
    s = SkeletonPlan(name)

    def body(ctx, w, h):
        circle(ctx, w / 2, h / 2, w / 2 - 3)
        radial(ctx, w * 0.38, h * 0.35, w * 0.7, (0.45, 0.45, 0.55, 1), (0.05, 0.05, 0.1, 1))
        ctx.fill_preserve()
        stroke(ctx, INK, 4)
        ellipse(ctx, w * 0.35, h * 0.3, w * 0.12, h * 0.07)
        fill(ctx, (1, 1, 1, 0.35))
    s.region('body', 230, 230, body)
    s.region('cap', 70, 40, lambda ctx, w, h: (rrect(ctx, 2, 2, w - 4, h - 4, 6), fill_stroke(ctx, (0.3, 0.3, 0.35, 1), INK, 3)))
    s.region('fuse', 30, 70, lambda ctx, w, h: (ctx.move_to(w / 2, h), ctx.curve_to(w, h * 0.6, 0, h * 0.4, w / 2, 2),
                                               stroke(ctx, rgb255(210, 170, 100), 6)))
    s.region('spark', 70, 70, lambda ctx, w, h: (star(ctx, w / 2, h / 2, w / 2 - 2, w * 0.12, n=8), fill(ctx, (1, 0.85, 0.2, 1))))
    s.region('blast', 520, 520, lambda ctx, w, h: burst(ctx, w, h))
    s.region('fizz', 120, 120, lambda ctx, w, h: sparks(ctx, w, h, 18, 6, hue=30))
    s.region('flash', 300, 300, lambda ctx, w, h: glow(ctx, w, h, (1, 1, 0.85)))
    s.region('smoke', 360, 300, lambda ctx, w, h: smoke(ctx, w, h))
    s.bone('body', x=434, y=400)
    s.bone('fuse', x=434, y=535)
    s.bone('spark', x=440, y=570)
    s.bone('blast', x=434, y=420)
    s.bone('smoke', x=434, y=440)
    s.slot('smoke', 'smoke', None)
    s.slot('fuse', 'fuse', 'fuse')
    s.slot('body', 'body', 'body')
    s.slot('cap', 'body', 'cap')
    s.slot('fizz', 'spark', None, blend='additive')
    s.slot('spark', 'spark', None, blend='additive')
    s.slot('blast', 'blast', None)
    s.slot('flash', 'blast', None, blend='additive')
    s.attach('body', 'body')
    s.attach('cap', 'cap', y=112)
    s.attach('fuse', 'fuse', y=-3)
    s.attach('spark', 'spark')
    s.attach('fizz', 'fizz')
    s.attach('blast', 'blast')
    s.attach('flash', 'flash')
    s.attach('smoke', 'smoke')
    for n in ('Defolt', 'defolt'):
        still(s, n, ['spark', 'fizz', 'blast', 'flash', 'smoke'])
    s.animations['Animation'] = {
        'duration': 2.0,
        'bones': {
            'body': {'rotate': [[0, 0], [0.15, 6], [0.3, -6], [0.45, 6], [0.6, -6], [0.75, 6], [0.9, 0]],
                     'scale': [[0, 1, 1], [0.9, 1.08, 1.08], [1.0, 1.25, 1.25]]},
            'spark': {'scale': [[0, 1, 1], [0.1, 0.6, 0.6], [0.2, 1.2, 1.2], [0.3, 0.7, 0.7], [0.4, 1.2, 1.2], [0.5, 0.7, 0.7],
                                [0.6, 1.2, 1.2], [0.7, 0.7, 0.7], [0.8, 1.2, 1.2], [0.9, 0.8, 0.8]],
                      'translate': [[0, 0, 0], [0.95, -6, -30]]},
            'blast': {'scale': [[1.0, 0.15, 0.15], [1.3, 1.5, 1.5], [1.8, 2.0, 2.0]],
                      'rotate': [[1.0, 0], [1.8, 40]]},
            'smoke': {'scale': [[1.1, 0.5, 0.5], [2.0, 1.4, 1.3]], 'translate': [[1.1, 0, 0], [2.0, 0, 90]]}},
        'slots': {
            'spark': {'attachment': [[0, 'spark'], [1.0, None]]},
            'fizz': {'attachment': [[0.05, 'fizz'], [1.0, None]],
                     'color': [[0, 1, 1, 1, 1], [0.1, 1, 1, 1, 0.5], [0.2, 1, 1, 1, 1], [0.3, 1, 1, 1, 0.5], [0.4, 1, 1, 1, 1],
                               [0.5, 1, 1, 1, 0.5], [0.6, 1, 1, 1, 1], [0.7, 1, 1, 1, 0.5], [0.8, 1, 1, 1, 1], [0.9, 1, 1, 1, 0.6]]},
            'flash': {'attachment': [[0, None], [1.0, 'flash'], [1.4, None]],
                      'color': [[1.0, 1, 1, 1, 1], [1.4, 1, 1, 1, 0]]},
            'smoke': {'attachment': [[0, None], [1.1, 'smoke']], 'color': [[1.1, 1, 1, 1, 0], [1.3, 1, 1, 1, 0.9], [2.0, 1, 1, 1, 0]]},
            'body': {'attachment': [[0, 'body'], [1.0, None]]},
            'cap': {'attachment': [[0, 'cap'], [1.0, None]]},
            'fuse': {'attachment': [[0, 'fuse'], [1.0, None]]},
            'blast': {'attachment': [[0, None], [1.0, 'blast']],
                      'color': [[1.0, 1, 1, 1, 1], [1.5, 1, 0.9, 0.6, 0.9], [1.95, 1, 0.6, 0.3, 0]]}},
    }
    return s


def wheel_spec(name):
    """Spinning wheel lying on the ground at (330, 125); its fuse sticks up to (330, 171)."""
    s = SkeletonPlan(name)

    def wheel(ctx, w, h):
        for k in range(5):
            circle(ctx, w / 2, h / 2, (w / 2 - 3) * (1 - k * 0.18))
            stroke(ctx, hsv(k * 70, 0.8, 0.95), 6)
        poly(ctx, [(w / 2, h / 2), (w - 4, h / 2 - 6), (w - 4, h / 2 + 6)])
        fill(ctx, INK)
    s.region('wheel', 90, 90, wheel)
    s.region('fuse', 14, 30, lambda ctx, w, h: (ctx.move_to(w / 2, h), ctx.line_to(w / 2, 2), stroke(ctx, rgb255(210, 170, 100), 4)))
    s.region('sparks', 240, 240, lambda ctx, w, h: sparks(ctx, w, h, 40, 3))
    s.region('sparks2', 240, 240, lambda ctx, w, h: sparks(ctx, w, h, 40, 8, hue=300))
    s.bone('wheel', x=330, y=125)
    s.bone('fuse', x=330, y=156)
    s.bone('sparks', x=330, y=125)
    s.slot('sparks', 'sparks', None, blend='additive')
    s.slot('fuse', 'fuse', 'fuse')
    s.slot('wheel', 'wheel', 'wheel')
    s.attach('wheel', 'wheel')
    s.attach('fuse', 'fuse')
    s.attach('sparks', 'sparks')
    s.attach('sparks', 'sparks2')
    for n in ('Defolt', 'defolt'):
        still(s, n, ['sparks'])
    flicker = [[0.2, 'sparks']] + [[0.2 + 0.1 * i, 'sparks2' if i % 2 else 'sparks'] for i in range(1, 73)] + [[7.6, None]]
    s.animations['Animation'] = {
        'duration': 8.0,
        'bones': {'wheel': {'rotate': [[0, 0], [0.3, -90], [7.5, -10440], [8.0, -10620]]},
                  'sparks': {'rotate': [[0, 0], [8.0, 2880]], 'scale': [[0.2, 0.3, 0.3], [0.6, 1, 1], [7.2, 1, 1], [7.6, 0.4, 0.4]]}},
        'slots': {'sparks': {'attachment': flicker}, 'fuse': {'attachment': [[0, 'fuse'], [0.2, None]]}},
    }
    return s


def tree_spec(name):
    """Fountain cone: base at y 40, top (the fuse) at (110, 200); drawn at half scale."""
    s = SkeletonPlan(name)

    def cone(ctx, w, h):
        poly(ctx, [(w / 2, 3), (w - 3, h - 3), (3, h - 3)])
        linear(ctx, 0, 0, w, 0, [(0, rgb255(180, 30, 40)), (0.5, rgb255(240, 90, 80)), (1, rgb255(160, 20, 30))])
        ctx.fill_preserve()
        stroke(ctx, INK, 3)
        for k in range(3):
            ctx.rectangle(w * (0.3 - 0.07 * k), h * (0.4 + 0.2 * k), w * (0.4 + 0.14 * k), h * 0.06)
            fill(ctx, rgb255(250, 210, 60))

    def fountain(seed):
        def draw(ctx, w, h):
            import random
            r = random.Random(seed)
            for i in range(60):
                a = math.radians(90 + (r.random() - 0.5) * 70)
                L = h * (0.4 + r.random() * 0.6)
                x1, y1 = w / 2 + L * math.cos(a) * 0.5, h - L * math.sin(a)
                ctx.move_to(w / 2, h - 2)
                ctx.curve_to(w / 2, h - L * 0.5, x1, y1 + 20, x1, y1)
                stroke(ctx, hsv(40 + r.random() * 40, 0.5 + r.random() * 0.5, 1, 0.9), 2)
                star(ctx, x1, y1, 4, n=4)
                fill(ctx, WHITE)
        return draw
    s.region('cone', 130, 160, cone)
    s.region('fuse', 12, 26, lambda ctx, w, h: (ctx.move_to(w / 2, h), ctx.line_to(w / 2, 2), stroke(ctx, rgb255(210, 170, 100), 4)))
    s.region('fountain', 280, 440, fountain(5))
    s.region('fountain2', 280, 440, fountain(11))
    s.region('glow', 160, 160, lambda ctx, w, h: glow(ctx, w, h, (1, 0.85, 0.4)))
    s.bone('cone', x=110, y=120)
    s.bone('fuse', x=110, y=205)
    s.bone('fountain', x=110, y=196)
    s.slot('glow', 'fountain', None, blend='additive')
    s.slot('fountain', 'fountain', None, blend='additive')
    s.slot('cone', 'cone', 'cone')
    s.slot('fuse', 'fuse', 'fuse')
    s.attach('cone', 'cone')
    s.attach('fuse', 'fuse')
    s.attach('fountain', 'fountain', y=220)
    s.attach('fountain', 'fountain2', y=220)
    s.attach('glow', 'glow', y=10)
    for n in ('Defolt', 'defolt'):
        still(s, n, ['fountain', 'glow'])
    frames = [[0.1 + 0.1 * i, 'fountain2' if i % 2 else 'fountain'] for i in range(0, 58)] + [[5.9, None]]
    s.animations['Animation'] = {
        'duration': 6.0,
        'bones': {'fountain': {'scale': [[0.1, 0.5, 0.2], [0.7, 1, 1], [5.2, 1, 1.05], [5.9, 0.8, 0.3]]}},
        'slots': {'fountain': {'attachment': frames,
                               'color': [[0.1, 1, 1, 1, 1], [3.0, 1, 0.8, 0.6, 1], [5.9, 1, 1, 1, 0.2]]},
                  'glow': {'attachment': [[0, None], [0.1, 'glow'], [5.9, None]],
                           'color': [[0.1 + 0.2 * i, 1, 1, 1, 0.6 + 0.4 * (i % 2)] for i in range(29)]},
                  'fuse': {'attachment': [[0, 'fuse'], [0.1, None]]}},
    }
    return s


def rocket_spec(name):
    """Rocket in its bottle, drawn at half scale: stick from y 0 to 140, the fuse at (198, 116)."""
    s = SkeletonPlan(name)
    s.region('stick', 10, 170, lambda ctx, w, h: (ctx.rectangle(1, 0, w - 2, h), fill(ctx, rgb255(170, 130, 80))))
    s.region('body', 56, 200, lambda ctx, w, h: (rrect(ctx, 2, 2, w - 4, h - 4, 8),
                                                linear(ctx, 0, 0, w, 0, [(0, rgb255(20, 80, 200)), (0.5, rgb255(80, 150, 255)), (1, rgb255(20, 70, 190))]),
                                                ctx.fill_preserve(), stroke(ctx, INK, 3)))
    s.region('nose', 64, 60, lambda ctx, w, h: (poly(ctx, [(w / 2, 2), (w - 3, h - 2), (3, h - 2)]), fill_stroke(ctx, rgb255(230, 40, 40), INK, 3)))
    s.region('fuse', 12, 26, lambda ctx, w, h: (ctx.move_to(w / 2, 0), ctx.line_to(w / 2, h - 2), stroke(ctx, rgb255(210, 170, 100), 4)))
    s.region('flame', 60, 140, lambda ctx, w, h: flame(ctx, w, h))
    s.region('burst', 560, 560, lambda ctx, w, h: burst(ctx, w, h, hue=200))

    def trail(seed):
        def draw(ctx, w, h):
            import random
            r = random.Random(seed)
            for i in range(70):
                y = h * r.random() ** 0.7
                x = w / 2 + (r.random() - 0.5) * w * (0.2 + 0.8 * y / h)
                star(ctx, x, y, 2 + 4 * (1 - y / h), n=4)
                fill(ctx, hsv(30 + r.random() * 30, 0.4 + 0.6 * y / h, 1, 1 - 0.8 * y / h))
        return draw
    s.region('trail', 80, 320, trail(7))
    s.region('trail2', 80, 320, trail(13))
    s.region('fizz', 80, 80, lambda ctx, w, h: sparks(ctx, w, h, 14, 4, hue=35))
    s.bone('rocket', x=198, y=140)
    s.bone('flame', parent='rocket', x=0, y=-10)
    s.bone('fuse', x=198, y=116)
    s.bone('burst', parent='rocket', x=0, y=230)
    s.slot('trail', 'flame', None, blend='additive')
    s.slot('fizz', 'fuse', None, blend='additive')
    s.slot('flame', 'flame', None, blend='additive')
    s.slot('stick', 'rocket', 'stick')
    s.slot('body', 'rocket', 'body')
    s.slot('nose', 'rocket', 'nose')
    s.slot('fuse', 'fuse', 'fuse')
    s.slot('burst', 'burst', None)
    s.attach('stick', 'stick', y=-55)
    s.attach('body', 'body', y=100)
    s.attach('nose', 'nose', y=230)
    s.attach('fuse', 'fuse')
    s.attach('flame', 'flame', y=-60, rotation=180)
    s.attach('burst', 'burst')
    s.attach('trail', 'trail', y=-250)
    s.attach('trail', 'trail2', y=-250)
    s.attach('fizz', 'fizz')
    for n in ('Defolt', 'defolt'):
        still(s, n, ['flame', 'burst', 'trail', 'fizz'])
    s.animations['Animation'] = {
        'duration': 4.6,
        'bones': {'flame': {'scale': [[0.3, 0.4, 0.4]] + [[0.4 + 0.1 * i, 0.9 + 0.15 * (i % 2), 1.0 + 0.25 * (i % 2)] for i in range(35)]},
                  'burst': {'scale': [[3.9, 0.1, 0.1], [4.3, 1.1, 1.1], [4.6, 1.3, 1.3]]}},
        'slots': {'flame': {'attachment': [[0, None], [0.3, 'flame'], [3.9, None]]},
                  'trail': {'attachment': [[0, None]] + [[0.5 + 0.1 * i, 'trail2' if i % 2 else 'trail'] for i in range(34)]
                            + [[3.9, None]]},
                  'fizz': {'attachment': [[0, 'fizz'], [0.5, None]]},
                  'fuse': {'attachment': [[0, 'fuse'], [0.3, None]]},
                  'body': {'attachment': [[0, 'body'], [3.9, None]]},
                  'nose': {'attachment': [[0, 'nose'], [3.9, None]]},
                  'stick': {'attachment': [[0, 'stick'], [3.9, None]]},
                  'burst': {'attachment': [[0, None], [3.9, 'burst']], 'color': [[3.9, 1, 1, 1, 1], [4.6, 1, 1, 1, 0]]}},
    }
    return s


def sparkler_spec(name):
    """Sparkler held at about (160, 70); its burning tip starts at (95, 430) and creeps down to
    (148, 155) over the 17 s the game moves its tip marker."""
    s = SkeletonPlan(name)
    length = math.hypot(160 - 92, 436 - 70)
    angle = math.degrees(math.atan2(160 - 92, 436 - 70))    # leaning left, counter-clockwise from up
    s.region('stick', 12, int(length), lambda ctx, w, h: (ctx.rectangle(3, 0, w - 6, h), fill(ctx, rgb255(120, 120, 130)),
                                                          ctx.rectangle(2, 0, w - 4, h * 0.75), fill(ctx, rgb255(90, 80, 80))))
    s.region('handle', 20, 60, lambda ctx, w, h: (rrect(ctx, 1, 1, w - 2, h - 2, 4), fill_stroke(ctx, rgb255(230, 60, 60), INK, 2)))
    s.region('spark', 90, 90, lambda ctx, w, h: (sparks(ctx, w, h, 30, 2, hue=45), glow(ctx, w, h, (1, 0.95, 0.6))))
    s.region('spark2', 90, 90, lambda ctx, w, h: (sparks(ctx, w, h, 30, 9, hue=20), glow(ctx, w, h, (1, 0.9, 0.5))))
    mid = ((160 + 92) / 2.0, (70 + 436) / 2.0)
    s.bone('stick', x=mid[0], y=mid[1], rotation=angle)
    s.bone('handle', x=163, y=60, rotation=angle)
    s.bone('spark', x=95, y=430)
    s.slot('stick', 'stick', 'stick')
    s.slot('handle', 'handle', 'handle')
    s.slot('spark', 'spark', None, blend='additive')
    s.attach('stick', 'stick')
    s.attach('handle', 'handle')
    s.attach('spark', 'spark')
    s.attach('spark', 'spark2')
    still(s, 'Defolt', ['spark'])
    still(s, 'defolt', ['spark'])
    flick = [[0.1 * i, 'spark2' if i % 2 else 'spark'] for i in range(170)] + [[17.0, None]]
    s.animations['Animation'] = {
        'duration': 17.0,
        'bones': {'spark': {'translate': [[0, 0, 0], [17.0, 148 - 95, 155 - 430]],
                            'rotate': [[0, 0], [17.0, 2040]],
                            'scale': [[0, 0.6, 0.6], [0.3, 1.1, 1.1], [16.5, 1.0, 1.0], [17.0, 0.4, 0.4]]}},
        'slots': {'spark': {'attachment': flick}},
    }
    return s


def generic_spec(name):
    """A pulsing star for any skeleton name the generator does not know, with the three names the
    game plays ("Animation", "Defolt", "defolt")."""
    s = SkeletonPlan(name)
    s.region('star', 100, 100, lambda ctx, w, h: (star(ctx, w / 2, h / 2, w / 2 - 2), fill_stroke(ctx, (1, 0.8, 0.2, 1), INK, 3)))
    s.bone('star', y=50)
    s.slot('star', 'star', 'star')
    s.attach('star', 'star')
    still(s, 'Defolt', [])
    still(s, 'defolt', [])
    s.animations['Animation'] = {'duration': 1.0, 'bones': {'star': {'scale': [[0, 1, 1], [0.5, 1.2, 1.2], [1.0, 1, 1]],
                                                                       'rotate': [[0, 0], [1.0, 360]]}}, 'slots': {}}
    return s


def plan_for(stem):
    m = re.match(r'^dressup_use_diva_anim_(\d+)$', stem)
    if m:
        return lamp_spec(stem, int(m.group(1)))
    table = {'Bomb': bomb_spec, 'Chekedi': wheel_spec, 'Tree': tree_spec, 'Rocket': rocket_spec,
             'Fuljhadi_Crackers': sparkler_spec}
    return table.get(stem, generic_spec)(stem)


def page_name(atlas_name):
    return os.path.splitext(atlas_name)[0] + '_atlas.png'


def write_skeleton(row, out_dir):
    from . import util
    plan = plan_for(os.path.splitext(row.name)[0])
    util.write_text(out_dir, row.name, json.dumps(plan.skeleton_json(), indent=1, sort_keys=False) + '\n')
    return [row.name]


def write_atlas(row, out_dir):
    from . import util
    plan = plan_for(os.path.splitext(row.name)[0])
    pw, ph, place = plan.pack()
    cv = Canvas(pw, ph)
    regions = []
    for name in sorted(place):
        x, y, w, h = place[name]
        cv.ctx.save()
        cv.ctx.rectangle(x, y, w, h)
        cv.ctx.clip()
        cv.ctx.translate(x, y)
        plan.regions[name][2](cv.ctx, w, h)
        cv.ctx.restore()
        cv.ctx.new_path()
        regions.append({'name': name, 'x': x, 'y': y, 'width': w, 'height': h})
    page = page_name(row.name)
    cv.save(out_dir, page)
    atlas = {'format': FORMAT_ATLAS, 'version': 1,
             'pages': [{'image': page, 'width': pw, 'height': ph, 'regions': regions}]}
    util.write_text(out_dir, row.name, json.dumps(atlas, indent=1) + '\n')
    return [row.name, page]
