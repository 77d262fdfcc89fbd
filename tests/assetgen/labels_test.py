#!/usr/bin/env python3
"""The stand-in pictures carry no file names unless an artist asks for them: every picture is
drawn twice, with the labels switch off and on, and the text each drawing writes is recorded."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))

from assetgen import canvas, images, manifest  # noqa: E402


def written_text(row, labels):
    """The strings drawn as text while generating `row`."""
    seen = []
    original = canvas.text

    def recording(ctx, s, *args, **kwargs):
        seen.append(s)
        return original(ctx, s, *args, **kwargs)

    old = os.environ.get('ZELVORA_ASSET_LABELS')
    os.environ['ZELVORA_ASSET_LABELS'] = 'ON' if labels else 'OFF'
    modules = [m for m in list(sys.modules.values()) if getattr(m, 'text', None) is original]
    try:
        for m in modules:
            m.text = recording
        with tempfile.TemporaryDirectory() as out:
            images.generate(row, None, out)
    finally:
        for m in modules:
            m.text = original
        if old is None:
            os.environ.pop('ZELVORA_ASSET_LABELS', None)
        else:
            os.environ['ZELVORA_ASSET_LABELS'] = old
    return seen


def row(name, w, h, screen='Main_Screen'):
    return manifest.Row('image', name, w, h, screen, 'test', 'test', 1)


class LabelsTest(unittest.TestCase):
    CASES = [row('MS_BG.png', 768, 1024), row('Level_Bg.png', 768, 1024, 'Level_Screen'),
             row('Some_Plain_Object.png', 120, 90), row('Fire_Color_1.png', 200, 200)]

    def test_no_file_names_without_the_switch(self):
        for r in self.CASES:
            base = r.name.rsplit('.', 1)[0]
            words = {w.lower() for w in base.replace('_', ' ').split() if not w.isdigit()}
            for s in written_text(r, labels=False):
                self.assertNotIn(base, s, r.name)
                self.assertFalse(words & {w.lower() for w in s.split()}, '%s writes %r' % (r.name, s))

    def test_the_switch_writes_each_name(self):
        r = row('Some_Plain_Object.png', 120, 90)
        self.assertIn('Some_Plain_Object', written_text(r, labels=True))


if __name__ == '__main__':
    unittest.main()
