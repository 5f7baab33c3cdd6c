#!/usr/bin/env python3
"""Fits the win/draw/loss model of UCI_ShowWDL (src/eval/wdl.cpp) to games of the engine.

Reads PGN games whose move comments carry the mover's score as match.py writes them
("+0.35/12 0.041s"), takes (score, material, result) from the side to move for every
scored position past the opening, and fits by maximum likelihood

    W = 1 / (1 + exp(-(s - a) / b)),  L = 1 / (1 + exp((s + a) / b)),  D = 1 - W - L

with a and b quadratic in x = material / 78 (pawn 1, knight and bishop 3, rook 5,
queen 9, both sides; x clamped to [0.1, 1]). A share of the games is held out and the
calibration on it printed by score bins.

    python3 scripts/fit_wdl.py games.pgn [--holdout 0.2 | --test other.pgn] [--skip-plies 16]

Needs python-chess (`pip install chess`), or a copy of its source tree named by PYCHESS_DIR.
"""
import argparse
import math
import os
import random
import re
import sys

if os.environ.get("PYCHESS_DIR"):
    sys.path.insert(0, os.environ["PYCHESS_DIR"])
import chess  # noqa: E402
import chess.pgn  # noqa: E402

VALUES = {chess.PAWN: 1, chess.KNIGHT: 3, chess.BISHOP: 3, chess.ROOK: 5, chess.QUEEN: 9}
SCORE = re.compile(r"^([+-]\d+\.\d+)/\d+")
DEGREE = 2
X_MIN = 0.1


def material(board):
    return sum(VALUES.get(p.piece_type, 0) for p in board.piece_map().values())


def read_games(path, skip_plies):
    """One list of (score, material, result) per game; result 1, 0.5 or 0 for the mover."""
    games = []
    with open(path, encoding="utf-8", errors="replace") as f:
        while (game := chess.pgn.read_game(f)) is not None:
            white = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(game.headers.get("Result"))
            if white is None or game.headers.get("Termination", "normal") != "normal":
                continue  # unfinished games and forfeits say nothing about the position
            board = game.board()
            rows = []
            for ply, node in enumerate(game.mainline()):
                m = SCORE.match(" ".join(node.comments).strip())
                if m and ply >= skip_plies:
                    result = white if board.turn == chess.WHITE else 1.0 - white
                    rows.append((round(float(m.group(1)) * 100), material(board), result))
                board.push(node.move)
            games.append(rows)
    return games


def x_of(m):
    return min(max(m / 78.0, X_MIN), 1.0)


def poly(c, x):
    return sum(ck * x**k for k, ck in enumerate(c))


def sigmoid(z):
    return 1.0 / (1.0 + math.exp(-z)) if z > -500 else 0.0


def probabilities(p, s, x):
    a, b = poly(p[: DEGREE + 1], x), poly(p[DEGREE + 1 :], x)
    zw, zl = (s - a) / b, (-s - a) / b
    w, l = sigmoid(zw), sigmoid(zl)
    # 1 - w - l without the cancellation that would lose the draws of large scores.
    d = sigmoid(-zw) - l if s >= 0 else sigmoid(-zl) - w
    return w, d, l, a, b


def loss_and_gradient(p, rows):
    """Mean negative log-likelihood and its gradient in the coefficients."""
    n = DEGREE + 1
    total, grad = 0.0, [0.0] * (2 * n)
    for s, x, r in rows:
        w, d, l, a, b = probabilities(p, s, x)
        if b <= 0 or a <= 0:
            return math.inf, grad  # a <= 0 would leave no room for draws
        w, d, l = max(w, 1e-300), max(d, 1e-300), max(l, 1e-300)
        # Derivatives of zw = (s - a)/b and zl = (-s - a)/b in a and b.
        dzw = (-1.0 / b, -(s - a) / b**2)
        dzl = (-1.0 / b, (s + a) / b**2)
        if r == 1.0:
            total -= math.log(w)
            g = [-(1 - w) * dzw[i] for i in range(2)]
        elif r == 0.0:
            total -= math.log(l)
            g = [-(1 - l) * dzl[i] for i in range(2)]
        else:
            total -= math.log(d)
            g = [(w * (1 - w) * dzw[i] + l * (1 - l) * dzl[i]) / d for i in range(2)]
        for k in range(n):
            grad[k] += g[0] * x**k
            grad[n + k] += g[1] * x**k
    return total / len(rows), [v / len(rows) for v in grad]


