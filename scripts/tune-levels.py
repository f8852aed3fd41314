#!/usr/bin/env python3
"""Mix check of one tune: renders every part alone and prints, section by section, the level of
the whole tune, of the part that carries the tune there and of the loudest other part, so the
lead of the melody over the band is a number.

    tune-levels.py SOUNDFONT TUNE.mid WORKDIR [WHOLE.wav]

Sections and their lead parts come from the tune's markers ("name: part"). Levels are RMS in
dBFS of renders at gain 0.5, as the game plays the tunes.
"""
import math
import os
import struct
import subprocess
import sys


def var_len(d, p):
    v = 0
    while True:
        b = d[p]
        p += 1
        v = v << 7 | (b & 0x7F)
        if not b & 0x80:
            return v, p


def events(chunk):
    """(tick, status, data) of one track chunk, running status resolved."""
    p, tick, status = 8, 0, 0
    while p < len(chunk):
        delta, p = var_len(chunk, p)
        tick += delta
        if chunk[p] & 0x80:
            status = chunk[p]
            p += 1
        if status == 0xFF:
            kind = chunk[p]
            n, p = var_len(chunk, p + 1)
            yield tick, 0xFF, bytes([kind]) + chunk[p:p + n]
            p += n
        elif status in (0xF0, 0xF7):
            n, p = var_len(chunk, p)
            p += n
        else:
            size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            yield tick, status, chunk[p:p + size]
            p += size


def split(path):
    d = open(path, "rb").read()
    if d[:4] != b"MThd":
        raise SystemExit(path + ": not a MIDI file")
    _, count, division = struct.unpack(">HHH", d[8:14])
    chunks, p = [], 8 + struct.unpack(">I", d[4:8])[0]
    for _ in range(count):
        n = struct.unpack(">I", d[p + 4:p + 8])[0]
        chunks.append(d[p:p + 8 + n])
        p += 8 + n
    return division, chunks


def rms_db(wav, start=None, end=None):
    cmd = ["sox", wav, "-n"]
    if start is not None:
        cmd += ["trim", "%.3f" % start, "=%.3f" % end]
    cmd += ["stat"]
    out = subprocess.run(cmd, capture_output=True, text=True).stderr
    figures = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.partition(":")
            try:
                figures[key.strip()] = float(value.split()[0])
            except (ValueError, IndexError):
                pass
    return figures


def db(amplitude):
    return 20 * math.log10(amplitude) if amplitude > 1e-6 else -120.0


def main():
    soundfont, tune, work = sys.argv[1:4]
    whole = sys.argv[4] if len(sys.argv) > 4 else None
    os.makedirs(work, exist_ok=True)
    division, chunks = split(tune)

    # The conductor: tempo changes and section markers.
    tempos, sections = [(0, 500000)], []
    for tick, status, data in events(chunks[0]):
        if status == 0xFF and data[0] == 0x51:
            tempos.append((tick, int.from_bytes(data[1:4], "big")))
        if status == 0xFF and data[0] == 0x06:
            name, _, lead = data[1:].decode().partition(": ")
            sections.append((tick, name, lead))
    tempos.sort(key=lambda tempo: tempo[0])  # stable: the default first

    def seconds(tick):
        s, at, us = 0.0, 0, 500000
        for t, u in tempos:
            if t > tick:
                break
            s += (t - at) * us / 1e6 / division
            at, us = t, u
        return s + (tick - at) * us / 1e6 / division

    # Each part alone: the conductor and its track.
    parts, last = [], 0
    for i, chunk in enumerate(chunks[1:], 1):
        name, notes = "track %d" % i, False
        for tick, status, data in events(chunk):
            last = max(last, tick)
            if status == 0xFF and data[0] == 0x03:
                name = data[1:].decode()
            if status & 0xF0 == 0x90 and data[1] > 0:
                notes = True
        if not notes:
            continue
        mid = os.path.join(work, "part%02d.mid" % i)
        data = b"MThd" + struct.pack(">IHHH", 6, 1, 2, division) + chunks[0] + chunk
        wav = mid[:-4] + ".wav"
        parts.append((name, wav))
        # A part left unchanged since the last run in WORKDIR keeps its render.
        if os.path.exists(wav) and os.path.exists(mid) and open(mid, "rb").read() == data:
            continue
        with open(mid, "wb") as f:
            f.write(data)
        subprocess.run(["nice", "-n", "19", "fluidsynth", "-ni", "-g", "0.5", "-F", wav, "-r",
                        "44100", soundfont, mid], check=True, capture_output=True)
    if whole is None:
        whole = os.path.join(work, "whole.wav")
        subprocess.run(["nice", "-n", "19", "fluidsynth", "-ni", "-g", "0.5", "-F", whole, "-r",
                        "44100", soundfont, tune], check=True, capture_output=True)

    # Sections run to the next marker; the last one to the end of the tune.
    bounds = [(seconds(t), name, lead) for t, name, lead in sections] or [(0.0, "all", "")]
    end = seconds(last)
    print("%-10s %-18s %6s %6s  %-18s %6s  %-18s %6s %6s" %
          ("section", "lead", "start", "whole", "lead part", "dB", "loudest other", "dB",
           "lead"))
    worst = None
    for i, (start, name, lead) in enumerate(bounds):
        stop = bounds[i + 1][0] if i + 1 < len(bounds) else end
        levels = {p: db(rms_db(wav, start, stop).get("RMS     amplitude", 0))
                  for p, wav in parts}
        mix = db(rms_db(whole, start, stop).get("RMS     amplitude", 0))
        others = [(v, p) for p, v in levels.items() if p != lead]
        top, other = max(others) if others else (-120.0, "-")
        own = levels.get(lead, -120.0)
        margin = own - top
        worst = margin if worst is None else min(worst, margin)
        print("%-10s %-18s %6.1f %6.1f  %-18s %6.1f  %-18s %6.1f %+6.1f" %
              (name, lead, start, mix, lead, own, other, top, margin))

    stat = rms_db(whole)
    peak = max(abs(stat.get("Maximum amplitude", 0)), abs(stat.get("Minimum amplitude", 0)))
    low = subprocess.run(["sox", whole, "-n", "sinc", "-150", "stat"], capture_output=True,
                         text=True).stderr
    low_rms = [float(l.split()[-1]) for l in low.splitlines() if l.startswith("RMS     amp")][0]
    share = (low_rms / stat["RMS     amplitude"]) ** 2
    print("whole: %.1f s of notes, RMS %.1f dBFS, peak %.1f dBFS, below 150 Hz %.0f%% of the "
          "energy, smallest lead %+.1f dB" %
          (end, db(stat["RMS     amplitude"]), db(peak), 100 * share, worst))


if __name__ == "__main__":
    main()
