"""The recordings docs/measurements.md's tables are measured on: speech from espeak-ng
(voices and speeds below) and music synthesised here (a reed melody with vibrato, string
chords, a two-voice organ). Imported by scripts/pick-table and scripts/road-table."""
import math
import os
import struct
import subprocess
import wave

RATE = 22050

SPEECH = [
    # name, tuned, espeak-ng voice, words per minute, text
    ("shells", False, "en+f3", 140, "She sells sea shells by the sea shore, and the shells she sells are "
     "sea shells, I am sure."),
    ("fox", True, "en", 175, "The quick brown fox jumps over the lazy dog."),
    ("peter", True, "en-us", 120, "Peter Piper picked a peck of pickled peppers; where is the peck he picked?"),
    ("swans", False, "en+f4", 200, "Seven silver swans swam silently past the old stone bridge this morning."),
    ("deich", False, "de", 160, "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich."),
    ("wood", False, "en-gb-scotland+m3", 175, "How much wood would a woodchuck chuck if a woodchuck could "
     "chuck wood?"),
    ("weather", False, "en+f2", 90, "Good evening. The weather will be cold and windy, with rain later."),
    ("train", False, "en-us+m7", 250, "The last train to the coast leaves at eleven, so we had better "
     "hurry if we want a seat."),
    ("garden", False, "en+f5", 130, "In the garden behind the house, the roses bloom late every summer."),
]


def hz(note):
    """Equal temperament, MIDI note numbers."""
    return 440.0 * 2 ** ((note - 69) / 12)


def tone(freq, seconds, harmonics, vibrato=0.0):
    """A note of the given harmonic levels, with a short attack, a slow decay and a release."""
    n = int(seconds * RATE)
    out = [0.0] * n
    for k, level in enumerate(harmonics, start=1):
        if k * freq > RATE / 2 - 500 or level == 0:
            continue
        phase = 0.0
        for i in range(n):
            phase += 2 * math.pi * k * freq * (1 + vibrato * math.sin(2 * math.pi * 5.5 * i / RATE)) / RATE
            out[i] += level * math.sin(phase)
    attack, release = int(0.02 * RATE), int(0.08 * RATE)
    for i in range(n):
        out[i] *= min(1.0, i / attack, (n - i) / release) * math.exp(-1.2 * i / RATE)
    return out


def mix(parts):
    return [sum(p[i] for p in parts) for i in range(min(len(p) for p in parts))]


def melody():
    """A reed: odd harmonics strong, even ones weaker, with vibrato."""
    harmonics = [1.0 / k if k % 2 else 0.35 / k for k in range(1, 13)]
    notes = [67, 69, 71, 72, 74, 72, 71, 69, 67, 64, 65, 67, 60, 62, 64, 67]
    out = []
    for i, note in enumerate(notes):
        out += tone(hz(note), 0.3 if i % 4 != 3 else 0.6, harmonics, 0.004)
    return out


def chords():
    """Bowed strings: sawtooth harmonics, three or four notes at once."""
    harmonics = [1.0 / k for k in range(1, 9)]
    out = []
    for chord in [(48, 52, 55, 60), (53, 57, 60, 65), (55, 59, 62, 67), (48, 55, 64)]:
        out += mix([tone(hz(n), 1.0, harmonics, 0.002) for n in chord])
    return out


def organ():
    """Two voices of an organ (harmonics 1, 2, 3, 4 and 8), a tune over a slower bass."""
    harmonics = [1.0, 0.7, 0.5, 0.35, 0, 0, 0, 0.25]
    tune = [72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 74]
    bass = [48, 43, 45, 41, 43, 48]
    upper = []
    for note in tune:
        upper += tone(hz(note), 0.4, harmonics)
    lower = []
    for note in bass:
        lower += [0.6 * s for s in tone(hz(note), 0.8, harmonics)]
    return mix([upper, lower])


MUSIC = [("melody", True, melody), ("chords", True, chords), ("organ", False, organ)]


def write(path, samples):
    peak = max(abs(s) for s in samples) or 1.0
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", round(s / peak * 0.7 * 32767)) for s in samples))


def labels():
    """The label of each recording, in make's order: the tables' first column."""
    return ([f"speech: {name} ({voice}, {speed} wpm)" for name, _, voice, speed, _ in SPEECH]
            + [f"music: {name}" for name, _, _ in MUSIC])


def make(work):
    """Writes every recording into work: (label, tuned, path) for each, speech first."""
    rows = []
    for (name, tuned, voice, speed, text), label in zip(SPEECH, labels()):
        path = os.path.join(work, name + ".wav")
        subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-w", path, text], check=True,
                       stderr=subprocess.DEVNULL)
        rows.append((label, tuned, path))
    for (name, tuned, music), label in zip(MUSIC, labels()[len(SPEECH):]):
        path = os.path.join(work, name + ".wav")
        write(path, music())
        rows.append((label, tuned, path))
    return rows
