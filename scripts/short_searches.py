#!/usr/bin/env python3
"""Times what many helper threads cost a GUI: short searches, and the answer to a stop.

    scripts/short_searches.py ENGINE [--threads 128] [--searches 20] [--cpu LIST] [--mode MODE]

Sends "setoption name Threads value T" and "isready", then SEARCHES times one of:
  short      "position startpos", "go depth D" (--depth, default 2): go to bestmove
  stop       "go infinite", a pause of --pause ms, "stop": stop to bestmove
  ponderhit  "go ponder movetime 50", a pause, "ponderhit": ponderhit to bestmove
  quit       (a new process each time) "go infinite", a pause, "quit": quit to exit
and prints each time in milliseconds with their median and maximum. --cpu pins the
engine to those processors (taskset -c LIST), so that every thread competes for them.
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import time


class Engine:
    def __init__(self, args):
        cmd = [args.engine]
        if args.cpu is not None:
            cmd = ["taskset", "-c", args.cpu] + cmd
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.buf = b""
        self.send("uci")
        self.until("uciok")
        self.send(f"setoption name Threads value {args.threads}")
        self.send("isready")
        self.until("readyok")

    def send(self, text):
        self.proc.stdin.write((text + "\n").encode())
        self.proc.stdin.flush()

    def until(self, prefix, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                if line.decode(errors="replace").startswith(prefix):
                    return
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit(f"no '{prefix}' within {timeout} s")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    sys.exit(f"engine ended before '{prefix}'")
                self.buf += chunk

    def quit(self):
        self.send("quit")
        self.proc.wait(timeout=30)


def timed(engine, command, prefix):
    start = time.monotonic()
    engine.send(command)
    engine.until(prefix)
    return (time.monotonic() - start) * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("engine")
    ap.add_argument("--threads", type=int, default=128)
    ap.add_argument("--searches", type=int, default=20)
    ap.add_argument("--depth", type=int, default=2)
    ap.add_argument("--pause", type=int, default=300, help="ms a search runs before stop, ponderhit or quit")
    ap.add_argument("--cpu", help="pin the engine to these processors (taskset -c)")
    ap.add_argument("--mode", choices=["short", "stop", "ponderhit", "quit"], default="short")
    args = ap.parse_args()

    times = []
    engine = Engine(args) if args.mode != "quit" else None
    for _ in range(args.searches):
        if args.mode == "short":
            engine.send("position startpos")
            times.append(timed(engine, f"go depth {args.depth}", "bestmove"))
            continue
        if args.mode == "quit":
            engine = Engine(args)
        engine.send("position startpos")
        engine.send("go ponder movetime 50" if args.mode == "ponderhit" else "go infinite")
        time.sleep(args.pause / 1000)
        if args.mode == "quit":
            start = time.monotonic()
            engine.send("quit")
            engine.proc.wait(timeout=30)
            times.append((time.monotonic() - start) * 1000)
        else:
            times.append(timed(engine, args.mode, "bestmove"))
    if args.mode != "quit":
        engine.quit()
    print(" ".join(f"{t:.1f}" for t in times))
    print(f"{args.mode}: threads {args.threads}, {args.searches} searches: "
          f"median {statistics.median(times):.2f} ms, max {max(times):.2f} ms, first {times[0]:.2f} ms")


if __name__ == "__main__":
    main()
