#!/usr/bin/env python3
"""apo-host's live capture beside arecord's, on the same PCM with the same period and buffer.

ALSA's file plugin over the null device reads a FIFO that a feeder fills at real-time pace with a
1 kHz tone (48 kHz stereo, 32-bit float), so each reader runs at the pace a device sets; all of it
in /dev/shm (a tmpfs) where there is one. Each run
records SECONDS of it: arecord into a WAV, apo-host into a WAV and a records file with its store
published in a folder of the bench's own. The reader is pinned to one core, the feeder to the next.
The CPU (user + system) and the context switches (voluntary + involuntary) are the reader's whole
process, all its threads, as wait4 reports them. Runs alternate, and the medians give the ratio.

    python3 bench/host/live_vs_arecord.py [--seconds 20] [--runs 5] [--core 2] [--build build/release]

Needs arecord (alsa-utils; bash tools/setup.sh) and a build with apo-host (bash tools/bench.sh, or
cmake --build build/release --target apo-host).
"""
import argparse
import array
import math
import os
import shutil
import statistics
import sys
import tempfile
import time

RATE = 48000
CHANNELS = 2
PERIOD = 480
BUFFER = 1920
PCM = "benchcap"


def tone_second():
    """One second of a 1 kHz tone at half scale, interleaved, as raw bytes."""
    samples = array.array("f")
    for i in range(RATE):
        s = 0.5 * math.sin(2 * math.pi * 1000 * i / RATE)
        samples.extend([s] * CHANNELS)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples.tobytes()


def feed(fifo, core, audio):
    """In a child: a period of `audio` into `fifo` every period of wall time, until the reader closes it."""
    os.sched_setaffinity(0, {core})
    chunk = PERIOD * CHANNELS * 4
    with open(fifo, "wb", buffering=0) as out:  # waits here for the reader to open the PCM
        start = time.monotonic()
        k = 0
        try:
            while True:
                delay = start + k * PERIOD / RATE - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                offset = (k * chunk) % len(audio)
                out.write(audio[offset:offset + chunk])
                k += 1
        except BrokenPipeError:
            pass


def spawn(argv, core, env, log):
    pid = os.fork()
    if pid == 0:
        try:
            os.sched_setaffinity(0, {core})
            fd = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            os.dup2(fd, 1)
            os.dup2(fd, 2)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    return pid


def run(argv, core, env, fifo, audio, log):
    """The reader's rusage and wall seconds, the feeder running beside it."""
    feeder = os.fork()
    if feeder == 0:
        try:
            feed(fifo, core + 1, audio)
        finally:
            os._exit(0)
    start = time.monotonic()
    reader = spawn(argv, core, env, log)
    _, status, usage = os.wait4(reader, 0)
    wall = time.monotonic() - start
    try:
        os.kill(feeder, 9)  # still waiting in open when the reader never opened the PCM
    except ProcessLookupError:
        pass
    os.waitpid(feeder, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed:\n" + open(log).read())
    return usage, wall


def spread(values, unit):
    return f"{statistics.median(values):.2f} {unit} ({min(values):.2f} to {max(values):.2f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=2, help="the reader's core; the feeder gets the next")
    parser.add_argument("--build", default="build/release")
    args = parser.parse_args()
    host = os.path.abspath(os.path.join(args.build, "bin", "apo-host"))
    arecord = shutil.which("arecord")
    if not os.access(host, os.X_OK):
        sys.exit(f"no {host}: build it first (cmake --build build/release --target apo-host)")
    if not arecord:
        sys.exit("no arecord: install alsa-utils (bash tools/setup.sh)")

    # On a tmpfs where there is one, as a device's buffer is in memory: a FIFO on a disk's file
    # system costs each read a journalled update of its access time.
    home = tempfile.mkdtemp(prefix="live_vs_arecord.", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    fifo = os.path.join(home, "in.fifo")
    os.mkfifo(fifo, 0o600)
    stores = os.path.join(home, "stores")
    os.mkdir(stores, 0o700)
    with open(os.path.join(home, ".asoundrc"), "w") as rc:
        rc.write(f'pcm.{PCM} {{ type file slave.pcm "null" file "/dev/null" infile "{fifo}" format "raw" }}\n')
    env = dict(os.environ, HOME=home)
    audio = tone_second()
    out = os.path.join(home, "out")
    os.mkdir(out)
    readers = {
        "arecord": [arecord, "-q", "-D", PCM, "-f", "FLOAT_LE", "-c", str(CHANNELS), "-r", str(RATE),
                    f"--period-size={PERIOD}", f"--buffer-size={BUFFER}", "-d", str(args.seconds), "-t", "wav",
                    os.path.join(out, "arecord.wav")],
        "apo-host": [host, "--capture", PCM, "--rate", str(RATE), "--channels", str(CHANNELS), "--buffer",
                     str(PERIOD), "--seconds", str(args.seconds), "--store-folder", stores, "--output",
                     os.path.join(out, "apo-host.wav"), "--records", os.path.join(out, "records.bin")],
    }

    print(f"{args.seconds} s of 48 kHz stereo float per run, period {PERIOD} and buffer {BUFFER} frames, "
          f"{args.runs} runs each, reader on core {args.core}; load {os.getloadavg()[0]:.2f} at the start")
    cpu = {name: [] for name in readers}
    switches = {name: [] for name in readers}
    for i in range(args.runs):
        for name, argv in readers.items():
            usage, wall = run(argv, args.core, env, fifo, audio, os.path.join(out, name + ".log"))
            ms = 1000 * (usage.ru_utime + usage.ru_stime) / args.seconds
            per_minute = (usage.ru_nvcsw + usage.ru_nivcsw) * 60 / args.seconds
            cpu[name].append(ms)
            switches[name].append(per_minute)
            print(f"  run {i + 1} {name:8}: {ms:5.2f} ms CPU per s of audio (user {usage.ru_utime:.3f} s, "
                  f"system {usage.ru_stime:.3f} s), {per_minute / 1000:5.2f}k switches a minute "
                  f"({usage.ru_nvcsw} voluntary, {usage.ru_nivcsw} involuntary), {wall:.1f} s wall")
    shutil.rmtree(home)

    for name in readers:
        print(f"{name:8}: {spread(cpu[name], 'ms CPU per s of audio')}; "
              f"{spread([s / 1000 for s in switches[name]], 'k switches a minute')}")
    paired = [host / peer for host, peer in zip(cpu["apo-host"], cpu["arecord"])]
    print(f"ratio   : CPU {statistics.median(cpu['apo-host']) / statistics.median(cpu['arecord']):.2f}x, "
          f"switches {statistics.median(switches['apo-host']) / statistics.median(switches['arecord']):.2f}x "
          f"apo-host to arecord; each run's CPU over the arecord run before it {spread(paired, 'x')}; "
          f"load {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    main()