def fit(rows):
    """Damped Newton steps (Levenberg-Marquardt) on a finite-difference Hessian of the gradient."""
    p = [150.0] + [0.0] * DEGREE + [80.0] + [0.0] * DEGREE
    f, g = loss_and_gradient(p, rows)
    damping = 1e-3
    for _ in range(200):
        h = []
        for j in range(len(p)):
            e = 1e-4 * max(1.0, abs(p[j]))
            q = list(p)
            q[j] += e
            h.append([(gj - gi) / e for gj, gi in zip(loss_and_gradient(q, rows)[1], g)])
        h = [[(h[i][j] + h[j][i]) / 2 for j in range(len(p))] for i in range(len(p))]
        while damping < 1e12:
            damped = [[h[i][j] + (damping * h[i][i] if i == j else 0.0) for j in range(len(p))] for i in range(len(p))]
            q = [pi + si for pi, si in zip(p, solve(damped, [-v for v in g]))]
            fq, gq = loss_and_gradient(q, rows)
            if fq < f:
                break
            damping *= 10
        if fq >= f:
            break
        done = f - fq < 1e-10
        p, f, g, damping = q, fq, gq, max(damping / 10, 1e-9)
        if done:
            break
    return p, f


def solve(a, b):
    """Gaussian elimination with partial pivoting."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        piv = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[piv] = m[piv], m[c]
        for r in range(n):
            if r != c and m[c][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [vr - f * vc for vr, vc in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] if m[i][i] else 0.0 for i in range(n)]


def report(p, rows, title):
    nll, _ = loss_and_gradient(p, rows)
    mse = sum((w + d / 2 - r) ** 2 for s, x, r in rows for w, d, l, *_ in [probabilities(p, s, x)]) / len(rows)
    # Against guessing the overall frequencies for every position.
    freq = [sum(r == v for *_, r in rows) / len(rows) for v in (1.0, 0.5, 0.0)]
    base = -sum(f * math.log(f) for f in freq if f > 0)
    print(f"{title}: {len(rows)} positions, log-loss {nll:.4f} (frequencies alone {base:.4f}), "
          f"mean squared error of the expected score {mse:.4f}")


def calibration(p, rows):
    bins = [-10**9, -400, -200, -100, -50, -20, 20, 50, 100, 200, 400, 10**9]
    print("| score (cp) | positions | predicted W/D/L % | actual W/D/L % | predicted score | actual score |")
    print("|---|---|---|---|---|---|")
    for lo, hi in zip(bins, bins[1:]):
        sel = [(s, x, r) for s, x, r in rows if lo <= s < hi]
        if not sel:
            continue
        pw = pd = pl = aw = ad = al = 0.0
        for s, x, r in sel:
            w, d, l, *_ = probabilities(p, s, x)
            pw, pd, pl = pw + w, pd + d, pl + l
            aw, ad, al = aw + (r == 1.0), ad + (r == 0.5), al + (r == 0.0)
        n = len(sel)
        label = f"< {hi}" if lo == bins[0] else f">= {lo}" if hi == bins[-1] else f"{lo} .. {hi - 1}"
        print(f"| {label} | {n} | {100 * pw / n:.0f}/{100 * pd / n:.0f}/{100 * pl / n:.0f} "
              f"| {100 * aw / n:.0f}/{100 * ad / n:.0f}/{100 * al / n:.0f} "
              f"| {(pw + pd / 2) / n:.3f} | {(aw + ad / 2) / n:.3f} |")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("pgn", nargs="+")
    ap.add_argument("--holdout", type=float, default=0.2, help="share of the games held out (default 0.2)")
    ap.add_argument("--test", nargs="+", help="hold out these games instead")
    ap.add_argument("--skip-plies", type=int, default=16, help="opening plies not used (default 16)")
    ap.add_argument("--max-score", type=int, default=2000, help="larger scores are left out (default 2000)")
    ap.add_argument("--degree", type=int, default=2, help="of a(x) and b(x) (default 2; 0: no material)")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    global DEGREE
    DEGREE = args.degree

    games = [g for path in args.pgn for g in read_games(path, args.skip_plies)]
    random.Random(args.seed).shuffle(games)
    held = int(len(games) * args.holdout)
    if args.test:
        held = 0
        for path in args.test:
            tested = read_games(path, args.skip_plies)
            games, held = tested + games, held + len(tested)
    pick = lambda gs: [(s, x_of(m), r) for g in gs for s, m, r in g if abs(s) <= args.max_score]  # noqa: E731
    train, test = pick(games[held:]), pick(games[:held])
    print(f"{len(games)} games: {len(games) - held} for the fit, {held} held out")

    p, _ = fit(train)
    n = DEGREE + 1
    print("a(x) =", " + ".join(f"{c:.3f} x^{k}" for k, c in enumerate(p[:n])))
    print("b(x) =", " + ".join(f"{c:.3f} x^{k}" for k, c in enumerate(p[n:])))
    report(p, train, "fit")
    report(p, test, "held out")
    calibration(p, test)


if __name__ == "__main__":
    main()
