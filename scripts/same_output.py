#!/usr/bin/env python3
"""Shows that two engine builds print the same bytes for the same scripted sessions.

A tool for refactors: run the build before a change and the build after it over the
sessions in scripts/sessions/, each in a fresh temporary working directory, mask what
depends on time and speed, and print a unified diff for every session that differs.

    scripts/same_output.py OLD NEW [SESSION...]       exit 0 when all are the same, 1 if not
    scripts/same_output.py --show BIN SESSION...      print the masked transcript of BIN
    scripts/same_output.py --raw BIN SESSION...       the same, unmasked
    scripts/same_output.py --repeat 10 OLD OLD        run every session ten times
    scripts/same_output.py --parallel 4 OLD NEW       four sessions side by side

Without SESSION arguments every scripts/sessions/*.session is run. A session file is
the lines written to the engine's standard input, in order, and these directives:

    #wait REGEX [SECONDS]    read output until a line matches REGEX (Python re.search)
                             before sending the next line; default 20 s. Running out of
                             time is a failure (the transcript says where), never a hang
    #sleep MS                pause; only where no output can mark the moment
    #args WORD...            command-line arguments of the engine (whitespace split)
    #file NAME ... #end      a file written into the working directory before the start
    #send TEXT               send TEXT as it stands (for a line beginning with "#")
    #close                   close the engine's standard input (end of input)
    ## ...                   a comment

The working directory also holds book.bin (the test book, tests/data/book/performance.bin)
and syzygy/ (the test tablebases, tests/data/syzygy), so sessions name them by relative
paths. Lines between two directives go to the engine in one write, so that two
commands meant to arrive together (a "go ponder" and its "ponderhit") do. After the
last line the runner closes standard input and waits (10 s) for the
engine to exit. The transcript is standard output line by line, then standard error
under a "--- stderr" line, then the exit status; the sent lines are not in it, because
where they would fall among the output lines depends on timing.

Masking keeps every deterministic byte: with one thread and depth or node limits the
node counts, scores, lines and hashfull are the same on every run, and stay unmasked.
The rules are in MASKS below, each with the field that needed it.
"""

import argparse
import concurrent.futures
import difflib
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SESSIONS = os.path.join(ROOT, "scripts", "sessions")
BOOK = os.path.join(ROOT, "tests", "data", "book", "performance.bin")
SYZYGY = os.path.join(ROOT, "tests", "data", "syzygy")

DEFAULT_WAIT = 20.0
EXIT_WAIT = 10.0

MOVE = r"(?:[a-h][1-8][a-h][1-8][qrbn]?|O-O(?:-O)?)"

# (pattern, replacement), applied in order to every output line; a replacement of
# None drops the line.
MASKS = [
    # UCI "currmove" lines are printed only once a search has run three seconds.
    (re.compile(r"^info depth \d+ currmove "), None),
    # Start-up: how long the tables took to build.
    (re.compile(r"^Initialization Time: \d+ms$"), "Initialization Time: <ms>ms"),
    # UCI search information: the elapsed time and the speed (not "info string").
    (re.compile(r"^(info (?!string ).*?\btime )\d+"), r"\1<ms>"),
    (re.compile(r"^(info (?!string ).*?\bnps )\d+"), r"\1<nps>"),
    # XBoard thinking line "ply score time nodes pv mark": the time in centiseconds.
    (re.compile(r"^(\d+ -?\d+ )\d+( \d+ )"), r"\1<cs>\2"),
    # XBoard analysis status "stat01: time nodes ply left total move": the time.
    (re.compile(r"^(stat01: )\d+ "), r"\1<cs> "),
    # Benchmark table row "Nr Time Nodes Speed BF TT C1st CIndx PV": time and speed.
    # The columns are padded to widths that longer values overflow, so the row's
    # blanks are normalised to one.
    (
        re.compile(r"^(\d+)\s+\d+\s+(\d+)\s+\d+\s+(\S+\s+\S+\s+\S+\s+\S+(?:\s+" + MOVE + r")*)\s*$"),
        lambda m: f"{m.group(1)} <ms> {m.group(2)} <nps> " + " ".join(m.group(3).split()),
    ),
    # Benchmark summary line: the total time and the speed.
    (re.compile(r"^(Total:\s+Time: )[\d.]+( s .*Speed: )\d+( kN/s)"), r"\1<s>\2<kN/s>\3"),
    # Benchmark totals on standard error.
    (re.compile(r"^(Total time \(ms\) : )\d+$"), r"\1<ms>"),
    (re.compile(r"^(Nodes/second    : )\d+$"), r"\1<nps>"),
    # UCI debug commands perft and divide: the elapsed milliseconds.
    (re.compile(r"^(Result: \d+\t)\d+( ms\t)"), r"\1<ms>\2"),
    (re.compile(r"^(Runtime: )\d+( ms)"), r"\1<ms>\2"),
]


