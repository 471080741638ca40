#!/usr/bin/env python3
"""Synthesises the sample game's music: a short looping tune of soft plucked notes (22050 Hz, mono,
16-bit WAV). Run it from this folder to rewrite sound/music.wav."""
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


def main():
    samples = []
    for step in PHRASE:
        samples += note(step, BEAT)
    with wave.open("sound/music.wav", "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


if __name__ == "__main__":
    main()
