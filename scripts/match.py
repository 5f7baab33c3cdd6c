#!/usr/bin/env python3
"""match.py - play a match between two chess engines (UCI or XBoard).

Built on python-chess's chess.engine.  Engine A is the one whose result is
reported (W/D/L, score and Elo are from A's point of view).

  * N games, colours alternating; games 2k and 2k+1 use the same opening with
    colours swapped.
  * Openings: a seeded, reproducible weighted random walk of --book-plies plies
    in a polyglot book (--openings BOOK.bin, or $MATCH_BOOK), or the lines
    of an EPD/FEN file (--openings FILE.epd).
  * Time control: --tc [moves/]base[+inc] in seconds (e.g. 10+0.1), or a fixed
    --st seconds per move, --depth or --nodes.
  * --concurrency N games at once, one worker process per game slot; every
    engine is told to use one thread (Threads/cores = 1), Hash/memory = --hash
    MB and no own book (OwnBook = false) where it has such an option; --option-a
    / --option-b NAME=VALUE override or add options.
  * Games end only by the rules (checkmate, stalemate, threefold repetition,
    fifty-move rule, insufficient material) or the --maxmoves cap; an XBoard
    engine may also resign or claim a draw that the rules allow.
  * Faults are reported separately and lose the game for the engine at fault:
    time forfeit, stall (no reply at all; the engine is restarted), illegal
    move, crash, disconnect, protocol error.  A crashed engine is restarted for
    the next game.

Engines are given as a command line (-a "/path/engine --flag") with --proto-a
uci|xboard, or as the name of a known peer installed from Debian (see
--list-peers), e.g.  match.py -a toga2 -b glaurung -n 40 --tc 5+0.05 -c 8.

Exit status: 0 when the match ran, 2 on a usage or start-up error, 130 when
interrupted.
"""
from __future__ import annotations

import argparse
import asyncio
import dataclasses
import datetime
import json
import logging
import math
import multiprocessing
import os
import platform
import queue
import random
import re
import shlex
import signal
import sys
import time
from collections import Counter, deque

# python-chess (`pip install chess`), or a copy of its source tree named by PYCHESS_DIR.
PYCHESS_DIR = os.environ.get("PYCHESS_DIR", "")
if PYCHESS_DIR and os.path.isdir(os.path.join(PYCHESS_DIR, "chess")) and PYCHESS_DIR not in sys.path:
    sys.path.insert(0, PYCHESS_DIR)

import chess  # noqa: E402
import chess.engine  # noqa: E402
import chess.pgn  # noqa: E402
import chess.polyglot  # noqa: E402

# The openings: a polyglot book or an EPD file, from --openings or MATCH_BOOK.
DEFAULT_BOOK = os.environ.get("MATCH_BOOK", "")
GAMES_DIR = os.environ.get("GAMES_DIR", "/usr/games")

# Known peers from Debian: name -> (command, protocol).  Options that are not
# UCI/XBoard options (books, learning, hash) are given on the command line.
PEERS = {
    "stockfish": (f"{GAMES_DIR}/stockfish", "uci"),
    "ethereal": (f"{GAMES_DIR}/ethereal-chess", "uci"),
    "ethereal-chess": (f"{GAMES_DIR}/ethereal-chess", "uci"),
    "toga2": (f"{GAMES_DIR}/toga2", "uci"),
    "glaurung": (f"{GAMES_DIR}/glaurung", "uci"),
    "gnuchess": (f"{GAMES_DIR}/gnuchess --uci", "uci"),
    "phalanx": (f"{GAMES_DIR}/phalanx -b- -l- -r0", "xboard"),
    "fairymax": (f"{GAMES_DIR}/fairymax", "xboard"),
    "hoichess": (f"{GAMES_DIR}/hoichess --norc --initcmd 'hash size 16M'", "xboard"),
    "sjeng": (f"{GAMES_DIR}/sjeng", "xboard"),
}

THREAD_OPTIONS = {"threads", "number of threads", "cores", "max threads", "maxthreads", "cpus", "max cpus"}
HASH_OPTIONS = {"hash", "memory"}
BOOK_OPTIONS = {"ownbook", "own book", "usebook", "use book"}

# Fault categories (each loses the game for the engine at fault).
FAULTS = ["time", "stall", "illegal", "crash", "disconnect", "error"]
FAULT_LABELS = {
    "time": "time forfeits",
    "stall": "stalls (no reply, restarted)",
    "illegal": "illegal moves",
    "crash": "crashes",
    "disconnect": "disconnects",
    "error": "protocol errors",
}
PGN_TERMINATION = {
    "rules": "normal", "resign": "normal", "claim": "normal", "cap": "adjudication",
    "time": "time forfeit", "stall": "time forfeit", "illegal": "rules infraction",
    "crash": "abandoned", "disconnect": "abandoned", "error": "rules infraction",
}

_ENGINE_PGIDS: set = set()  # process groups of the engines a worker started

LOG = logging.getLogger("match")


# --------------------------------------------------------------------------
# Time control
# --------------------------------------------------------------------------
@dataclasses.dataclass(frozen=True)
class TimeControl:
    base: float | None = None      # seconds per period (None: no clock)
    inc: float = 0.0               # seconds added after each move
    moves: int = 0                 # moves per period; 0 = the whole game
    movetime: float | None = None  # fixed seconds per move
    depth: int | None = None
    nodes: int | None = None

    @property
    def clocked(self) -> bool:
        return self.base is not None

    def describe(self) -> str:
        if self.clocked:
            text = f"{self.moves}/" if self.moves else ""
            return text + f"{_num(self.base)}+{_num(self.inc)}"
        if self.movetime is not None:
            return f"st={_num(self.movetime)}"
        if self.depth is not None:
            return f"depth={self.depth}"
        return f"nodes={self.nodes}"

    def pgn_tag(self) -> str:
        if self.clocked:
            text = f"{self.moves}/" if self.moves else ""
            return text + _num(self.base) + (f"+{_num(self.inc)}" if self.inc else "")
        if self.movetime is not None:
            return f"{_num(self.movetime)}/move"
        return "-"


