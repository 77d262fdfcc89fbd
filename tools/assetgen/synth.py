"""Tiny additive synthesiser for tunes (the background music, the title jingle, the video
soundtracks), written straight to 16-bit mono WAV."""
import math
import struct
import wave

RATE = 22050
NOTE = {'C': -9, 'D': -7, 'E': -5, 'F': -4, 'G': -2, 'A': 0, 'B': 2}


def freq(note):
    """'A4' -> 440 Hz; '#' and 'b' accidentals; 'R' is a rest."""
    if note == 'R':
        return 0.0
    name, rest = note[0], note[1:]
    semis = NOTE[name]
    while rest and rest[0] in '#b':
        semis += 1 if rest[0] == '#' else -1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + 12 * (octave - 4)) / 12.0)


def render(voices, seconds, gain=0.3):
    """voices: lists of (start s, duration s, note, volume, timbre) events."""
    n = int(seconds * RATE)
    buf = [0.0] * n
    for events in voices:
        for (start, dur, note, vol, timbre) in events:
            f = freq(note)
            if not f:
                continue
            i0 = int(start * RATE)
            length = int(dur * RATE)
            w = 2 * math.pi * f / RATE
            for k in range(length):
                i = i0 + k
                if i >= n:
                    break
                t = k / float(RATE)
                env = min(1.0, t / 0.01) * math.exp(-t * (3.0 if timbre == 'pluck' else 1.2))
                if k > length - 200:
                    env *= (length - k) / 200.0
                ph = w * k
                if timbre == 'pluck':
                    s = math.sin(ph) + 0.3 * math.sin(2 * ph) + 0.1 * math.sin(3 * ph)
                elif timbre == 'bass':
                    s = math.sin(ph) + 0.2 * math.sin(2 * ph)
                else:
                    s = math.sin(ph) + 0.15 * math.sin(3 * ph)
                buf[i] += s * env * vol
    peak = max(1e-6, max(abs(x) for x in buf))
    scale = gain * 32767 / peak if peak > 1 else gain * 32767
    return [max(-32767, min(32767, int(x * scale))) for x in buf]


def write_wav(path, samples):
    with wave.open(path, 'wb') as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(struct.pack('<%dh' % len(samples), *samples))


def melody(notes, beat, start=0.0, vol=1.0, timbre='pluck'):
    out, t = [], start
    for item in notes.split():
        note, _, length = item.partition(':')
        d = beat * float(length or 1)
        out.append((t, d * 0.95, note, vol, timbre))
        t += d
    return out, t


def background_tune():
    """A cheerful 16-bar loop (about 16 s) that ends where it starts, so looping is seamless."""
    beat = 0.25
    lead, t = melody('E5 G5 A5 G5 E5 D5 C5 D5 E5:2 G5:2 A5:2 R:2 '
                     'A5 C6 B5 A5 G5 E5 D5 E5 G5:2 E5:2 D5:2 R:2 '
                     'C5 E5 G5 E5 A5 G5 E5 D5 C5:2 D5:2 E5:2 R:2 '
                     'D5 E5 G5 A5 G5 E5 D5 C5 D5:2 C5:2 C5:4', beat, vol=0.8)
    chords = []
    for bar, root in enumerate(['C3', 'A2', 'F2', 'G2'] * 4):
        for k in range(4):
            chords.append((bar * 1.0 + k * beat, beat * 0.9, root, 0.7, 'bass'))
    return render([lead, chords], t + 0.05, gain=0.35)


def jingle(seed_notes='C5 E5 G5 C6:2 G5 C6:3'):
    lead, t = melody(seed_notes, 0.18, vol=1.0)
    harm, _ = melody(' '.join(n.replace('5', '4').replace('6', '5') for n in seed_notes.split()), 0.18, vol=0.5, timbre='soft')
    return render([lead, harm], t + 0.4, gain=0.45)
