#!/usr/bin/env python3
"""Times short searches with many threads: the cost of waking (or starting) the helpers.

    scripts/short_searches.py ENGINE [--threads 128] [--searches 20] [--depth 2] [--cpu N]

Sends "setoption name Threads value T" and "isready", then SEARCHES times
"position startpos" and "go depth D", and prints the milliseconds from each go to its
bestmove, with their median and maximum. --cpu N runs the engine pinned to that one
processor (taskset), so that every thread competes for it.
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import time


def read_until(proc, prefix, timeout):
    deadline = time.monotonic() + timeout
    buf = b""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            sys.exit(f"no '{prefix}' within {timeout} s")
        ready, _, _ = select.select([proc.stdout], [], [], left)
        if not ready:
            continue
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            sys.exit(f"engine ended before '{prefix}'")
        buf += chunk
        for line in buf.split(b"\n")[:-1]:
            if line.decode(errors="replace").startswith(prefix):
                return
        buf = buf[buf.rfind(b"\n") + 1:]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("engine")
    ap.add_argument("--threads", type=int, default=128)
    ap.add_argument("--searches", type=int, default=20)
    ap.add_argument("--depth", type=int, default=2)
    ap.add_argument("--cpu", type=int, help="pin the engine to this processor")
    args = ap.parse_args()

    cmd = [args.engine]
    if args.cpu is not None:
        cmd = ["taskset", "-c", str(args.cpu)] + cmd
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)

    def send(text):
        proc.stdin.write((text + "\n").encode())
        proc.stdin.flush()

    send("uci")
    read_until(proc, "uciok", 30)
    send(f"setoption name Threads value {args.threads}")
    send("isready")
    read_until(proc, "readyok", 30)
    times = []
    for _ in range(args.searches):
        send("position startpos")
        start = time.monotonic()
        send(f"go depth {args.depth}")
        read_until(proc, "bestmove", 30)
        times.append((time.monotonic() - start) * 1000)
    send("quit")
    proc.wait(timeout=30)
    print(" ".join(f"{t:.1f}" for t in times))
    print(f"threads {args.threads}, {args.searches} x go depth {args.depth}: "
          f"median {statistics.median(times):.2f} ms, max {max(times):.2f} ms, first {times[0]:.2f} ms")


if __name__ == "__main__":
    main()