def _num(x: float) -> str:
    return f"{x:g}"


def _seconds(text: str) -> float:
    """'10', '0.5' or 'm:ss' -> seconds."""
    parts = text.split(":")
    if not 1 <= len(parts) <= 3 or any(not re.fullmatch(r"\d+(\.\d*)?|\.\d+", p) for p in parts):
        raise ValueError(f"bad time {text!r}")
    value = 0.0
    for p in parts:
        value = value * 60 + float(p)
    return value


def parse_tc(text: str) -> TimeControl:
    """'[moves/]base[+inc]', base and inc in seconds (base may be m:ss)."""
    m = re.fullmatch(r"\s*(?:(\d+)/)?([0-9.:]+)(?:\+([0-9.]+))?\s*", text or "")
    if not m:
        raise ValueError(f"bad time control {text!r} (expected [moves/]base[+inc], e.g. 10+0.1)")
    moves = int(m.group(1)) if m.group(1) else 0
    base = _seconds(m.group(2))
    inc = _seconds(m.group(3)) if m.group(3) else 0.0
    if base <= 0 and inc <= 0:
        raise ValueError(f"time control {text!r} gives no time")
    if m.group(1) and moves <= 0:
        raise ValueError(f"bad moves per period in {text!r}")
    return TimeControl(base=base, inc=inc, moves=moves)


