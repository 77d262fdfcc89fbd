"""Sound and music rows: effects synthesised with sox to fit their names, spoken praise and
disappointment (espeak-ng), tunes from the little synthesiser; everything encoded to MP3 by lame."""
import os
import re
import shutil
import tempfile

from . import synth, util

SPOKEN = {
    'amzing': 'Amazing!', 'excellent': 'Excellent!', 'good_job': 'Good job!', 'owsome': 'Awesome!',
    'perfect': 'Perfect!', 'vary_good': 'Very good!', 'well_done': 'Well done!', 'no': 'No!', 'ohono': 'Oh no!',
    'wrong_ans123': 'Wrong answer!', 'girl-oops-try-again': 'Oops! Try again!',
}

# Effects by name, then by a word in the name. Each recipe is a list of steps, every step a list of
# sox arguments for one generated part ("-n ... synth ..."); parts play one after another, and a
# part starting with "mix" is mixed with the one before it.
R = {
    'click': [['synth', '0.09', 'sine', '900-1800', 'fade', '0', '0.09', '0.08', 'gain', '-4']],
    'swoosh': [['synth', '0.65', 'pinknoise', 'sinc', '300-3000', 'fade', 'q', '0.25', '0.65', '0.35', 'gain', '-2']],
    'bang': [['synth', '1.1', 'brownnoise', 'fade', 'q', '0.003', '1.1', '1.05', 'lowpass', '1200', 'overdrive', '8', 'gain', '-2'],
             ['mix', 'synth', '1.1', 'whitenoise', 'fade', 'q', '0.002', '0.2', '0.19', 'gain', '-8']],
    'rocket': [['synth', '1.3', 'pinknoise', 'sinc', '500-5000', 'fade', 'q', '0.6', '1.3', '0.4', 'gain', '-6'],
               ['mix', 'synth', '1.3', 'sine', '250-1400', 'fade', 'q', '0.3', '1.3', '0.4', 'gain', '-16']],
    'sparkle': [['synth', '0.08', 'pluck', 'C6', 'gain', '-6'], ['synth', '0.08', 'pluck', 'E6', 'gain', '-6'],
                ['synth', '0.08', 'pluck', 'G6', 'gain', '-6'], ['synth', '0.3', 'pluck', 'C7', 'fade', '0', '0.3', '0.25', 'gain', '-6']],
    'water': [['synth', '2.0', 'pinknoise', 'highpass', '800', 'lowpass', '7000', 'tremolo', '13', '20', 'gain', '-9']],
    'rub': [['synth', '{d}', 'brownnoise', 'sinc', '250-1600', 'tremolo', '7', '85', 'fade', '0.05', '{d}', '0.1', 'gain', '+2']],
    'spray': [['synth', '0.7', 'whitenoise', 'highpass', '3000', 'fade', '0.02', '0.7', '0.3', 'gain', '-8'],
              ['synth', '0.3', 'sine', '1', 'gain', '-99'],
              ['synth', '0.7', 'whitenoise', 'highpass', '3000', 'fade', '0.02', '0.7', '0.3', 'gain', '-8'],
              ['synth', '0.3', 'sine', '1', 'gain', '-99'],
              ['synth', '0.9', 'whitenoise', 'highpass', '3000', 'fade', '0.02', '0.9', '0.5', 'gain', '-8']],
    'pop': [['synth', '0.12', 'sine', '700-150', 'fade', '0', '0.12', '0.1', 'gain', '-2']],
    'pluck': [['synth', '0.03', 'whitenoise', 'highpass', '2000', 'gain', '-10'], ['synth', '0.14', 'pluck', 'A5', 'gain', '-4']],
    'steam': [['synth', '3.0', 'whitenoise', 'highpass', '2500', 'lowpass', '8000', 'tremolo', '4', '30', 'gain', '-13'],
              ['mix', 'synth', '3.0', 'sine', '110', 'gain', '-22']],
    'pencil': [['synth', '{d}', 'whitenoise', 'highpass', '1800', 'tremolo', '18', '90', 'fade', '0.05', '{d}', '0.1', 'gain', '-10']],
    'buzz': [['synth', '0.18', 'square', '140', 'lowpass', '1500', 'gain', '-15'], ['synth', '0.06', 'sine', '1', 'gain', '-99'],
             ['synth', '0.3', 'square', '120', 'lowpass', '1500', 'fade', '0', '0.3', '0.1', 'gain', '-15']],
    'ding': [['synth', '0.7', 'pluck', 'E6', 'fade', '0', '0.7', '0.6', 'gain', '-5'],
             ['mix', 'synth', '0.7', 'pluck', 'B6', 'fade', '0', '0.7', '0.6', 'gain', '-9']],
    'chime': [['synth', '0.12', 'pluck', 'G5', 'gain', '-5'], ['synth', '0.12', 'pluck', 'C6', 'gain', '-5'],
              ['synth', '0.12', 'pluck', 'E6', 'gain', '-5'], ['synth', '0.6', 'pluck', 'G6', 'fade', '0', '0.6', '0.5', 'gain', '-5']],
    'shimmer': [['synth', '0.9', 'sine', '500-2000', 'tremolo', '14', '60', 'fade', '0.05', '0.9', '0.3', 'gain', '-8']],
    'snap': [['synth', '0.05', 'square', '600', 'gain', '-14'], ['synth', '0.07', 'square', '900', 'fade', '0', '0.07', '0.05', 'gain', '-14']],
    'crackle': [['synth', '2.0', 'whitenoise', 'highpass', '3000', 'tremolo', '23', '100', 'gain', '-10'],
                ['mix', 'synth', '2.0', 'whitenoise', 'tremolo', '47', '100', 'highpass', '5000', 'gain', '-12']],
    'wheel': [['synth', '2.0', 'sawtooth', '180', 'tremolo', '9', '60', 'lowpass', '2000', 'gain', '-20'],
              ['mix', 'synth', '2.0', 'whitenoise', 'highpass', '3500', 'tremolo', '31', '100', 'gain', '-11']],
    'fountain': [['synth', '5.0', 'whitenoise', 'highpass', '2000', 'fade', '0.3', '5.0', '1.0', 'tremolo', '11', '40', 'gain', '-9']],
    'rocket_bang': [['synth', '3.8', 'pinknoise', 'sinc', '500-6000', 'fade', 'q', '0.5', '3.8', '0.3', 'gain', '-8'],
                    ['mix', 'synth', '3.8', 'sine', '200-1600', 'fade', 'q', '0.5', '3.8', '0.3', 'gain', '-18'],
                    ['synth', '1.0', 'brownnoise', 'fade', 'q', '0.003', '1.0', '0.95', 'lowpass', '1500', 'overdrive', '8', 'gain', '-2']],
    'fireworks': [['synth', '0.5', 'brownnoise', 'fade', 'q', '0.003', '0.5', '0.45', 'lowpass', '1500', 'overdrive', '6', 'gain', '-3'],
                  ['synth', '0.4', 'whitenoise', 'highpass', '3000', 'tremolo', '30', '100', 'fade', '0', '0.4', '0.3', 'gain', '-12'],
                  ['synth', '0.6', 'brownnoise', 'fade', 'q', '0.003', '0.6', '0.55', 'lowpass', '1000', 'overdrive', '6', 'gain', '-3']],
    'swish': [['synth', '0.28', 'whitenoise', 'highpass', '2000', 'fade', 'q', '0.02', '0.28', '0.2', 'gain', '-4']],
    'fanfare': [['synth', '0.15', 'pluck', 'C6', 'gain', '-5'], ['synth', '0.15', 'pluck', 'G5', 'gain', '-5'],
                ['synth', '0.15', 'pluck', 'E6', 'gain', '-5'], ['synth', '0.15', 'pluck', 'C6', 'gain', '-5'],
                ['synth', '2.0', 'pluck', 'C7', 'tremolo', '6', '30', 'fade', '0', '2.0', '1.6', 'gain', '-6']],
    'blip': [['synth', '0.3', 'sine', '660', 'fade', '0', '0.3', '0.25', 'gain', '-6']],
}

