"""Video rows: a few seconds of the level's name over a moving festive gradient, with a short tune."""
import os
import re
import shutil
import tempfile

from . import synth, util

TITLES = {
    'Zelvora_celebration_intro.mp4': 'Zelvora Celebration', 'happy_zelvora.mp4': 'Happy Zelvora!',
    'Shopping.mp4': 'Shopping', 'Greeting_Card.mp4': 'Greeting Card', 'Makeover.mp4': 'Makeover',
    'Rangoli.mp4': 'Rangoli', 'Firecrackers_view.mp4': 'Firecrackers', 'Gift.mp4': 'Gifts',
}
FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'
DEFAULT_SECONDS = 3
DEFAULT_SIZE = (360, 480)


def seconds_for(row):
    """A description that starts with a length ("8 s, ...") sets the clip's length."""
    m = re.match(r'\s*(\d+(?:\.\d+)?)\s*s\b', row.description)
    return float(m.group(1)) if m else DEFAULT_SECONDS


def frame_size(row):
    # 4:2:0 video needs even sizes: an odd manifest size is rounded down by one pixel.
    w, h = (row.width, row.height) if row.width > 0 and row.height > 0 else DEFAULT_SIZE
    return w - w % 2, h - h % 2


def title_for(name):
    if name in TITLES:
        return TITLES[name]
    base = os.path.splitext(name)[0]
    return re.sub(r'[_\-]+', ' ', base).strip().title()


def generate(row, man, out_dir):
    ffmpeg = util.need('ffmpeg', 'ffmpeg')
    tmp = tempfile.mkdtemp(prefix='assetgen-video-')
    try:
        title = os.path.join(tmp, 'title.txt')
        heading = title_for(row.name)
        with open(title, 'w', encoding='utf-8') as f:
            f.write(heading)
        sub = os.path.join(tmp, 'sub.txt')
        caption = 'stand-in video: ' + row.name
        with open(sub, 'w', encoding='utf-8') as f:
            f.write(caption)
        wav = os.path.join(tmp, 'tune.wav')
        synth.write_wav(wav, synth.jingle('G4 C5 E5 G5 E5 C5 D5 G5:3'))
        secs = seconds_for(row)
        w, h = frame_size(row)
        title_size = max(10, min(int(w * 1.5 / max(6, len(heading))), int(h * 0.09)))
        caption_size = max(8, min(int(w * 1.5 / max(6, len(caption))), int(h * 0.03)))
        font = FONT if os.path.exists(FONT) else ''
        fontarg = ('fontfile=%s:' % font) if font else ''
        # The gradient is computed at a quarter of the size and scaled up: it is smooth anyway, and
        # that keeps a ten-second clip well under a second of work.
        vf = ("scale=%d:%d:flags=bilinear,setsar=1," % (w, h) +
              "drawtext=%stextfile=%s:fontsize=%d:fontcolor=white:borderw=3:bordercolor=0x402060:"
              "x=(w-tw)/2:y=(h-th)/2-20,"
              "drawtext=%stextfile=%s:fontsize=%d:fontcolor=white@0.8:x=(w-tw)/2:y=h-40,"
              "fade=t=in:st=0:d=0.4,fade=t=out:st=%.1f:d=0.4") % (fontarg, title, title_size, fontarg, sub, caption_size, secs - 0.4)
        out = util.temp_for(out_dir, row.name)
        util.run([ffmpeg, '-y', '-loglevel', 'error', '-threads', '1',
                  '-f', 'lavfi', '-i', 'gradients=s=%dx%d:r=10:n=3:c0=0x7a1fa2:c1=0xff8c1a:c2=0xe8336b:speed=0.03:d=%.2f' % (max(2, w // 4), max(2, h // 4), secs),
                  '-stream_loop', '-1', '-i', wav, '-vf', vf, '-filter_threads', '1', '-threads', '1', '-c:v', 'libx264', '-preset', 'ultrafast', '-crf', '30', '-pix_fmt', 'yuv420p',
                  '-c:a', 'aac', '-b:a', '48k', '-t', '%.2f' % secs, '-movflags', '+faststart', '-f', 'mp4', out])
        util.commit(out, out_dir, row.name)
        return [row.name]
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
