"""A whole girl in festival dress, for the screens that show one: head, neck, blouse, a flared
skirt and a sash joined into one body, with arms that reach where the picture needs them."""
import math

from .canvas import INK, circle, ellipse, fill, fill_stroke, hsv, linear, mix, poly, rgb255, stroke

SKIN = rgb255(244, 204, 170)
SKIN_LINE = rgb255(170, 110, 80)
HAIR = rgb255(45, 28, 22)


def _limb(ctx, points, width, colour, outline):
    """A rounded limb through the points, outlined like the body."""
    for w, c in ((width + 4, outline), (width, colour)):
        ctx.move_to(*points[0])
        for p in points[1:]:
            ctx.line_to(*p)
        ctx.set_line_cap(1)   # round
        ctx.set_line_join(1)
        stroke(ctx, c, w)


def girl(ctx, w, h, dress_hue=330, hands=None):
    """Draws the girl filling a w x h picture; `hands` gives the two hand points (left, right) in
    pixels, defaulting to hands resting at the sides. Returns the hand points."""
    cx = w / 2
    s = min(w, h / 1.7)
    head_r = s * 0.14
    head_y = h * 0.05 + head_r * 1.1
    neck_y = head_y + head_r * 0.9
    shoulder_y = neck_y + s * 0.07
    waist_y = shoulder_y + s * 0.36
    hem_y = h * 0.93
    shoulder_half, waist_half, hem_half = s * 0.2, s * 0.13, min(w * 0.46, s * 0.44)
    dress = hsv(dress_hue, 0.7, 0.9)
    dress_dark = hsv(dress_hue, 0.8, 0.6)
    trim = hsv((dress_hue + 40) % 360, 0.8, 1.0)
    if hands is None:
        hands = ((cx - shoulder_half - s * 0.06, waist_y + s * 0.12), (cx + shoulder_half + s * 0.06, waist_y + s * 0.12))

    # hair behind the head and a braid down the back
    ellipse(ctx, cx, head_y + head_r * 0.2, head_r * 1.15, head_r * 1.25)
    fill(ctx, HAIR)
    _limb(ctx, [(cx + head_r * 0.6, head_y + head_r * 0.8), (cx + head_r * 0.9, shoulder_y + s * 0.2)], s * 0.06, HAIR, HAIR)

    # feet under the hem
    for sgn in (-1, 1):
        ellipse(ctx, cx + sgn * s * 0.09, hem_y + s * 0.02, s * 0.06, s * 0.03)
        fill_stroke(ctx, rgb255(200, 60, 60), INK, 2)

    # skirt, flared, with a border at the hem
    ctx.move_to(cx - waist_half, waist_y - s * 0.02)
    ctx.line_to(cx + waist_half, waist_y - s * 0.02)
    ctx.line_to(cx + hem_half, hem_y - s * 0.02)
    ctx.curve_to(cx + hem_half * 0.5, hem_y + s * 0.04, cx - hem_half * 0.5, hem_y + s * 0.04, cx - hem_half, hem_y - s * 0.02)
    ctx.close_path()
    linear(ctx, cx - hem_half, 0, cx + hem_half, 0, [(0, dress_dark), (0.5, dress), (1, dress_dark)])
    ctx.fill_preserve()
    stroke(ctx, INK, 3)
    for k in range(1, 4):   # pleats
        for sgn in (-1, 1):
            ctx.move_to(cx + sgn * waist_half * k / 4, waist_y)
            ctx.line_to(cx + sgn * hem_half * k / 4.2, hem_y - s * 0.03)
            stroke(ctx, with_a(dress_dark, 0.6), 2)
    ctx.move_to(cx - hem_half * 0.98, hem_y - s * 0.07)
    ctx.curve_to(cx - hem_half * 0.5, hem_y - s * 0.01, cx + hem_half * 0.5, hem_y - s * 0.01, cx + hem_half * 0.98, hem_y - s * 0.07)
    stroke(ctx, trim, s * 0.035)

    # neck and blouse, one piece with the skirt's waist
    ctx.rectangle(cx - s * 0.04, neck_y - s * 0.02, s * 0.08, shoulder_y - neck_y + s * 0.04)
    fill_stroke(ctx, SKIN, SKIN_LINE, 2)
    ctx.move_to(cx - shoulder_half, shoulder_y + s * 0.03)
    ctx.curve_to(cx - shoulder_half * 0.6, shoulder_y - s * 0.02, cx + shoulder_half * 0.6, shoulder_y - s * 0.02, cx + shoulder_half, shoulder_y + s * 0.03)
    ctx.line_to(cx + waist_half, waist_y)
    ctx.line_to(cx - waist_half, waist_y)
    ctx.close_path()
    fill_stroke(ctx, mix(dress, (1, 0.85, 0.3, 1), 0.45), INK, 3)
    # the sash from the left shoulder to the right hip
    poly(ctx, [(cx - shoulder_half, shoulder_y + s * 0.02), (cx - shoulder_half * 0.5, shoulder_y),
               (cx + waist_half * 1.3, waist_y + s * 0.12), (cx + waist_half * 0.6, waist_y + s * 0.16)])
    fill_stroke(ctx, with_a(trim, 0.8), with_a(INK, 0.6), 2)

    # arms: sleeve, then bare arm to the hand
    for sgn, hand in ((-1, hands[0]), (1, hands[1])):
        shoulder = (cx + sgn * shoulder_half * 0.95, shoulder_y + s * 0.05)
        elbow = ((shoulder[0] + hand[0]) / 2 + sgn * s * 0.04, (shoulder[1] + hand[1]) / 2)
        _limb(ctx, [shoulder, elbow, hand], s * 0.065, SKIN, SKIN_LINE)
        sleeve_end = ((shoulder[0] * 2 + elbow[0]) / 3, (shoulder[1] * 2 + elbow[1]) / 3)
        _limb(ctx, [shoulder, sleeve_end], s * 0.09, mix(dress, (1, 0.85, 0.3, 1), 0.45), INK)
        circle(ctx, hand[0], hand[1], s * 0.04)
        fill_stroke(ctx, SKIN, SKIN_LINE, 2)
        ellipse(ctx, (elbow[0] + hand[0]) / 2 * 0.3 + hand[0] * 0.7, (elbow[1] + hand[1]) / 2 * 0.3 + hand[1] * 0.7, s * 0.04, s * 0.012)
        fill(ctx, trim)   # a bangle

    # the face
    circle(ctx, cx, head_y, head_r)
    fill_stroke(ctx, SKIN, SKIN_LINE, 3)
    ctx.new_sub_path()
    ctx.arc(cx, head_y - head_r * 0.05, head_r * 1.05, math.pi * 1.02, math.pi * 1.98)
    ctx.close_path()
    fill(ctx, HAIR)
    for sgn in (-1, 1):
        ellipse(ctx, cx + sgn * head_r * 0.38, head_y + head_r * 0.12, head_r * 0.13, head_r * 0.17)
        fill(ctx, (1, 1, 1, 1))
        circle(ctx, cx + sgn * head_r * 0.38, head_y + head_r * 0.15, head_r * 0.09)
        fill(ctx, INK)
        ctx.move_to(cx + sgn * head_r * 0.22, head_y - head_r * 0.12)
        ctx.line_to(cx + sgn * head_r * 0.55, head_y - head_r * 0.16)
        stroke(ctx, HAIR, max(1.5, head_r * 0.06))
        circle(ctx, cx + sgn * head_r * 0.55, head_y + head_r * 0.45, head_r * 0.13)
        fill(ctx, (1, 0.45, 0.5, 0.35))
    circle(ctx, cx, head_y - head_r * 0.25, head_r * 0.07)
    fill(ctx, rgb255(200, 20, 40))   # bindi
    ctx.new_sub_path()
    ctx.arc(cx, head_y + head_r * 0.45, head_r * 0.3, 0.35, math.pi - 0.35)
    stroke(ctx, rgb255(200, 40, 60), max(2, head_r * 0.08))
    return hands


def with_a(c, a):
    return (c[0], c[1], c[2], a)