BY_NAME = {
    'tap button.mp3': 'click', 'Firewor)sound.mp3': 'fireworks', 'Rocket.mp3': 'rocket', 'tool_particle.mp3': 'sparkle',
    'Shower.mp3': 'water', 'Cream_mask.mp3': ('rub', 1.06), 'towel RUB.mp3': ('rub', 0.79), 'Mouth Spray.mp3': 'spray',
    'pimple remove.mp3': 'pop', 'eyebrow hair pick.mp3': 'pluck', 'steam machine.mp3': 'steam',
    'pencil_color.mp3': ('pencil', 1.34), 'fulzadi.mp3': 'crackle', 'Bommsound.mp3': 'bang', 'Chakedi.mp3': 'wheel',
    'Tree_firecracker.mp3': 'fountain', 'Rocket_Cracker.mp3': 'rocket_bang', 'Plant_Fruit.mp3': 'swish',
    'Bomb Blast.mp3': 'bang', 'button_arrows.mp3': 'snap', 'Sparkle 2.mp3': 'sparkle', 'spot_view.mp3': 'chime',
    'Wrong 1.mp3': 'buzz', 'RightTap.mp3': 'ding', 'progress_bar.mp3': 'shimmer', 'close_popup.mp3': 'swoosh',
    'star_Collect.mp3': 'sparkle', 'ending_particle.mp3': 'fanfare',
}
BY_WORD = [
    (r'tap|button|click', 'click'), (r'whoosh|swoosh|popup|swipe', 'swoosh'), (r'rocket', 'rocket'),
    (r'bang|bomb|blast|boom|bomm|firew', 'bang'), (r'spark|particle|star|collect|twinkle|magic', 'sparkle'),
    (r'water|shower|drop|splash', 'water'), (r'rub|towel|cream|mask|scrub', 'rub'), (r'spray|mist', 'spray'),
    (r'steam', 'steam'), (r'pop|pimple|bubble', 'pop'), (r'pick|pluck|hair', 'pluck'), (r'pencil|crayon|colou?r', 'pencil'),
    (r'wrong|error|fail', 'buzz'), (r'right|correct|ding', 'ding'), (r'progress|hint', 'shimmer'), (r'arrow|snap', 'snap'),
    (r'fulzadi|crackle|sparkler', 'crackle'), (r'chakedi|wheel|chakri', 'wheel'), (r'tree|fountain', 'fountain'),
    (r'slice|cut|fruit|swish', 'swish'), (r'end|finish|complete|win|celebrat', 'fanfare'), (r'view|chime|start', 'chime'),
]


