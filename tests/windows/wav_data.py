#!/usr/bin/env python3
# wav_data.py FILE: the bytes of the WAV file's data chunk, on standard output.
import struct
import sys

data = open(sys.argv[1], "rb").read()
at = 12
while at + 8 <= len(data):
    chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if chunk == b"data":
        sys.stdout.buffer.write(data[at + 8:at + 8 + size])
        sys.exit(0)
    at += 8 + size + (size & 1)
sys.exit("no data chunk in " + sys.argv[1])