def mask(lines):
    masked = []
    for line in lines:
        for pattern, replacement in MASKS:
            if replacement is None:
                if pattern.search(line):
                    break
            else:
                line = pattern.sub(replacement, line)
        else:
            masked.append(line)
    return masked


class Failure(Exception):
    pass


def parse_session(path):
    """Returns (args, files, steps); a step is (kind, value)."""
    args, files, steps = [], {}, []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if line.startswith("##"):
            continue
        if not line.startswith("#"):
            steps.append(("send", line))
            continue
        word, _, rest = line.partition(" ")
        if word == "#wait":
            regex, timeout = rest, DEFAULT_WAIT
            m = re.match(r"^(.*\S)\s+(\d+(?:\.\d+)?)$", rest)
            if m:
                regex, timeout = m.group(1), float(m.group(2))
            steps.append(("wait", (re.compile(regex), timeout)))
        elif word == "#sleep":
            steps.append(("sleep", int(rest) / 1000.0))
        elif word == "#args":
            args = rest.split()
        elif word == "#send":
            steps.append(("send", rest))
        elif word == "#close":
            steps.append(("close", None))
        elif word == "#file":
            body = []
            while i < len(lines) and lines[i] != "#end":
                body.append(lines[i])
                i += 1
            if i == len(lines):
                raise Failure(f"{path}: #file {rest} has no #end")
            i += 1
            files[rest] = "".join(b + "\n" for b in body)
        else:
            raise Failure(f"{path}:{i}: unknown directive {word}")
    return args, files, steps


def link_or_copy(src, dst):
    try:
        os.link(src, dst)
    except OSError:
        shutil.copy2(src, dst)


