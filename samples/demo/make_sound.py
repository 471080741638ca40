#!/usr/bin/env python3
"""Synthesises the sample game's sounds (22050 Hz, mono, 16-bit WAV): the music, a short looping tune
of soft plucked notes, and the button click and coin chime. Run it from this folder to rewrite
sound/*.wav."""
import math
import struct
import wave

RATE = 22050
BEAT = 0.25  # seconds per eighth note
# A pentatonic phrase (semitones above A3), -1 is a rest.
PHRASE = [0, 3, 5, 7, 10, 7, 5, 3, 0, -1, 5, 7, 12, 10, 7, -1]


def note(semitones, length):
    frequency = 220.0 * 2 ** (semitones / 12)
    samples = []
    for i in range(int(RATE * length)):
        t = i / RATE
        envelope = math.exp(-4.0 * t)
        value = math.sin(2 * math.pi * frequency * t) + 0.3 * math.sin(4 * math.pi * frequency * t)
        samples.append(0.25 * envelope * value if semitones >= 0 else 0.0)
    return samples


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def click():
    # A falling square-ish blip, 60 ms.
    out = []
    for i in range(int(RATE * 0.06)):
        t = i / RATE
        frequency = 1400 - 9000 * t
        out.append(0.35 * math.exp(-60 * t) * (1 if math.sin(2 * math.pi * frequency * t) > 0 else -1))
    return out


def chime():
    # Two rising notes, 250 ms.
    return note(19, 0.08) + note(24, 0.17)


def main():
    samples = []
    for step in PHRASE:
        samples += note(step, BEAT)
    write("sound/music.wav", samples)
    write("sound/click.wav", click())
    write("sound/coin.wav", chime())


if __name__ == "__main__":
    main()
