#!/usr/bin/python3
"""Generates the launcher's sound clips under resources/Audio/ (16-bit PCM mono WAV, 22050 Hz).

Plain Python only (wave, math, random with a fixed seed), so the output is the same on every run:
    /usr/bin/python3 resources/tools/make_sounds.py
Groups and names are the ones the launcher plays: Etc/Button, Etc/Move, Etc/Next, MissA/MissA1,
BGM/Opening_BGM (a 16 s opening that lands on its final chord when the boot line is full, at
12.5 s) and BGM/CommandPost_BGM (a 21.3 s loop that repeats without a seam).
"""

import math
import os
import random
import struct
import wave

SR = 22050
ROOT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "Audio")
TAU = 2 * math.pi


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


class Track:
    """A float sample buffer. With wrap set, writes past the end continue at the start, which is
    how a loop's last notes ring on into its first bar."""

    def __init__(self, seconds, wrap=False):
        self.n = int(round(seconds * SR))
        self.buf = [0.0] * self.n
        self.wrap = wrap

    def add(self, start, samples, gain=1.0):
        i0 = int(round(start * SR))
        buf, n = self.buf, self.n
        for k, v in enumerate(samples):
            i = i0 + k
            if i >= n:
                if not self.wrap:
                    break
                i %= n
            buf[i] += v * gain

    def mix(self, other, gain=1.0):
        for i in range(min(self.n, other.n)):
            self.buf[i] += other.buf[i] * gain


# --- voices -----------------------------------------------------------------------------------------

def envelope(n, attack, release_tau, sustain_n=None, release=0.0):
    """Linear attack, then exponential decay; with sustain_n, a hold and a linear release."""
    out = []
    a = max(1, int(attack * SR))
    for i in range(n):
        if i < a:
            e = i / a
        elif sustain_n is None:
            e = math.exp(-(i - a) / (release_tau * SR))
        elif i < sustain_n:
            e = 1.0
        else:
            r = max(1, int(release * SR))
            e = max(0.0, 1.0 - (i - sustain_n) / r)
        out.append(e)
    return out


def tone(freq, seconds, partials, attack=0.004, decay=0.3, detune=0.0, vibrato=0.0, hold=None, release=0.0):
    """Additive tone: partials are (harmonic, amplitude, decay factor) triples; higher partials can
    die away faster so notes mellow as they ring."""
    n = int(seconds * SR)
    env = envelope(n, attack, decay, None if hold is None else int(hold * SR), release)
    out = [0.0] * n
    voices = (1.0,) if not detune else (1.0 - detune, 1.0, 1.0 + detune)
    for ratio in voices:
        f0 = freq * ratio
        for harmonic, amp, fade in partials:
            f = f0 * harmonic
            if f > SR * 0.45:
                continue
            w = TAU * f / SR
            tau = decay * SR / fade if fade else None
            phase = random.random() * TAU
            for i in range(n):
                vib = 1.0 + vibrato * math.sin(TAU * 5.1 * i / SR) if vibrato else 1.0
                a = amp * (math.exp(-i / tau) if tau else 1.0)
                out[i] += a * math.sin(phase + w * i * vib)
    scale = 1.0 / len(voices)
    return [v * e * scale for v, e in zip(out, env)]


def pluck(freq, seconds=0.9, decay=0.32):
    return tone(freq, seconds, [(1, 1.0, 1.0), (2, 0.45, 2.2), (3, 0.22, 3.5), (4, 0.1, 5.0)], attack=0.003,
                decay=decay)


def bell(freq, seconds=3.0):
    return tone(freq, seconds, [(1, 1.0, 1.0), (2.76, 0.35, 2.5), (5.4, 0.18, 4.0), (8.93, 0.07, 6.0)],
                attack=0.002, decay=0.9)


def pad(freq, seconds, attack=0.7, release=0.9):
    hold = max(0.0, seconds - release)
    return tone(freq, seconds, [(1, 1.0, 0), (2, 0.32, 0), (3, 0.12, 0), (4, 0.05, 0)], attack=attack, decay=1.0,
                detune=0.0035, vibrato=0.0008, hold=hold, release=release)


def bass(freq, seconds):
    return tone(freq, seconds, [(1, 1.0, 0.6), (2, 0.35, 1.5), (3, 0.1, 3.0)], attack=0.008, decay=0.55)


def kick(seconds=0.42):
    n = int(seconds * SR)
    out, phase = [], 0.0
    for i in range(n):
        t = i / SR
        f = 45 + 95 * math.exp(-t / 0.045)
        phase += TAU * f / SR
        out.append(math.sin(phase) * math.exp(-t / 0.16))
    return out


def noise_burst(seconds, decay, highpass=True, lowpass_coeff=0.0):
    """White noise through a one-pole filter pair: high-passed for hats, low-passed for thumps."""
    n = int(seconds * SR)
    out, low, lp = [], 0.0, 0.0
    for i in range(n):
        x = random.uniform(-1, 1)
        low += 0.12 * (x - low)
        y = x - low if highpass else low
        if lowpass_coeff:
            lp += lowpass_coeff * (y - lp)
            y = lp
        out.append(y * math.exp(-i / (decay * SR)))
    return out


