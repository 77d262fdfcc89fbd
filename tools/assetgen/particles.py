"""Particle property lists (XML plist) for every effect, each with its own texture beside it."""
import os
import re

from . import util
from .canvas import Canvas, circle, ellipse, fill, radial, star

BASE = {
    'maxParticles': 100, 'duration': -1.0, 'emitterType': 0,
    'particleLifespan': 1.0, 'particleLifespanVariance': 0.2,
    'angle': 90.0, 'angleVariance': 20.0, 'speed': 100.0, 'speedVariance': 20.0,
    'gravityx': 0.0, 'gravityy': 0.0, 'radialAcceleration': 0.0, 'radialAccelVariance': 0.0,
    'tangentialAcceleration': 0.0, 'tangentialAccelVariance': 0.0,
    'sourcePositionx': 0.0, 'sourcePositiony': 0.0,
    'sourcePositionVariancex': 0.0, 'sourcePositionVariancey': 0.0,
    'startParticleSize': 20.0, 'startParticleSizeVariance': 5.0,
    'finishParticleSize': 5.0, 'finishParticleSizeVariance': 2.0,
    'rotationStart': 0.0, 'rotationStartVariance': 0.0, 'rotationEnd': 0.0, 'rotationEndVariance': 0.0,
    'startColorRed': 1.0, 'startColorGreen': 1.0, 'startColorBlue': 1.0, 'startColorAlpha': 1.0,
    'startColorVarianceRed': 0.0, 'startColorVarianceGreen': 0.0, 'startColorVarianceBlue': 0.0, 'startColorVarianceAlpha': 0.0,
    'finishColorRed': 1.0, 'finishColorGreen': 1.0, 'finishColorBlue': 1.0, 'finishColorAlpha': 0.0,
    'finishColorVarianceRed': 0.0, 'finishColorVarianceGreen': 0.0, 'finishColorVarianceBlue': 0.0, 'finishColorVarianceAlpha': 0.0,
    'maxRadius': 0.0, 'maxRadiusVariance': 0.0, 'minRadius': 0.0, 'minRadiusVariance': 0.0,
    'rotatePerSecond': 0.0, 'rotatePerSecondVariance': 0.0,
    'blendFuncSource': 770, 'blendFuncDestination': 771,
}
ADDITIVE = {'blendFuncSource': 770, 'blendFuncDestination': 1}


def col(prefix, r, g, b, a):
    return {prefix + 'Red': r, prefix + 'Green': g, prefix + 'Blue': b, prefix + 'Alpha': a}


def var(prefix, r, g, b, a):
    return {prefix + 'VarianceRed': r, prefix + 'VarianceGreen': g, prefix + 'VarianceBlue': b, prefix + 'VarianceAlpha': a}


