#!/usr/bin/env python3
"""Synthesizes sound effects and tunes as 16-bit PCM WAVE, from text recipes. No samples.

  synth.py sfx RECIPE OUT.wav
  synth.py tune TUNE OUT.wav

An effect recipe ("NAME.wav.sfx" or "NAME.ogg.sfx"):
    rate 22050            samples per second (default 22050)
    length 0.3            seconds
    seed 7                for the noise (default 1)
    voice wave=square freq=440>880 start=0 dur=0.2 amp=0.5 attack=0.01 decay=0.05 sustain=0.6 release=0.05
  wave is sine, square, saw, triangle or noise; freq A>B sweeps exponentially over the voice;
  duty=0.5 shapes a square; vibrato=RATE:DEPTH in Hz and semitones.

A tune ("NAME.tune"):
    rate 22050
    tempo 100             beats per minute
    instrument lead wave=triangle amp=0.3 attack=0.01 decay=0.1 sustain=0.5 release=0.08
    lead: C5 E5/0.5 G5/0.5 [C4 E4 G4]/2 r/1 ...
  A note is a name (C D E F G A B, # or b, octave), a chord in brackets or r for a rest, with an
  optional /BEATS (default 1). Lines of one instrument continue each other; "repeat N" plays the
  whole tune N times.
Output is normalised so the peak stays at 0.89 of full scale, and identical for identical input.
"""
import math
import random
import re
import struct
import sys

PEAK = 0.89
NOTE_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


class RecipeError(Exception):
    pass


def parse_pairs(words, where):
    values = {}
    for word in words:
        if "=" not in word:
            raise RecipeError("%s: expected key=value, got %r" % (where, word))
        key, value = word.split("=", 1)
        values[key] = value
    return values


def number(values, key, default, where):
    try:
        return float(values.get(key, default))
    except ValueError:
        raise RecipeError("%s: %s is not a number" % (where, key))


class Voice:
    def __init__(self, values, where):
        self.wave = values.get("wave", "sine")
        if self.wave not in ("sine", "square", "saw", "triangle", "noise"):
            raise RecipeError("%s: unknown wave %r" % (where, self.wave))
        freq = values.get("freq", "440").split(">")
        try:
            self.freq0 = float(freq[0])
            self.freq1 = float(freq[-1])
        except ValueError:
            raise RecipeError("%s: bad freq" % where)
        if self.freq0 <= 0 or self.freq1 <= 0:
            raise RecipeError("%s: freq must be positive" % where)
        self.start = number(values, "start", 0, where)
        self.dur = number(values, "dur", 0, where)
        self.amp = number(values, "amp", 0.5, where)
        self.attack = number(values, "attack", 0.005, where)
        self.decay = number(values, "decay", 0.0, where)
        self.sustain = number(values, "sustain", 1.0, where)
        self.release = number(values, "release", 0.02, where)
        self.duty = number(values, "duty", 0.5, where)
        vibrato = values.get("vibrato", "0:0").split(":")
        self.vibrato_rate, self.vibrato_depth = float(vibrato[0]), float(vibrato[-1])


def envelope(voice, t, held):
    """ADSR: held is how long the note is held before its release starts."""
    if t < voice.attack:
        level = t / voice.attack
    elif t < voice.attack + voice.decay:
        level = 1.0 - (1.0 - voice.sustain) * (t - voice.attack) / voice.decay
    else:
        level = voice.sustain
    if t >= held:
        if voice.release <= 0:
            return 0.0
        at_release = envelope(voice, held, held + 1) if held > 0 else 0.0
        return max(0.0, at_release * (1.0 - (t - held) / voice.release))
    return level


def render_voice(mix, rate, voice, start, held, freq0, freq1, rng):
    total = held + voice.release
    first = int(round(start * rate))
    count = int(total * rate)
    phase = 0.0
    ratio = freq1 / freq0
    two_pi = 2.0 * math.pi
    for k in range(count):
        index = first + k
        if index >= len(mix):
            break
        t = k / rate
        progress = t / total if total > 0 else 0.0
        freq = freq0 * ratio ** progress if ratio != 1.0 else freq0
        if voice.vibrato_depth:
            freq *= 2.0 ** (voice.vibrato_depth / 12.0 * math.sin(two_pi * voice.vibrato_rate * t))
        phase = (phase + freq / rate) % 1.0
        if voice.wave == "sine":
            sample = math.sin(two_pi * phase)
        elif voice.wave == "square":
            sample = 1.0 if phase < voice.duty else -1.0
        elif voice.wave == "saw":
            sample = 2.0 * phase - 1.0
        elif voice.wave == "triangle":
            sample = 4.0 * phase - 1.0 if phase < 0.5 else 3.0 - 4.0 * phase
        else:
            sample = rng.uniform(-1.0, 1.0)
        mix[index] += voice.amp * envelope(voice, t, held) * sample


