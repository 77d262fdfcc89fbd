"""Image rows: picks the drawer for a name (the most specific rule first, generic art last), draws
it at the manifest's size and adds the name tag."""
import re

from . import art_common, art_makeup, art_spa, art_dressup, art_festival, art_shop, art_fruit, art_jigsaw, art_spot
from .canvas import Canvas, name_tag
from .manifest import warn

_RULES = []
# art_makeup before art_spa: the makeup level's face and styles are drawn there.
for module in (art_makeup, art_spa, art_dressup, art_festival, art_shop, art_fruit, art_jigsaw, art_spot, art_common):
    for pattern, fn in module.RULES:
        _RULES.append((re.compile(pattern), fn))


def drawer(name):
    for rx, fn in _RULES:
        m = rx.match(name)
        if m:
            return fn, m
    return art_common.generic, None


def extra_signature(row, man):
    return art_jigsaw.extra_signature(row, man)


def generate(row, man, out_dir):
    w, h = row.width, row.height
    if w <= 0 or h <= 0:
        warn('%s (%s.tsv:%d) is an image without a size; writing 1x1' % (row.name, row.area, row.line))
        w = h = 1
    cv = Canvas(w, h)
    fn, m = drawer(row.name)
    if fn(cv, row, m, man) != 'notag':
        name_tag(cv, row.name)
    return [cv.save(out_dir, row.name)]