def reverb(samples, mix=0.22, loop=False):
    """A small Schroeder reverb: four combs in parallel, two all-passes in series. For a loop the
    input is run twice and the second pass kept, so the tail at the end feeds the start."""
    src = samples + samples if loop else samples + [0.0] * int(1.2 * SR)
    combs = [(1557, 0.80), (1617, 0.79), (1491, 0.81), (1422, 0.78)]
    combs = [(int(d * SR / 44100), g) for d, g in combs]
    wet = [0.0] * len(src)
    for delay, gain in combs:
        line = [0.0] * delay
        damp, k = 0.0, 0
        for i, x in enumerate(src):
            y = line[k]
            damp = y * 0.7 + damp * 0.3
            line[k] = x + damp * gain
            k = (k + 1) % delay
            wet[i] += y * 0.25
    for delay, gain in ((int(556 * SR / 44100), 0.5), (int(441 * SR / 44100), 0.5)):
        line = [0.0] * delay
        k = 0
        for i, x in enumerate(wet):
            b = line[k]
            y = -x * gain + b
            line[k] = x + b * gain
            k = (k + 1) % delay
            wet[i] = y
    out = [d + w * mix for d, w in zip(src, wet)]
    if loop:
        return out[len(samples):]
    return out


def master(samples, peak=0.8):
    """Gentle tanh limiting, then scaling to the wanted peak."""
    top = max(1e-9, max(abs(v) for v in samples))
    drive = 1.6
    shaped = [math.tanh(drive * v / top) for v in samples]
    top2 = max(abs(v) for v in shaped)
    return [v * peak / top2 for v in shaped]


def fade(samples, fade_in=0.0, fade_out=0.0):
    n = len(samples)
    a, b = int(fade_in * SR), int(fade_out * SR)
    for i in range(a):
        samples[i] *= i / a
    for i in range(b):
        samples[n - 1 - i] *= i / b
    return samples


