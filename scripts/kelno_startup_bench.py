#!/usr/bin/env python3
"""Start-up figures of a UCI engine on Linux: time from launch to "uciok", the processor time
spent by then, and resident memory (current and peak) once "readyok" answers "isready".

    scripts/kelno_startup_bench.py build/native/kelno/engine/kelno [runs]

Each figure is the median of the runs (default 5), printed as `name: value unit` lines.
"""
import os
import statistics
import subprocess
import sys
import time


def read_until(stream, answer, deadline):
    for line in stream:
        if line.strip() == answer:
            return True
        if time.monotonic() > deadline:
            break
    return False


def status_mb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return float("nan")


def one_run(exe):
    start = time.monotonic()
    engine = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    try:
        engine.stdin.write("uci\n")
        engine.stdin.flush()
        if not read_until(engine.stdout, "uciok", start + 120):
            raise RuntimeError("no uciok")
        wall = time.monotonic() - start
        with open(f"/proc/{engine.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        processor = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        engine.stdin.write("isready\n")
        engine.stdin.flush()
        if not read_until(engine.stdout, "readyok", time.monotonic() + 120):
            raise RuntimeError("no readyok")
        resident = status_mb(engine.pid, "VmRSS")
        peak = status_mb(engine.pid, "VmHWM")
        engine.stdin.write("quit\n")
        engine.stdin.flush()
        engine.wait(60)
    finally:
        if engine.poll() is None:
            engine.kill()
            engine.wait()
    return wall, processor, resident, peak


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    results = [one_run(exe) for _ in range(max(runs, 1))]
    names = ["launch to uciok", "processor time to uciok", "resident after isready", "peak resident after isready"]
    units = ["s", "s", "MB", "MB"]
    for i, (name, unit) in enumerate(zip(names, units)):
        value = statistics.median(r[i] for r in results)
        print(f"kelno {name}: {value:.2f} {unit}" if unit == "s" else f"kelno {name}: {value:.0f} {unit}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