def recipe_for(name):
    r = BY_NAME.get(name)
    if r:
        return r if isinstance(r, tuple) else (r, None)
    low = name.lower()
    for pat, rec in BY_WORD:
        if re.search(pat, low):
            return rec, None
    return 'blip', None


def phrase_for(row):
    key = os.path.splitext(row.name)[0].lower()
    if key in SPOKEN:
        return SPOKEN[key]
    if row.screen in ('praise', 'disappointment') or 'spoken' in row.description.lower():
        return re.sub(r'[_\-]+', ' ', os.path.splitext(row.name)[0]).strip().capitalize() + '!'
    return None


def sox_effect(recipe, seconds, wav, tmp):
    sox = util.need('sox', 'sox')
    parts = []
    for i, step in enumerate(R[recipe]):
        args = [a.replace('{d}', '%.2f' % (seconds or 1.0)) for a in step]
        mix = args[0] == 'mix'
        if mix:
            args = args[1:]
        part = os.path.join(tmp, 'p%d.wav' % i)
        util.run([sox, '-n', '-r', str(synth.RATE), '-c', '1', '-b', '16', part] + args)
        if mix and parts:
            mixed = os.path.join(tmp, 'm%d.wav' % i)
            util.run([sox, '-m', parts[-1], part, mixed])
            parts[-1] = mixed
        else:
            parts.append(part)
    if len(parts) == 1:
        shutil.move(parts[0], wav)
    else:
        util.run([sox] + parts + [wav])


def speak(text, wav):
    espeak = util.need('espeak-ng', 'espeak-ng')
    util.run([espeak, '-v', 'en-us+f3', '-s', '150', '-p', '70', '-a', '180', '-w', wav, text])


def encode(wav, out_dir, name):
    lame = util.need('lame', 'lame')
    tmp = util.temp_for(out_dir, name)
    util.run([lame, '--quiet', '-m', 'm', '-b', '64', '--resample', '22.05', wav, tmp])
    util.commit(tmp, out_dir, name)


def generate(row, man, out_dir):
    tmp = tempfile.mkdtemp(prefix='assetgen-audio-')
    try:
        wav = os.path.join(tmp, 'out.wav')
        phrase = phrase_for(row)
        if row.kind == 'music':
            synth.write_wav(wav, synth.background_tune())
        elif phrase:
            speak(phrase, wav)
        elif re.search(r'celebration|jingle|title', row.name, re.I):
            synth.write_wav(wav, synth.jingle())
        else:
            recipe, seconds = recipe_for(row.name)
            sox_effect(recipe, seconds, wav, tmp)
        if not row.name.lower().endswith('.mp3'):
            # Other extensions get the format their name says, where sox can write it.
            out = util.temp_for(out_dir, row.name)
            util.run([util.need('sox', 'sox'), wav, out])
            util.commit(out, out_dir, row.name)
        else:
            encode(wav, out_dir, row.name)
        return [row.name]
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