def write(rel, samples):
    path = os.path.join(ROOT, rel + ".wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples))
    print(f"{rel}.wav  {len(samples) / SR:5.2f} s  {os.path.getsize(path) / 1024:6.1f} KiB")


# --- interface sounds -----------------------------------------------------------------------------

def ui_sounds():
    # Button: a short bright two-partial chime over a tick; confident but not loud.
    t = Track(0.22)
    t.add(0.0, noise_burst(0.01, 0.002), 0.25)
    t.add(0.0, tone(midi(91), 0.22, [(1, 1.0, 1.0), (2, 0.25, 2.5)], attack=0.0015, decay=0.045), 0.55)
    t.add(0.012, tone(midi(98), 0.2, [(1, 1.0, 1.0)], attack=0.0015, decay=0.05), 0.35)
    write("Etc/Button", master(fade(t.buf, 0, 0.02), 0.62))

    # Move: a soft, short tick a fifth below, so moving is quieter than choosing.
    t = Track(0.09)
    t.add(0.0, noise_burst(0.006, 0.0015), 0.15)
    t.add(0.0, tone(midi(84), 0.09, [(1, 1.0, 1.0), (2, 0.2, 3.0)], attack=0.001, decay=0.022), 0.6)
    write("Etc/Move", master(fade(t.buf, 0, 0.01), 0.42))

    # Next: a rising two-note chime with a light swish, for turning a warning page.
    t = Track(0.5)
    swish = noise_burst(0.22, 0.07, highpass=True, lowpass_coeff=0.35)
    swish = [v * min(1.0, i / (0.05 * SR)) for i, v in enumerate(swish)]
    t.add(0.0, swish, 0.18)
    t.add(0.02, tone(midi(88), 0.4, [(1, 1.0, 1.0), (2, 0.22, 2.0), (3, 0.08, 3.0)], attack=0.002, decay=0.09), 0.5)
    t.add(0.09, tone(midi(93), 0.4, [(1, 1.0, 1.0), (2, 0.22, 2.0), (3, 0.08, 3.0)], attack=0.002, decay=0.12), 0.5)
    write("Etc/Next", master(fade(t.buf, 0, 0.04), 0.55))

    # Miss: a muted low "thock" that says nothing was hit without sounding like an error buzzer.
    n = int(0.2 * SR)
    thock, phase = [], 0.0
    for i in range(n):
        tt = i / SR
        f = 150 + 110 * math.exp(-tt / 0.03)
        phase += TAU * f / SR
        thock.append(math.sin(phase) * math.exp(-tt / 0.045))
    t = Track(0.2)
    t.add(0.0, thock, 0.8)
    t.add(0.0, noise_burst(0.06, 0.012, highpass=False, lowpass_coeff=0.3), 0.6)
    write("MissA/MissA1", master(fade(t.buf, 0, 0.02), 0.6))


# --- music ------------------------------------------------------------------------------------------

def chord(root, kind):
    """MIDI notes of a chord from its root."""
    shapes = {"m": (0, 3, 7), "M": (0, 4, 7), "m7": (0, 3, 7, 10), "M7": (0, 4, 7, 11), "7": (0, 4, 7, 10),
              "sus4": (0, 5, 7), "add9": (0, 4, 7, 14), "madd9": (0, 3, 7, 14)}
    return [root + i for i in shapes[kind]]


def opening_bgm():
    bpm = 96
    beat = 60 / bpm
    bar = 4 * beat                      # 2.5 s; the fifth bar ends at 12.5 s
    total = 16.0
    music = Track(total)
    progression = [(57, "madd9"), (53, "M7"), (48, "add9"), (55, "M"), (52, "7")]   # Am F C G E7
    for k, (root, kind) in enumerate(progression):
        start = k * bar
        notes = chord(root, kind)
        gain = 0.12 if k == 0 else 0.1
        for note in notes:
            music.add(start, pad(midi(note + 12), bar + 0.6, attack=0.9 if k == 0 else 0.35, release=0.7), gain)
        if k >= 1:
            music.add(start, bass(midi(root - 12), beat * 1.9), 0.2)
            music.add(start + 2 * beat, bass(midi(root - 12), beat * 1.9), 0.16)
        # Arpeggio in eighths from the second bar, an octave up; denser in the last bar.
        if k >= 1:
            pattern = [notes[0] + 12, notes[1] + 12, notes[2] + 12, notes[1] + 24, notes[2] + 12, notes[1] + 12,
                       notes[0] + 24, notes[2] + 12]
            step = beat / 2 if k < 4 else beat / 4
            count = 8 if k < 4 else 16
            for i in range(count):
                note = pattern[i % 8] + (12 if k == 4 and i >= 8 else 0)
                music.add(start + i * step, pluck(midi(note), 0.8, 0.28), 0.15 + 0.015 * k)
        if k >= 2:
            for b in range(4):
                music.add(start + b * beat, kick(), 0.26)
        if k >= 3:
            for b in range(4):
                music.add(start + b * beat + beat / 2, noise_burst(0.06, 0.018), 0.2)
        if k == 4:
            # A short rising swell into the final chord.
            swell = noise_burst(bar, 0.9, highpass=True, lowpass_coeff=0.2)
            swell = [v * (i / len(swell)) ** 2 for i, v in enumerate(swell)]
            music.add(start, swell, 0.25)
    # Final chord at 12.5 s, when the boot line is full: A major with a bell on top.
    end = 5 * bar
    music.add(end, kick(0.6), 0.34)
    for note in chord(57, "add9"):
        music.add(end, pad(midi(note + 12), total - end, attack=0.02, release=total - end - 0.3), 0.12)
    music.add(end, bass(midi(45), 3.0), 0.24)
    for k, note in enumerate((81, 88, 93)):
        music.add(end + k * 0.06, bell(midi(note), 3.4), 0.16)
    mixed = reverb(music.buf, mix=0.28)[:music.n]
    write("BGM/Opening_BGM", master(fade(mixed, 0.05, 1.2), 0.8))


def command_post_bgm():
    bpm = 90
    beat = 60 / bpm
    bar = 4 * beat                      # 2.667 s; eight bars make the 21.3 s loop
    length = 8 * bar
    music = Track(length, wrap=True)
    progression = [(50, "m7"), (46, "M7"), (43, "m7"), (45, "sus4"), (50, "m7"), (46, "M7"), (43, "m7"), (45, "7")]
    for k, (root, kind) in enumerate(progression):
        start = k * bar
        notes = chord(root, kind)
        for note in notes:
            music.add(start, pad(midi(note + 12), bar + 0.5, attack=0.45, release=0.6), 0.085)
        music.add(start, bass(midi(root - 12), beat * 1.8), 0.12)
        music.add(start + 2.5 * beat, bass(midi(root - 12), beat * 1.2), 0.08)
        # A sparse plucked figure; the second half of the loop answers the first an octave up.
        figure = [0, 2, 1, 3, 2, 1] if k % 2 == 0 else [0, 1, 2, 1, 3, 2]
        times = [0, 0.75, 1.5, 2.0, 2.75, 3.5]
        for t_beat, idx in zip(times, figure):
            note = notes[idx % len(notes)] + (24 if k >= 4 else 12)
            music.add(start + t_beat * beat, pluck(midi(note), 0.9, 0.3), 0.14)
        for b in (0, 2):
            music.add(start + b * beat, kick(0.35), 0.12)
        for e in range(8):
            accent = 0.12 if e % 2 else 0.06
            music.add(start + e * beat / 2, noise_burst(0.05, 0.012), accent)
    mixed = reverb(music.buf, mix=0.25, loop=True)
    write("BGM/CommandPost_BGM", master(mixed, 0.7))


def main():
    random.seed(20240601)
    ui_sounds()
    opening_bgm()
    command_post_bgm()


if __name__ == "__main__":
    main()