def prepare(workdir, files):
    link_or_copy(BOOK, os.path.join(workdir, "book.bin"))
    shutil.copytree(SYZYGY, os.path.join(workdir, "syzygy"), copy_function=link_or_copy)
    for name, text in files.items():
        with open(os.path.join(workdir, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


def executable(binary):
    """The binary as a path that holds in the session's working directory."""
    if os.sep not in binary:
        found = shutil.which(binary)
        if found:
            return found
    return os.path.abspath(binary)


def run_session(binary, path):
    """Runs one session; returns (transcript lines, problem or None)."""
    args, files, steps = parse_session(path)
    out = []
    problem = None
    with tempfile.TemporaryDirectory(prefix="same_output.") as workdir:
        prepare(workdir, files)
        proc = subprocess.Popen(
            [executable(binary)] + args,
            cwd=workdir,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        lines = queue.Queue()

        def read_stdout():
            for raw in proc.stdout:
                lines.put(raw)
            lines.put(None)

        err_chunks = []
        readers = [
            threading.Thread(target=read_stdout, daemon=True),
            threading.Thread(target=lambda: err_chunks.append(proc.stderr.read()), daemon=True),
        ]
        for t in readers:
            t.start()

        def take(deadline):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise queue.Empty
            raw = lines.get(timeout=remaining)
            if raw is not None:
                out.append(raw)
            return raw

        eof = False
        pending = []

        def flush():
            if pending:
                proc.stdin.write(b"".join(pending))
                proc.stdin.flush()
                pending.clear()

        try:
            for kind, value in steps:
                if kind == "send":
                    if proc.stdin.closed:
                        raise Failure(f"line {value!r} after #close")
                    pending.append(value.encode("utf-8") + b"\n")
                    continue
                flush()
                if kind == "close":
                    proc.stdin.close()
                elif kind == "sleep":
                    time.sleep(value)
                elif kind == "wait":
                    regex, timeout = value
                    deadline = time.monotonic() + timeout
                    while True:
                        if eof:
                            raise Failure(f"output ended before a line matched {regex.pattern!r}")
                        try:
                            raw = take(deadline)
                        except queue.Empty:
                            raise Failure(f"no line matched {regex.pattern!r} within {timeout:g} s")
                        if raw is None:
                            eof = True
                            continue
                        if regex.search(raw.decode("utf-8", "replace").rstrip("\r\n")):
                            break
            flush()
        except (Failure, BrokenPipeError) as e:
            problem = str(e) if isinstance(e, Failure) else "the engine closed its input"
        try:
            if not proc.stdin.closed:
                proc.stdin.close()
        except BrokenPipeError:
            pass
        try:
            status = proc.wait(timeout=EXIT_WAIT)
        except subprocess.TimeoutExpired:
            proc.kill()
            status = proc.wait()
            problem = problem or f"the engine did not exit within {EXIT_WAIT:g} s of the end of input"
        for t in readers:
            t.join(timeout=EXIT_WAIT)
        while True:
            try:
                raw = lines.get_nowait()
            except queue.Empty:
                break
            if raw is not None:
                out.append(raw)
    text = [raw.decode("utf-8", "backslashreplace").rstrip("\n") for raw in out]
    err = b"".join(c for c in err_chunks if c).decode("utf-8", "backslashreplace")
    if err:
        text.append("--- stderr")
        text.extend(err.rstrip("\n").split("\n"))
    text.append(f"--- exit {status}")
    if problem:
        text.append(f"!!! {problem}")
    return text, problem


def session_paths(names):
    if not names:
        return sorted(
            os.path.join(SESSIONS, n) for n in os.listdir(SESSIONS) if n.endswith(".session")
        )
    paths = []
    for n in names:
        if not os.path.exists(n) and os.path.exists(os.path.join(SESSIONS, n)):
            n = os.path.join(SESSIONS, n)
        paths.append(n)
    return paths


def compare(old, new, paths, repeat, parallel):
    jobs = [(r, p) for r in range(repeat) for p in paths]

    def one(job):
        _, path = job
        a, pa = run_session(old, path)
        b, pb = run_session(new, path)
        problems = [f"{binary}: {p}" for binary, p in ((old, pa), (new, pb)) if p]
        return job, mask(a), mask(b), "; ".join(problems)

    differ = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=parallel) as pool:
        for (r, path), a, b, problem in pool.map(one, jobs):
            name = os.path.basename(path)
            label = f"{name}" + (f" (run {r + 1})" if repeat > 1 else "")
            if a == b and not problem:
                print(f"same    {label}")
                continue
            differ += 1
            print(f"FAILED  {label}: {problem}" if problem else f"DIFFERS {label}")
            for d in difflib.unified_diff(a, b, f"{old}: {name}", f"{new}: {name}", lineterm=""):
                print(d)
    total = len(jobs)
    print(f"{total - differ} of {total} the same ({time.monotonic() - started:.1f} s)")
    return 0 if differ == 0 else 1


def main():
    parser = argparse.ArgumentParser(
        description="Compare two engine builds over scripted sessions, times and speeds masked.",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog=__doc__.split("\n\n", 1)[1],
    )
    parser.add_argument("--show", metavar="BIN", help="print the masked transcript of BIN")
    parser.add_argument("--raw", metavar="BIN", help="print the unmasked transcript of BIN")
    parser.add_argument("--repeat", type=int, default=1, help="run every session N times")
    parser.add_argument("--parallel", type=int, default=1, help="sessions run side by side")
    parser.add_argument("items", nargs="*", help="OLD NEW [SESSION...], or SESSION... with --show/--raw")
    opts = parser.parse_args()

    try:
        if opts.show or opts.raw:
            status = 0
            for path in session_paths(opts.items):
                text, problem = run_session(opts.show or opts.raw, path)
                print(f"=== {os.path.basename(path)}")
                for line in mask(text) if opts.show else text:
                    print(line)
                status = status or (1 if problem else 0)
            return status
        if len(opts.items) < 2:
            parser.error("need OLD and NEW")
        if opts.repeat < 1 or opts.parallel < 1:
            parser.error("--repeat and --parallel need at least 1")
        old, new = opts.items[:2]
        return compare(old, new, session_paths(opts.items[2:]), opts.repeat, opts.parallel)
    except Failure as e:
        print(f"same_output: {e}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