def lines_of(path):
    with open(path, encoding="utf-8") as f:
        for number_, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if line:
                yield "%s:%d" % (path, number_), line


def synth_effect(path):
    rate, length, seed, voices = 22050, None, 1, []
    for where, line in lines_of(path):
        words = line.split()
        if words[0] == "rate":
            rate = int(words[1])
        elif words[0] == "length":
            length = float(words[1])
        elif words[0] == "seed":
            seed = int(words[1])
        elif words[0] == "voice":
            voices.append(Voice(parse_pairs(words[1:], where), where))
        else:
            raise RecipeError("%s: unknown line %r" % (where, words[0]))
    if length is None or length <= 0:
        raise RecipeError("%s: needs a positive length" % path)
    if not voices:
        raise RecipeError("%s: needs at least one voice" % path)
    rng = random.Random(seed)
    mix = [0.0] * int(round(rate * length))
    for voice in voices:
        dur = voice.dur if voice.dur > 0 else max(0.0, length - voice.start - voice.release)
        render_voice(mix, rate, voice, voice.start, dur, voice.freq0, voice.freq1, rng)
    return rate, mix


def note_frequency(name, where):
    if name[:1].upper() not in NOTE_STEPS:
        raise RecipeError("%s: bad note %r" % (where, name))
    step = NOTE_STEPS[name[0].upper()]
    rest = name[1:]
    while rest[:1] in ("#", "b"):
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    try:
        octave = int(rest)
    except ValueError:
        raise RecipeError("%s: bad octave in %r" % (where, name))
    return 440.0 * 2.0 ** ((step + 12 * (octave - 4)) / 12.0)


NOTE_TOKEN = re.compile(r"\s*(?:\[([^\]]*)\]|([^\s/\[\]]+))(?:/([0-9.]+))?")


def parse_notes(text, where):
    """Yields (frequencies, beats) for each note, chord or rest."""
    at = 0
    text = text.rstrip()
    while at < len(text):
        match = NOTE_TOKEN.match(text, at)
        if not match or match.end() == at:
            raise RecipeError("%s: cannot read the notes from %r" % (where, text[at:]))
        at = match.end()
        names = match.group(1).split() if match.group(1) is not None else [match.group(2)]
        try:
            beats = float(match.group(3)) if match.group(3) else 1.0
        except ValueError:
            raise RecipeError("%s: bad length %r" % (where, match.group(3)))
        freqs = [] if names == ["r"] else [note_frequency(n, where) for n in names]
        yield freqs, beats


def synth_tune(path):
    rate, tempo, repeat = 22050, 120.0, 1
    instruments, tracks = {}, {}
    for where, line in lines_of(path):
        words = line.split()
        if words[0] == "rate":
            rate = int(words[1])
        elif words[0] == "tempo":
            tempo = float(words[1])
        elif words[0] == "repeat":
            repeat = int(words[1])
        elif words[0] == "instrument":
            instruments[words[1]] = Voice(parse_pairs(words[2:], where), where)
            tracks.setdefault(words[1], [])
        elif words[0].endswith(":"):
            name = words[0][:-1]
            if name not in instruments:
                raise RecipeError("%s: no instrument %r" % (where, name))
            tracks[name].extend(parse_notes(" ".join(words[1:]), where))
        else:
            raise RecipeError("%s: unknown line %r" % (where, words[0]))
    beat = 60.0 / tempo
    lengths = [sum(b for _, b in notes) for notes in tracks.values()]
    if not lengths or max(lengths) <= 0:
        raise RecipeError("%s: no notes" % path)
    one_pass = max(lengths) * beat
    mix = [0.0] * int(round(rate * one_pass * repeat))
    rng = random.Random(1)
    for name, notes in tracks.items():
        voice = instruments[name]
        for r in range(repeat):
            at = r * one_pass
            for freqs, beats in notes:
                for freq in freqs:
                    render_voice(mix, rate, voice, at, beats * beat * 0.92, freq, freq, rng)
                at += beats * beat
    return rate, mix


def write_wave(path, rate, mix):
    peak = max((abs(s) for s in mix), default=0.0)
    scale = PEAK / peak if peak > PEAK else 1.0
    data = struct.pack("<%dh" % len(mix), *(int(round(s * scale * 32767)) for s in mix))
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 1, rate,
                         rate * 2, 2, 16, b"data", len(data))
    with open(path, "wb") as out:
        out.write(header + data)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("sfx", "tune"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        rate, mix = (synth_effect if argv[1] == "sfx" else synth_tune)(argv[2])
    except (RecipeError, ValueError, IndexError) as error:
        print("synth: %s" % error, file=sys.stderr)
        return 1
    write_wave(argv[3], rate, mix)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
