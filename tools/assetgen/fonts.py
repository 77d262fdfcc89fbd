"""Font rows: free Debian fonts installed under the names the game asks for."""
import os
import shutil

from . import util
from .manifest import warn

DIRS = ['/usr/share/fonts/truetype/freefont', '/usr/share/fonts/truetype/dejavu', '/usr/share/fonts/truetype/noto']
CHOICES = {
    'arial.ttf': ['FreeSans.ttf', 'DejaVuSans.ttf'],
    'LuckiestGuy_3.ttf': ['DejaVuSans-Bold.ttf', 'FreeSansBold.ttf'],
    'KrinkesDecorPERSONAL.ttf': ['FreeSerifBoldItalic.ttf', 'DejaVuSerif-BoldItalic.ttf'],
    'BD_Cartoon_Shout_0.ttf': ['FreeSansBoldOblique.ttf', 'DejaVuSans-BoldOblique.ttf'],
    # The renderer's stand-in face for fonts the pack lacks, itself.
    'DejaVuSans.ttf': ['DejaVuSans.ttf'],
    # Faces for the scripts children write names in, which a device may lack.
    'NotoSansDevanagari-Regular.ttf': ['NotoSansDevanagari-Regular.ttf'],
    'NotoSansArabic-Regular.ttf': ['NotoSansArabic-Regular.ttf'],
}
DEFAULT = ['DejaVuSans.ttf', 'FreeSans.ttf']


def find(candidates):
    for c in candidates:
        for d in DIRS:
            p = os.path.join(d, c)
            if os.path.exists(p):
                return p
    return None


def generate(row, man, out_dir):
    src = find(CHOICES.get(row.name, []) + DEFAULT)
    if not src:
        raise util.ToolMissing('no free font found for %s; install fonts-dejavu-core and fonts-freefont-ttf' % row.name)
    if row.name not in CHOICES:
        warn('%s: no font chosen for this name; using %s' % (row.name, os.path.basename(src)))
    tmp = util.temp_for(out_dir, row.name)
    shutil.copyfile(src, tmp)
    util.commit(tmp, out_dir, row.name)
    return [row.name]