# name pattern -> (texture kind, settings). Angles in degrees, 90 = up; sizes and speeds in points.
EFFECTS = [
    (r'fallingstar', 'star', dict(ADDITIVE, maxParticles=120, duration=2.5, angle=270, angleVariance=15, speed=160, speedVariance=60,
        gravityy=-60, sourcePositionVariancex=384, sourcePositionVariancey=20, particleLifespan=3.0, particleLifespanVariance=1.0,
        startParticleSize=34, startParticleSizeVariance=12, finishParticleSize=18, rotationEnd=360, rotationEndVariance=180,
        **col('startColor', 1, 0.9, 0.3, 1), **var('startColor', 0, 0.1, 0.3, 0), **col('finishColor', 1, 1, 1, 0))),
    (r'mv_toolcompleteparticle', 'confetti', dict(maxParticles=80, duration=0.4, angle=90, angleVariance=180, speed=240, speedVariance=90,
        gravityy=-250, particleLifespan=1.1, particleLifespanVariance=0.3, startParticleSize=18, startParticleSizeVariance=6,
        finishParticleSize=8, rotationEnd=540, rotationEndVariance=360,
        **col('startColor', 0.6, 0.6, 0.6, 1), **var('startColor', 0.4, 0.4, 0.4, 0), **col('finishColor', 0.8, 0.8, 0.8, 0))),
    (r'toolcomplete', 'sparkle', dict(ADDITIVE, maxParticles=60, duration=0.3, angle=90, angleVariance=180, speed=200, speedVariance=80,
        particleLifespan=0.8, particleLifespanVariance=0.3, startParticleSize=28, startParticleSizeVariance=8, finishParticleSize=4,
        sourcePositionVariancex=10, sourcePositionVariancey=10,
        **col('startColor', 1, 0.95, 0.6, 1), **var('startColor', 0, 0.05, 0.3, 0), **col('finishColor', 1, 0.8, 0.3, 0))),
    (r'finalparticle', 'star', dict(ADDITIVE, maxParticles=300, duration=1.0, angle=90, angleVariance=180, speed=360, speedVariance=120,
        gravityy=-150, particleLifespan=2.0, particleLifespanVariance=0.5, startParticleSize=42, startParticleSizeVariance=14,
        finishParticleSize=10, sourcePositionVariancex=40, sourcePositionVariancey=40,
        **col('startColor', 0.6, 0.6, 0.6, 1), **var('startColor', 0.4, 0.4, 0.4, 0), **col('finishColor', 1, 1, 1, 0))),
    (r'bubble', 'bubble', dict(maxParticles=40, duration=-1, angle=90, angleVariance=10, speed=60, speedVariance=25,
        sourcePositionVariancex=384, particleLifespan=9.0, particleLifespanVariance=3.0, startParticleSize=30,
        startParticleSizeVariance=15, finishParticleSize=44, finishParticleSizeVariance=10,
        **col('startColor', 0.8, 0.95, 1, 0.7), **col('finishColor', 0.9, 1, 1, 0.1))),
    (r'shower', 'drop', dict(maxParticles=160, duration=-1, angle=300, angleVariance=14, speed=320, speedVariance=60,
        gravityy=-420, particleLifespan=0.55, particleLifespanVariance=0.1, startParticleSize=12, startParticleSizeVariance=4,
        finishParticleSize=7, sourcePositionVariancex=10, sourcePositionVariancey=10,
        **col('startColor', 0.7, 0.85, 1, 0.95), **col('finishColor', 0.75, 0.9, 1, 0.2))),
    (r'pimple', 'dot', dict(maxParticles=30, duration=0.15, angle=90, angleVariance=180, speed=130, speedVariance=40,
        gravityy=-300, particleLifespan=0.5, particleLifespanVariance=0.15, startParticleSize=14, startParticleSizeVariance=4,
        finishParticleSize=2, **col('startColor', 1, 0.9, 0.8, 1), **col('finishColor', 0.9, 0.3, 0.3, 0))),
    (r'steam', 'puff', dict(maxParticles=60, duration=-1, angle=120, angleVariance=18, speed=60, speedVariance=20,
        particleLifespan=2.0, particleLifespanVariance=0.5, startParticleSize=26, startParticleSizeVariance=8,
        finishParticleSize=90, finishParticleSizeVariance=20, **col('startColor', 1, 1, 1, 0.55), **col('finishColor', 1, 1, 1, 0))),
    (r'smoke', 'puff', dict(maxParticles=70, duration=-1, angle=90, angleVariance=12, speed=180, speedVariance=40,
        particleLifespan=0.7, particleLifespanVariance=0.2, startParticleSize=12, startParticleSizeVariance=4,
        finishParticleSize=54, finishParticleSizeVariance=14, **col('startColor', 0.9, 0.95, 1, 0.6), **col('finishColor', 0.9, 0.95, 1, 0))),
    (r'bomb|explo|blast', 'fire', dict(ADDITIVE, maxParticles=220, duration=0.3, angle=90, angleVariance=180, speed=300, speedVariance=150,
        particleLifespan=0.8, particleLifespanVariance=0.3, startParticleSize=64, startParticleSizeVariance=20, finishParticleSize=12,
        sourcePositionVariancex=12, sourcePositionVariancey=12,
        **col('startColor', 1, 0.75, 0.2, 1), **var('startColor', 0, 0.2, 0.1, 0), **col('finishColor', 0.6, 0.1, 0.05, 0))),
    # Hint rings: opaque, saturated and dark-edged (not additive), so they show on pale pictures.
    (r'colorring|ring', 'ring', dict(maxParticles=120, duration=1.5, emitterType=1, maxRadius=10, minRadius=130,
        rotatePerSecond=120, rotatePerSecondVariance=30, angle=90, angleVariance=180, particleLifespan=1.2,
        particleLifespanVariance=0.2, startParticleSize=60, startParticleSizeVariance=10, finishParticleSize=28,
        **col('startColor', 1, 0.3, 0.5, 1), **var('startColor', 0, 0.3, 0.5, 0), **col('finishColor', 1, 0.85, 0.2, 0.3))),
    (r'click', 'sparkle', dict(ADDITIVE, maxParticles=40, duration=0.2, angle=90, angleVariance=180, speed=150, speedVariance=40,
        particleLifespan=0.5, particleLifespanVariance=0.15, startParticleSize=22, startParticleSizeVariance=6,
        finishParticleSize=4, **col('startColor', 1, 0.85, 0.3, 1), **col('finishColor', 1, 1, 0.6, 0))),
]
GENERIC = ('sparkle', dict(ADDITIVE, maxParticles=50, duration=0.5, angle=90, angleVariance=180, speed=160, speedVariance=50,
                           particleLifespan=0.8, startParticleSize=24, finishParticleSize=4))


