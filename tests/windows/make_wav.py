#!/usr/bin/env python3
# make_wav.py KIND FILE: the WAV files of the host's Wine test.
#   sweep-silence: 6 s of 48 kHz stereo 32-bit float, a tone rising from 200 Hz to 8 kHz, with
#                  4.5 s of silence in the middle: the levels decay to zero, and passes then
#                  publish equal records
#   pcm16: 1 s of a 1 kHz tone, 16-bit integer
#   truncated: the float file with its data cut short of what its header declares
#   not-riff: text
#   unsupported: a header of 8-bit mu-law samples
import math
import struct
import sys

kind, path = sys.argv[1], sys.argv[2]
rate, channels = 48000, 2


def wav(tag, bits, frames, samples):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    data = samples
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + frames * block) + b"WAVE" + b"fmt " +
            struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", frames * block) + data)


def tone(frames, silent):
    out = []
    phase = 0.0
    for i in range(frames):
        f = 200.0 * (40.0 ** (i / frames))
        phase += 2 * math.pi * f / rate
        v = 0.0 if silent(i) else 0.5 * math.sin(phase)
        out.append(v)
    return out


if kind in ("sweep-silence", "truncated"):
    frames = 6 * rate
    values = tone(frames, lambda i: 0.7 * rate <= i < 5.2 * rate)
    samples = b"".join(struct.pack("<ff", v, v) for v in values)
    body = wav(3, 32, frames, samples)
    if kind == "truncated":
        body = body[: len(body) // 2]
elif kind == "pcm16":
    frames = rate
    samples = b"".join(struct.pack("<hh", int(16000 * math.sin(2 * math.pi * 1000 * i / rate)),
                                   int(16000 * math.sin(2 * math.pi * 1000 * i / rate))) for i in range(frames))
    body = wav(1, 16, frames, samples)
elif kind == "not-riff":
    body = b"this is not a RIFF file\n" * 40
elif kind == "unsupported":
    body = wav(7, 8, rate // 10, bytes(rate // 10 * channels))
else:
    sys.exit("unknown kind " + kind)
with open(path, "wb") as f:
    f.write(body)