# --------------------------------------------------------------------------
# Statistics
# --------------------------------------------------------------------------
def elo_from_score(score: float) -> float:
    """Logistic model: Elo difference that gives the expected score."""
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def elo_stats(wins: int, draws: int, losses: int) -> dict:
    """Score, Elo difference and its 95% error bar from W/D/L (trinomial model).

    The per-game score variance is estimated from the observed frequencies of
    1, 1/2 and 0; the 95% interval of the mean score is mapped through the
    logistic curve and the error bar is half its width in Elo.
    """
    n = wins + draws + losses
    if n == 0:
        return {"games": 0, "score": None, "elo": None, "error": None, "elo_low": None,
                "elo_high": None, "los": None, "draw_ratio": None}
    score = (wins + 0.5 * draws) / n
    var = (wins * (1.0 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n
    se = math.sqrt(var / n)
    z = 1.959963984540054
    low, high = elo_from_score(score - z * se), elo_from_score(score + z * se)
    err = (high - low) / 2.0 if math.isfinite(low) and math.isfinite(high) else math.inf
    los = 0.5 * (1.0 + math.erf((wins - losses) / math.sqrt(2.0 * (wins + losses)))) if wins + losses else 0.5
    return {"games": n, "score": score, "elo": elo_from_score(score), "error": err,
            "elo_low": low, "elo_high": high, "los": los, "draw_ratio": draws / n}


def _fmt_elo(x: float | None) -> str:
    if x is None:
        return "n/a"
    if math.isinf(x):
        return "+inf" if x > 0 else "-inf"
    return f"{x:+.1f}" if abs(x) >= 0.05 else "0.0"


# --------------------------------------------------------------------------
# Rules
# --------------------------------------------------------------------------
def rules_outcome(board: chess.Board) -> tuple[str, str] | None:
    """(result, reason) if the game is over by the rules, else None.

    Draws by repetition and by the fifty-move rule are taken as soon as the
    position has occurred three times / 100 half-moves have passed without a
    capture or pawn move (checkmate on that move still wins).
    """
    if board.is_checkmate():
        return ("0-1" if board.turn == chess.WHITE else "1-0"), "checkmate"
    if board.is_stalemate():
        return "1/2-1/2", "stalemate"
    if board.is_insufficient_material():
        return "1/2-1/2", "insufficient material"
    if board.halfmove_clock >= 100:
        return "1/2-1/2", "fifty-move rule"
    if board.is_repetition(3):
        return "1/2-1/2", "threefold repetition"
    return None


# --------------------------------------------------------------------------
# Openings
# --------------------------------------------------------------------------
def book_openings(path: str, count: int, plies: int, seed: int) -> list[dict]:
    """count openings from a weighted random walk in a polyglot book.

    Reproducible for a given seed; tries to avoid repeating a line.
    """
    rng = random.Random(seed)
    seen: set = set()
    result = []
    with chess.polyglot.open_reader(path) as reader:
        for _ in range(count):
            for attempt in range(200):
                board = chess.Board()
                for _ply in range(plies):
                    try:
                        entry = reader.weighted_choice(board, random=rng)
                    except IndexError:
                        break
                    board.push(entry.move)
                line = tuple(m.uci() for m in board.move_stack)
                if line not in seen:
                    break
            seen.add(line)
            result.append({"fen": chess.STARTING_FEN, "moves": list(line), "source": os.path.basename(path)})
    return result


def epd_openings(path: str, count: int, order: str, seed: int, start: int = 0) -> list[dict]:
    """count openings from an EPD or FEN file (one position a line), cycling."""
    boards = []
    with open(path, encoding="utf-8") as handle:
        for lineno, line in enumerate(handle, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            try:
                if len(fields) >= 6 and fields[4].isdigit() and fields[5].isdigit():
                    board = chess.Board(" ".join(fields[:6]))
                else:
                    board, _ops = chess.Board.from_epd(line)
            except ValueError as err:
                raise ValueError(f"{path}:{lineno}: bad position: {err}") from None
            if board.is_valid() is False:
                raise ValueError(f"{path}:{lineno}: invalid position")
            boards.append(board.fen())
    if not boards:
        raise ValueError(f"{path}: no positions")
    if order == "random":
        random.Random(seed).shuffle(boards)
    return [{"fen": boards[(start + i) % len(boards)], "moves": [], "source": os.path.basename(path)}
            for i in range(count)]


def make_tasks(openings: list[dict], games: int) -> list[dict]:
    """Game i plays opening i//2; A has White in even games, Black in odd."""
    return [{"index": i, "pair": i // 2, "white": "A" if i % 2 == 0 else "B",
             "fen": openings[i // 2]["fen"], "moves": openings[i // 2]["moves"]}
            for i in range(games)]


# --------------------------------------------------------------------------
# Engines
# --------------------------------------------------------------------------
@dataclasses.dataclass
class EngineSpec:
    key: str
    cmd: list
    proto: str
    name: str | None = None
    options: dict = dataclasses.field(default_factory=dict)
    cwd: str | None = None

    @property
    def label(self) -> str:
        return self.name or os.path.basename(self.cmd[0])


class _TailMixin:
    """Keeps the engine's last lines (stdout and stderr) for fault reports."""

    def _tail_init(self):
        self.tail = deque(maxlen=12)
        self.claim = None
        self.go_time = None    # when the last search was started ("go" sent)
        self.move_time = None  # when its move arrived

    def error_line_received(self, line: str) -> None:  # stderr: keep, don't log
        self.tail.append("[stderr] " + line)


class UciEngine(_TailMixin, chess.engine.UciProtocol):
    """UCI client that records its last output and when "go"/"bestmove" passed."""

    def __init__(self):
        super().__init__()
        self._tail_init()

    def send_line(self, line: str) -> None:
        if line.startswith("go"):
            self.go_time, self.move_time = time.perf_counter(), None
        super().send_line(line)

    def _line_received(self, line: str) -> None:
        if self.move_time is None and line.startswith("bestmove"):
            self.move_time = time.perf_counter()
        self.tail.append(line)
        super()._line_received(line)


class XBoardEngine(_TailMixin, chess.engine.XBoardProtocol):
    """XBoard client that also records result claims and tolerates setboard=0.

    python-chess insists on feature setboard=1; an engine that lacks it can
    still play games that start from the initial position (python-chess then
    replays the moves), so the declaration is rewritten and remembered in
    lacks_setboard; the match refuses such an engine for FEN openings.
    """

    def __init__(self):
        super().__init__()
        self._tail_init()
        self.lacks_setboard = False

    def send_line(self, line: str) -> None:
        if line == "go":
            self.go_time, self.move_time = time.perf_counter(), None
        super().send_line(line)

    def _line_received(self, line: str) -> None:
        self.tail.append(line)
        stripped = line.strip()
        if self.move_time is None and (stripped.startswith("move ") or stripped in ("resign",)
                                       or stripped.split(" ", 1)[0] in ("1-0", "0-1", "1/2-1/2")):
            self.move_time = time.perf_counter()
        if stripped.startswith("feature") and re.search(r"\bsetboard=0\b", stripped):
            self.lacks_setboard = True
            line = re.sub(r"\bsetboard=0\b", "setboard=1", line)
        elif stripped.split(" ", 1)[0] in ("1-0", "0-1", "1/2-1/2", "resign"):
            self.claim = stripped
        super()._line_received(line)


def resolve_engine(key: str, command: str, proto: str | None, name: str | None,
                   options: list, cwd: str | None) -> EngineSpec:
    if command in PEERS:
        peer_cmd, peer_proto = PEERS[command]
        cmd = shlex.split(peer_cmd)
        proto = proto or peer_proto
    else:
        cmd = shlex.split(command)
    if not cmd:
        raise ValueError(f"engine {key}: empty command")
    opts = {}
    for item in options or []:
        if "=" not in item:
            raise ValueError(f"engine {key}: option {item!r} is not NAME=VALUE")
        k, v = item.split("=", 1)
        opts[k.strip()] = v.strip()
    return EngineSpec(key=key, cmd=cmd, proto=proto or "uci", name=name, options=opts, cwd=cwd)


def engine_options(engine, spec: EngineSpec, hash_mb: int, defaults: bool) -> dict:
    """The options to configure: one thread, hash, no own book, then the user's."""
    opts = {}
    if defaults:
        for name, opt in engine.options.items():
            low = name.lower()
            if opt.is_managed():
                continue
            if opt.type == "spin" and low in THREAD_OPTIONS:
                opts[name] = max(1, opt.min or 1)
            elif opt.type == "spin" and low in HASH_OPTIONS and hash_mb > 0:
                value = hash_mb
                if opt.min is not None:
                    value = max(value, opt.min)
                if opt.max is not None:
                    value = min(value, opt.max)
                opts[name] = value
            elif opt.type == "check" and low in BOOK_OPTIONS:
                opts[name] = False
    by_lower = {n.lower(): n for n in engine.options}
    for name, value in spec.options.items():
        real = by_lower.get(name.lower())
        if real is None:
            raise chess.engine.EngineError(
                f"{spec.label}: no option {name!r} (has: {', '.join(sorted(engine.options)) or 'none'})")
        if engine.options[real].is_managed():
            raise chess.engine.EngineError(f"{spec.label}: option {real!r} is managed by the match")
        opts[real] = value
    return opts


class Player:
    """One engine process of a worker; restarted when it dies or misbehaves."""

    def __init__(self, spec: EngineSpec, cfg: dict):
        self.spec = spec
        self.cfg = cfg
        self.transport = None
        self.engine = None
        self.starts = 0

    @property
    def alive(self) -> bool:
        return self.engine is not None and not self.engine.returncode.done()

    async def start(self) -> None:
        cls = UciEngine if self.spec.proto == "uci" else XBoardEngine
        kwargs = {"cwd": self.spec.cwd} if self.spec.cwd else {}
        self.transport, self.engine = await cls.popen(self.spec.cmd, setpgrp=True, **kwargs)
        _ENGINE_PGIDS.add(self.transport.get_pid())
        try:
            await asyncio.wait_for(self.engine.initialize(), self.cfg["init_timeout"])
            opts = engine_options(self.engine, self.spec, self.cfg["hash"], self.cfg["defaults"])
            if self.spec.proto == "xboard":
                # python-chess takes "cores 1"/"memory 16" as already in force (its defaults) and never
                # sends them; a GUI sends both, and an engine left at its own default may use every CPU.
                for name in ("cores", "memory"):
                    if name in opts and name in self.engine.config:
                        self.engine.config[name] = None
            if opts:
                await self.engine.configure(opts)
            await asyncio.wait_for(self.engine.ping(), self.cfg["init_timeout"])
        except BaseException:
            await self.kill()
            raise
        self.starts += 1

    def returncode(self):
        if self.transport is None:
            return None
        return self.transport.get_returncode()

    def tail(self) -> str:
        if self.engine is None:
            return ""
        return " | ".join(list(self.engine.tail)[-4:])

    async def kill(self) -> None:
        if self.transport is not None:
            pid = self.transport.get_pid()
            try:
                os.killpg(pid, signal.SIGKILL)  # its own process group (setpgrp)
            except (ProcessLookupError, PermissionError):
                try:
                    self.transport.kill()
                except ProcessLookupError:
                    pass
            try:
                await asyncio.wait_for(asyncio.shield(self.engine.returncode), 5)
            except (asyncio.TimeoutError, Exception):
                pass
            self.transport.close()
            _ENGINE_PGIDS.discard(pid)
        self.transport = None
        self.engine = None

    async def quit(self) -> None:
        if self.alive:
            try:
                await asyncio.wait_for(self.engine.quit(), 3)
            except (asyncio.TimeoutError, Exception):
                pass
        await self.kill()


# --------------------------------------------------------------------------
# Playing one game
# --------------------------------------------------------------------------
INFO = chess.engine.INFO_BASIC | chess.engine.INFO_SCORE


def _comment(info: dict, color: chess.Color, elapsed: float) -> str:
    parts = []
    score = info.get("score") if info else None
    if score is not None:
        s = score.pov(color)
        if s.is_mate():
            parts.append(f"{'+' if s.mate() > 0 else '-'}M{abs(s.mate())}")
        else:
            parts.append(f"{s.score() / 100:+.2f}")
        if info.get("depth") is not None:
            parts[-1] += f"/{info['depth']}"
    parts.append(f"{elapsed:.3f}s")
    return " ".join(parts)


def _limit(tc: TimeControl, clocks: dict, to_go: dict, side: chess.Color, game_key: str):
    if tc.clocked:
        return chess.engine.Limit(
            white_clock=max(clocks[chess.WHITE], 0.001), black_clock=max(clocks[chess.BLACK], 0.001),
            white_inc=tc.inc, black_inc=tc.inc,
            remaining_moves=to_go[side] if tc.moves else None, clock_id=game_key)
    if tc.movetime is not None:
        return chess.engine.Limit(time=tc.movetime)
    if tc.depth is not None:
        return chess.engine.Limit(depth=tc.depth)
    return chess.engine.Limit(nodes=tc.nodes)


async def play_game(task: dict, players: dict, cfg: dict) -> dict:
    tc: TimeControl = cfg["tc"]
    board = chess.Board(task["fen"])
    for uci in task["moves"]:
        board.push_uci(uci)
    keys = {chess.WHITE: task["white"], chess.BLACK: "B" if task["white"] == "A" else "A"}
    rec = {"index": task["index"], "pair": task["pair"], "white": keys[chess.WHITE],
           "black": keys[chess.BLACK], "fen": task["fen"], "opening": list(task["moves"]),
           "result": "*", "reason": "", "category": "", "culprit": None, "detail": "",
           "stats": {k: {"moves": 0, "time": 0.0, "nodes": 0, "depth": 0, "depth_moves": 0} for k in "AB"}}
    comments = []
    start_time = time.monotonic()
    game_key = f"{os.getpid()}-{task['index']}"
    margin = cfg["timemargin"]
    grace = cfg["stall_grace"]
    clocks = {chess.WHITE: tc.base or 0.0, chess.BLACK: tc.base or 0.0}
    to_go = {chess.WHITE: tc.moves, chess.BLACK: tc.moves}
    if tc.moves:
        # The opening's moves count toward the first period, as a GUI counts from move 1 and as an XBoard engine
        # counts from `new` (the opening is sent after it).
        start = chess.Board(task["fen"])
        made = {chess.WHITE: 0, chess.BLACK: 0}
        for i, _ in enumerate(task["moves"]):
            made[start.turn if i % 2 == 0 else not start.turn] += 1
        for c in (chess.WHITE, chess.BLACK):
            to_go[c] = tc.moves - made[c] % tc.moves

    def finish(result, reason, category, culprit=None, detail=""):
        rec.update(result=result, reason=reason, category=category, culprit=culprit, detail=detail)

    def lose(color, reason, category, detail=""):
        finish("0-1" if color == chess.WHITE else "1-0", reason, category, keys[color], detail)

    for color in (chess.WHITE, chess.BLACK):
        p = players[keys[color]]
        if not p.alive:
            try:
                await p.start()
            except Exception as err:  # noqa: BLE001 - any start failure is the engine's
                lose(color, f"{p.spec.label} failed to start", "crash", f"{type(err).__name__}: {err}")
                break

    while not rec["category"]:
        outcome = rules_outcome(board)
        if outcome:
            finish(outcome[0], outcome[1], "rules")
            break
        if cfg["max_plies"] and len(board.move_stack) >= cfg["max_plies"]:
            finish("1/2-1/2", f"move cap ({cfg['max_plies'] // 2} moves)", "cap")
            break
        side = board.turn
        key = keys[side]
        p = players[key]
        limit = _limit(tc, clocks, to_go, side, game_key)
        if tc.clocked:
            timeout = max(clocks[side], 0.0) + margin + grace
        elif tc.movetime is not None:
            timeout = tc.movetime + margin + grace
        else:
            timeout = cfg["stall_timeout"]
        p.engine.claim = p.engine.go_time = p.engine.move_time = None
        t0 = time.perf_counter()
        try:
            res = await asyncio.wait_for(p.engine.play(board, limit, game=game_key, info=INFO), timeout)
        except asyncio.TimeoutError:
            elapsed = time.perf_counter() - t0
            await p.kill()
            lose(side, f"{p.spec.label} did not reply", "stall",
                 f"no move after {elapsed:.2f}s (limit {timeout - grace:.2f}s); engine killed and restarted")
            break
        except chess.engine.EngineTerminatedError as err:
            code = p.returncode()
            tail = p.tail()
            await p.kill()
            if code == 0:
                lose(side, f"{p.spec.label} disconnects", "disconnect", f"{err}; last output: {tail}")
            else:
                lose(side, f"{p.spec.label} crashes", "crash", f"{err}; last output: {tail}")
            break
        except chess.engine.EngineError as err:
            tail = p.tail()
            await p.kill()
            if err.args and isinstance(err.args[0], ValueError):
                lose(side, f"{p.spec.label} makes an illegal move", "illegal", str(err))
            else:
                lose(side, f"{p.spec.label} protocol error", "error", f"{err}; last output: {tail}")
            break
        # Thinking time: from sending "go" to the move line (falls back to the
        # whole exchange), so new-game set-up and our own overhead don't count.
        go_time, move_time = p.engine.go_time, p.engine.move_time
        if go_time is not None and move_time is not None and move_time >= go_time:
            elapsed = move_time - go_time
        else:
            elapsed = time.perf_counter() - t0

        st = rec["stats"][key]
        st["moves"] += 1
        st["time"] += elapsed
        info = res.info or {}
        st["nodes"] += int(info.get("nodes") or 0)
        if info.get("depth") is not None:
            st["depth"] += int(info["depth"])
            st["depth_moves"] += 1

        over = None
        if tc.clocked:
            clocks[side] -= elapsed
            if clocks[side] < -margin:
                over = f"{-clocks[side]:.3f}s over"
        elif tc.movetime is not None and elapsed > tc.movetime + margin:
            over = f"took {elapsed:.3f}s for a {tc.movetime:g}s move"
        if over:
            if board.has_insufficient_material(not side):
                finish("1/2-1/2", f"{p.spec.label} loses on time, opponent cannot mate", "rules", None, over)
            else:
                lose(side, f"{p.spec.label} loses on time", "time", over)
            break
        if res.resigned:
            lose(side, f"{p.spec.label} resigns", "resign", p.engine.claim or "")
            break
        if res.move is None:
            if board.can_claim_draw():
                finish("1/2-1/2", f"{p.spec.label} claims a draw", "claim", None, p.engine.claim or "")
            else:
                lose(side, f"{p.spec.label} makes an illegal move", "illegal",
                     f"no move ({p.engine.claim or 'null move'}) in {board.fen()}")
            break
        if res.move not in board.legal_moves:  # python-chess checks this already
            lose(side, f"{p.spec.label} makes an illegal move", "illegal", f"{res.move} in {board.fen()}")
            break
        comments.append(_comment(info, side, elapsed))
        board.push(res.move)
        if tc.clocked:
            clocks[side] += tc.inc
            if tc.moves:
                to_go[side] -= 1
                if to_go[side] == 0:
                    to_go[side] = tc.moves
                    clocks[side] += tc.base

    rec["plies"] = len(board.move_stack) - len(task["moves"])
    rec["duration"] = time.monotonic() - start_time
    rec["final_fen"] = board.fen()
    rec["moves"] = [m.uci() for m in board.move_stack]
    rec["comments"] = comments
    return rec


def game_pgn(rec: dict, names: dict, cfg: dict) -> str:
    game = chess.pgn.Game()
    h = game.headers
    h["Event"] = cfg["event"]
    h["Site"] = cfg["site"]
    h["Date"] = cfg["date"]
    h["Round"] = str(rec["index"] + 1)
    h["White"] = names[rec["white"]]
    h["Black"] = names[rec["black"]]
    h["Result"] = rec["result"]
    if rec["fen"] != chess.STARTING_FEN:
        game.setup(chess.Board(rec["fen"]))
    h["TimeControl"] = cfg["tc"].pgn_tag()
    h["Termination"] = PGN_TERMINATION.get(rec["category"], "unterminated")
    h["PlyCount"] = str(len(rec["moves"]))
    node = game
    n_book = len(rec["opening"])
    for i, uci in enumerate(rec["moves"]):
        if i < n_book:
            comment = "book"
        elif i - n_book < len(rec["comments"]):
            comment = rec["comments"][i - n_book]
        else:
            comment = ""
        node = node.add_variation(chess.Move.from_uci(uci), comment=comment)
    final = rec["reason"] + (f" ({rec['detail']})" if rec["detail"] and rec["category"] in FAULTS else "")
    node.comments.append(final)  # on the last move, or the game comment if none
    return str(game) + "\n\n"


# --------------------------------------------------------------------------
# Workers
# --------------------------------------------------------------------------
def _worker_sigterm(_signum, _frame):
    for pgid in list(_ENGINE_PGIDS):
        try:
            os.killpg(pgid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    os._exit(143)


def worker_main(wid: int, specs: dict, cfg: dict, tasks, results) -> None:
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, _worker_sigterm)
    _setup_logging(cfg, wid)
    try:
        asyncio.run(_worker(wid, specs, cfg, tasks, results))
    except Exception as err:  # noqa: BLE001
        results.put({"fatal": f"worker {wid}: {type(err).__name__}: {err}"})


async def _worker(wid, specs, cfg, tasks, results):
    players = {k: Player(spec, cfg) for k, spec in specs.items()}
    failed_starts = {k: 0 for k in players}
    try:
        while True:
            task = tasks.get()
            if task is None:
                break
            rec = await play_game(task, players, cfg)
            rec["worker"] = wid
            culprit = rec["culprit"]
            if rec["category"] == "crash" and culprit and "failed to start" in rec["reason"]:
                failed_starts[culprit] += 1
            elif culprit is None or rec["category"] != "crash":
                failed_starts = {k: 0 for k in players}
            results.put(rec)
            for k, n in failed_starts.items():
                if n >= 3:
                    results.put({"fatal": f"{specs[k].label} failed to start 3 times in a row: {rec['detail']}"})
                    return
    finally:
        for p in players.values():
            await p.quit()


def _setup_logging(cfg: dict, wid: int | None) -> None:
    logging.basicConfig(level=logging.WARNING, format="%(message)s")
    chess_log = logging.getLogger("chess.engine")
    chess_log.propagate = False
    chess_log.handlers[:] = []
    if cfg.get("debug_log"):
        path = cfg["debug_log"] + (f".w{wid}" if wid is not None else ".main")
        handler = logging.FileHandler(path, mode="w")
        handler.setFormatter(logging.Formatter("%(relativeCreated)9.0f %(message)s"))
        chess_log.addHandler(handler)
        chess_log.setLevel(logging.DEBUG)
    else:
        chess_log.addHandler(logging.NullHandler())
        chess_log.setLevel(logging.CRITICAL)


# --------------------------------------------------------------------------
# Pre-flight: start each engine once to learn its name and check options
# --------------------------------------------------------------------------
async def _probe(spec: EngineSpec, cfg: dict) -> dict:
    p = Player(spec, cfg)
    await p.start()
    try:
        applied = engine_options(p.engine, spec, cfg["hash"], cfg["defaults"])
        return {"name": p.engine.id.get("name") or spec.label,
                "lacks_setboard": getattr(p.engine, "lacks_setboard", False),
                "options": {k: v for k, v in applied.items()}}
    finally:
        await p.quit()


def probe_engine(spec: EngineSpec, cfg: dict) -> dict:
    return asyncio.run(_probe(spec, cfg))


# --------------------------------------------------------------------------
# Summary
# --------------------------------------------------------------------------
def summarize(records: list, names: dict) -> dict:
    w = d = l = 0
    reasons = Counter()
    faults = {k: Counter() for k in "AB"}
    stats = {k: Counter() for k in "AB"}
    for rec in records:
        res = rec["result"]
        a_white = rec["white"] == "A"
        if res == "1/2-1/2":
            d += 1
        elif (res == "1-0") == a_white:
            w += 1
        else:
            l += 1
        if rec["category"] in ("rules", "cap", "claim"):
            reasons[rec["reason"]] += 1
        else:
            reasons[f"{rec['category']}: {rec['culprit']} {names[rec['culprit']]}"] += 1
        if rec["culprit"] and rec["category"] in FAULTS + ["resign"]:
            faults[rec["culprit"]][rec["category"]] += 1
        for k in "AB":
            stats[k].update(rec["stats"][k])
    per_engine = {}
    for k in "AB":
        s = stats[k]
        per_engine[k] = {
            "name": names[k], "moves": s["moves"],
            "avg_time": s["time"] / s["moves"] if s["moves"] else None,
            "avg_depth": s["depth"] / s["depth_moves"] if s["depth_moves"] else None,
            "nps": s["nodes"] / s["time"] if s["time"] and s["nodes"] else None,
            "faults": dict(faults[k]),
        }
    return {"wins": w, "draws": d, "losses": l, **elo_stats(w, d, l),
            "reasons": dict(reasons), "engines": per_engine}


def summary_text(summary: dict, names: dict, tc: TimeControl, wall: float, total: int) -> str:
    w, d, l = summary["wins"], summary["draws"], summary["losses"]
    n = w + d + l
    lines = [f"Match: {names['A']} vs {names['B']}, tc {tc.describe()}, {n}/{total} games, wall time {wall:.1f}s"]
    if n:
        lines.append(f"Score of {names['A']} vs {names['B']}: W {w} - D {d} - L {l}  "
                     f"[{summary['score']:.3f}]  ({summary['score'] * n:g}/{n})")
        err = "inf" if math.isinf(summary["error"]) else f"{summary['error']:.1f}"
        lines.append(f"Elo difference: {_fmt_elo(summary['elo'])} +/- {err} "
                     f"(95% interval {_fmt_elo(summary['elo_low'])} .. {_fmt_elo(summary['elo_high'])}), "
                     f"LOS {summary['los'] * 100:.1f}%, draw ratio {summary['draw_ratio'] * 100:.1f}%")
    lines.append("Game endings:")
    for reason, count in sorted(summary["reasons"].items(), key=lambda kv: (-kv[1], kv[0])):
        lines.append(f"  {count:4d}  {reason}")
    for k in "AB":
        e = summary["engines"][k]
        f = e["faults"]
        fault_text = ", ".join(f"{FAULT_LABELS[c]} {f.get(c, 0)}" for c in FAULTS)
        extra = f", resigns {f['resign']}" if f.get("resign") else ""
        lines.append(f"{k} {names[k]}: {fault_text}{extra}")
        bits = []
        if e["avg_time"] is not None:
            bits.append(f"{e['avg_time']:.3f}s/move")
        if e["avg_depth"] is not None:
            bits.append(f"depth {e['avg_depth']:.1f}")
        if e["nps"] is not None:
            bits.append(f"{e['nps'] / 1000:.0f} knps")
        if bits:
            lines.append(f"  {e['moves']} moves, " + ", ".join(bits))
    return "\n".join(lines)


# --------------------------------------------------------------------------
# Main
# --------------------------------------------------------------------------
def build_parser() -> argparse.ArgumentParser:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for k in "ab":
        K = k.upper()
        ap.add_argument(f"-{k}", f"--engine-{k}", required=False, metavar="CMD",
                        help=f"engine {K}: command line (shell-split) or a known peer name")
        ap.add_argument(f"--proto-{k}", choices=["uci", "xboard"], help="protocol (default: uci, or the peer's)")
        ap.add_argument(f"--name-{k}", help="name for PGN and output (default: the engine's own)")
        ap.add_argument(f"--option-{k}", action="append", default=[], metavar="NAME=VALUE",
                        help="engine option (UCI setoption / XBoard option); repeatable")
        ap.add_argument(f"--cwd-{k}", help="working directory of the engine")
    ap.add_argument("-n", "--games", type=int, default=2, help="number of games (default 2)")
    lim = ap.add_mutually_exclusive_group()
    lim.add_argument("--tc", default=None, help="time control [moves/]base[+inc] in seconds (default 10+0.1)")
    lim.add_argument("--st", type=float, help="fixed seconds per move")
    lim.add_argument("--depth", type=int, help="fixed depth per move")
    lim.add_argument("--nodes", type=int, help="fixed nodes per move")
    ap.add_argument("--openings", default=DEFAULT_BOOK,
                    help="polyglot book (.bin) or EPD/FEN file (default: $MATCH_BOOK)")
    ap.add_argument("--book-plies", type=int, default=8, help="plies of the random book walk (default 8)")
    ap.add_argument("--openings-order", choices=["sequential", "random"], default="sequential",
                    help="order of EPD positions (default sequential)")
    ap.add_argument("--openings-start", type=int, default=0, help="first EPD line to use (0-based)")
    ap.add_argument("--seed", type=int, default=1, help="seed for the openings (default 1)")
    ap.add_argument("-c", "--concurrency", type=int, default=1, help="games played at once (default 1)")
    ap.add_argument("--hash", type=int, default=16, help="Hash/memory in MB where supported; 0 leaves it (16)")
    ap.add_argument("--no-defaults", action="store_true",
                    help="do not set Threads=1, Hash and OwnBook=false automatically")
    ap.add_argument("--maxmoves", type=int, default=300,
                    help="move cap: draw after this many full moves incl. opening; 0 = none (300)")
    ap.add_argument("--timemargin", type=float, default=None,
                    help="ms an engine may overstep its clock (--tc, default 0) or the move time "
                         "(--st, default 100) before forfeiting")
    ap.add_argument("--stall-grace", type=float, default=2.0,
                    help="s past the clock before a silent engine is killed (default 2)")
    ap.add_argument("--stall-timeout", type=float, default=120.0,
                    help="s to wait for a move under --depth/--nodes (default 120)")
    ap.add_argument("--init-timeout", type=float, default=30.0, help="s for an engine to start (default 30)")
    ap.add_argument("--pgn", help="write the games to this PGN file")
    ap.add_argument("--json", help="write results and summary as JSON to this file")
    ap.add_argument("--event", default="match.py", help="PGN Event tag")
    ap.add_argument("--debug-log", metavar="PREFIX", help="protocol log per worker to PREFIX.wN")
    ap.add_argument("-q", "--quiet", action="store_true", help="no per-game lines")
    ap.add_argument("--list-peers", action="store_true", help="list the known peer names and exit")
    return ap


def main(argv=None) -> int:
    ap = build_parser()
    args = ap.parse_args(argv)
    if args.list_peers:
        for name, (cmd, proto) in PEERS.items():
            print(f"{name:15s} {proto:7s} {cmd}")
        return 0
    if not args.engine_a or not args.engine_b:
        ap.error("both -a/--engine-a and -b/--engine-b are required")
    if args.games < 1:
        ap.error("--games must be at least 1")
    try:
        if args.st is not None:
            tc = TimeControl(movetime=args.st)
        elif args.depth is not None:
            tc = TimeControl(depth=args.depth)
        elif args.nodes is not None:
            tc = TimeControl(nodes=args.nodes)
        else:
            tc = parse_tc(args.tc or "10+0.1")
        specs = {"A": resolve_engine("A", args.engine_a, args.proto_a, args.name_a, args.option_a, args.cwd_a),
                 "B": resolve_engine("B", args.engine_b, args.proto_b, args.name_b, args.option_b, args.cwd_b)}
    except ValueError as err:
        ap.error(str(err))

    cfg = {"tc": tc, "hash": args.hash, "defaults": not args.no_defaults,
           "max_plies": 2 * args.maxmoves if args.maxmoves > 0 else 0,
           "timemargin": (args.timemargin if args.timemargin is not None
                          else 100.0 if tc.movetime is not None else 0.0) / 1000.0, "stall_grace": args.stall_grace,
           "stall_timeout": args.stall_timeout, "init_timeout": args.init_timeout,
           "event": args.event, "site": platform.node() or "?",
           "date": datetime.date.today().strftime("%Y.%m.%d"), "debug_log": args.debug_log}
    _setup_logging(cfg, None)

    pairs = (args.games + 1) // 2
    if not args.openings:
        print("error: no openings: give --openings BOOK.bin or FILE.epd, or set MATCH_BOOK", file=sys.stderr)
        return 2
    try:
        if args.openings.endswith(".bin"):
            openings = book_openings(args.openings, pairs, args.book_plies, args.seed)
        else:
            openings = epd_openings(args.openings, pairs, args.openings_order, args.seed, args.openings_start)
    except (OSError, ValueError) as err:
        print(f"error: openings: {err}", file=sys.stderr)
        return 2
    tasks = make_tasks(openings, args.games)

    names, applied = {}, {}
    for k, spec in specs.items():
        try:
            info = probe_engine(spec, cfg)
        except Exception as err:  # noqa: BLE001
            print(f"error: engine {k} ({' '.join(spec.cmd)}): {type(err).__name__}: {err}", file=sys.stderr)
            return 2
        if info["lacks_setboard"] and any(t["fen"] != chess.STARTING_FEN for t in tasks):
            print(f"error: engine {k} ({info['name']}) has no XBoard setboard; "
                  "use openings from the initial position (a polyglot book)", file=sys.stderr)
            return 2
        names[k] = spec.name or info["name"]
        applied[k] = info["options"]
    if names["A"] == names["B"]:
        names = {"A": names["A"] + " (A)", "B": names["B"] + " (B)"}
    for k in "AB":
        specs[k].name = names[k]
        opts = ", ".join(f"{n}={v}" for n, v in applied[k].items()) or "none"
        print(f"{k}: {names[k]} [{specs[k].proto}] {shlex.join(specs[k].cmd)}; options: {opts}", flush=True)
    print(f"{args.games} games, tc {tc.describe()}, concurrency {args.concurrency}, openings "
          f"{os.path.basename(args.openings)}"
          f"{f' ({args.book_plies} plies, seed {args.seed})' if args.openings.endswith('.bin') else ''}",
          flush=True)

    ctx = multiprocessing.get_context("spawn")
    task_q, result_q = ctx.Queue(), ctx.Queue()
    for t in tasks:
        task_q.put(t)
    nworkers = max(1, min(args.concurrency, args.games))
    for _ in range(nworkers):
        task_q.put(None)
    procs = [ctx.Process(target=worker_main, args=(i, specs, cfg, task_q, result_q), name=f"match-w{i}")
             for i in range(nworkers)]
    t_start = time.monotonic()
    for proc in procs:
        proc.start()

    records, fatal, interrupted = [], None, False
    pgn_handle = open(args.pgn, "w", encoding="utf-8") if args.pgn else None
    w = d = l = 0
    try:
        while len(records) < len(tasks):
            try:
                msg = result_q.get(timeout=1.0)
            except queue.Empty:
                if not any(proc.is_alive() for proc in procs):
                    fatal = fatal or "all workers exited before the match finished"
                    break
                continue
            if "fatal" in msg:
                fatal = msg["fatal"]
                break
            records.append(msg)
            if msg["result"] == "1/2-1/2":
                d += 1
            elif (msg["result"] == "1-0") == (msg["white"] == "A"):
                w += 1
            else:
                l += 1
            if pgn_handle:
                pgn_handle.write(game_pgn(msg, names, cfg))
                pgn_handle.flush()
            if not args.quiet:
                n = w + d + l
                print(f"[{len(records):4d}/{len(tasks)}] game {msg['index'] + 1:4d} "
                      f"{names[msg['white']]} - {names[msg['black']]}: {msg['result']:7s} "
                      f"{msg['reason']}{' (' + msg['detail'] + ')' if msg['category'] in FAULTS else ''}"
                      f"  [{msg['plies']} plies, {msg['duration']:.1f}s]  A: +{w} ={d} -{l} "
                      f"{(w + d / 2) / n:.3f}", flush=True)
    except KeyboardInterrupt:
        interrupted = True
        print("interrupted", file=sys.stderr)
    finally:
        if fatal or interrupted:
            for proc in procs:
                if proc.is_alive():
                    proc.terminate()
        for proc in procs:
            proc.join(timeout=15)
            if proc.is_alive():
                proc.terminate()
                proc.join(timeout=5)
        if pgn_handle:
            pgn_handle.close()
    wall = time.monotonic() - t_start

    records.sort(key=lambda r: r["index"])
    summary = summarize(records, names)
    print(summary_text(summary, names, tc, wall, len(tasks)))
    if fatal:
        print(f"error: {fatal}", file=sys.stderr)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as handle:
            json.dump({"engines": {k: {"name": names[k], "cmd": specs[k].cmd, "proto": specs[k].proto,
                                       "options": {n: str(v) for n, v in applied[k].items()}} for k in "AB"},
                       "tc": tc.describe(), "games_planned": len(tasks), "wall_time": wall,
                       "concurrency": nworkers, "openings": args.openings, "seed": args.seed,
                       "fatal": fatal, "interrupted": interrupted,
                       "summary": summary, "games": records}, handle, indent=1, default=str)
    if interrupted:
        return 130
    return 2 if fatal else 0


if __name__ == "__main__":
    sys.exit(main())