def effect_for(name):
    low = name.lower()
    for pat, tex, settings in EFFECTS:
        if re.search(pat, low):
            return tex, settings
    return GENERIC


def texture_name(plist_name):
    return os.path.splitext(plist_name)[0] + '_particle.png'


def draw_texture(kind, out_dir, name, size=64):
    cv = Canvas(size, size)
    ctx, s = cv.ctx, float(size)
    c = s / 2
    if kind == 'star':
        star(ctx, c, c, s * 0.48, s * 0.2)
        radial(ctx, c, c, s * 0.5, (1, 1, 1, 1), (1, 1, 1, 0.6))
        ctx.fill()
    elif kind == 'sparkle':
        star(ctx, c, c, s * 0.5, s * 0.08, n=4)
        fill(ctx, (1, 1, 1, 1))
        circle(ctx, c, c, s * 0.2)
        radial(ctx, c, c, s * 0.2, (1, 1, 1, 1), (1, 1, 1, 0))
        ctx.fill()
    elif kind == 'confetti':
        ctx.rectangle(s * 0.2, s * 0.3, s * 0.6, s * 0.4)
        fill(ctx, (1, 1, 1, 1))
    elif kind == 'bubble':
        circle(ctx, c, c, s * 0.45)
        radial(ctx, c, c, s * 0.45, (1, 1, 1, 0.05), (1, 1, 1, 0.9), r0=s * 0.3)
        ctx.fill()
        circle(ctx, s * 0.35, s * 0.35, s * 0.08)
        fill(ctx, (1, 1, 1, 0.9))
    elif kind == 'drop':
        ellipse(ctx, c, c, s * 0.2, s * 0.4)
        radial(ctx, c, c, s * 0.4, (1, 1, 1, 1), (1, 1, 1, 0))
        ctx.fill()
    elif kind in ('puff', 'fire', 'dot'):
        circle(ctx, c, c, s * 0.5)
        radial(ctx, c, c, s * 0.5, (1, 1, 1, 1), (1, 1, 1, 0))
        ctx.fill()
    elif kind == 'ring':
        circle(ctx, c, c, s * 0.36)
        ctx.set_line_width(s * 0.22)
        ctx.set_source_rgba(0.1, 0.05, 0.1, 1)
        ctx.stroke()
        circle(ctx, c, c, s * 0.36)
        ctx.set_line_width(s * 0.15)
        ctx.set_source_rgba(1, 1, 1, 1)
        ctx.stroke()
    return cv.save(out_dir, name)


def plist_text(settings):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', '<dict>']
    for k in sorted(settings):
        v = settings[k]
        lines.append('\t<key>%s</key>' % k)
        if isinstance(v, str):
            lines.append('\t<string>%s</string>' % v)
        elif isinstance(v, int) and k in ('maxParticles', 'emitterType', 'blendFuncSource', 'blendFuncDestination'):
            lines.append('\t<integer>%d</integer>' % v)
        else:
            lines.append('\t<real>%g</real>' % float(v))
    lines += ['</dict>', '</plist>', '']
    return '\n'.join(lines)


def write(row, out_dir):
    tex_kind, settings = effect_for(row.name)
    settings = dict(BASE, **settings)
    tex = texture_name(row.name)
    settings['textureFileName'] = tex
    draw_texture(tex_kind, out_dir, tex)
    util.write_text(out_dir, row.name, plist_text(settings))
    return [row.name, tex]
