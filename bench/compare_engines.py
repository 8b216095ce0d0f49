#!/usr/bin/env python3
"""Same-run comparison of this checkout's engine with the engine of an older commit.

Builds engine_bench (bench preset) in this checkout and in a worktree of the base commit, then
solves every deep problem of bench/deep-problems.tsv on one thread with both, in pairs
run back to back on the same core (base, new, base, new ...), and prints per problem the median
CPU times, their ratio (new / base), the geometric mean of the ratios and both key sets. With
--threads N (2, 4 or 8) each solve runs on the key-move pool of N workers on a group of N cores
of --cores, and the wall times are compared; the base engine is then built with this checkout's
bench/engine_bench.cpp, which has that benchmark (the base tree's own file is put back after the
build). With --perft it also times the deep perft walks against Debian's stockfish (`go perft`),
a timing reference only, installed with apt-get when missing.

  bench/compare_engines.py --base 1e1fdf7 [--base-tree DIR] [--rounds 2] [--cores 10-13]
                           [--threads 8] [--problems L237,L502] [--seconds 300] [--perft]
                           [--no-build]
"""
import argparse
import concurrent.futures
import json
import math
import os
import queue
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BENCH = os.path.join("build", "bench", "bench", "engine_bench")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def cores_of(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            lo, hi = part.split("-")
            out.extend(range(int(lo), int(hi) + 1))
        else:
            out.append(int(part))
    return out


def build(tree, build_cores, jobs, source=None):
    """Builds engine_bench in `tree`, from the benchmark file `source` in place of the tree's own
    when given, with this checkout's loader of the deep problems beside it (the tree's files are
    put back afterwards)."""
    own = os.path.join(tree, "bench", "engine_bench.cpp")
    loader = os.path.join(tree, "bench", "deep_problems.h")
    kept = {}
    if source:
        for path in (own, loader):
            if os.path.exists(path):
                with open(path, "rb") as f:
                    kept[path] = f.read()
            else:
                kept[path] = None
        shutil.copyfile(source, own)
        shutil.copyfile(os.path.join(HERE, "deep_problems.h"), loader)
    try:
        run(["cmake", "--preset", "bench"], cwd=tree, stdout=subprocess.DEVNULL)
        run(["taskset", "-c", build_cores, "cmake", "--build", "--preset", "bench", "--target",
             "engine_bench", "-j", str(jobs)], cwd=tree, stdout=subprocess.DEVNULL)
    finally:
        for path, text in kept.items():
            if text is None:
                os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(text)


def base_tree(args):
    tree = args.base_tree or os.path.join(os.path.dirname(ROOT),
                                          os.path.basename(ROOT) + "-base")
    if not os.path.isdir(tree):
        run(["git", "worktree", "add", "--detach", tree, args.base], cwd=ROOT)
    else:
        run(["git", "checkout", "--detach", "-q", args.base], cwd=tree)
    return tree


def problems(tsv, wanted):
    rows = []
    with open(tsv) as f:
        for line in f:
            if line.startswith("#") or line.startswith("id\t") or not line.strip():
                continue
            cols = line.rstrip("\n").split("\t")
            rows.append({"index": len(rows), "id": cols[0], "n": int(cols[1]),
                         "keys": ";".join(sorted(cols[4].split(";")))})
    if wanted:
        names = wanted.split(",")
        rows = [r for r in rows if any(r["id"] == w or r["id"].endswith("-" + w) for w in names)]
    return rows


def solve(tree, cores, problem, seconds, threads, tsv):
    """One solve of deep problem `problem` on the cores `cores` (a taskset list) with `threads`
    workers: seconds (CPU time on one thread, wall time on several), key set, timed out."""
    env = dict(os.environ, TARNWICK_DEEP_SECONDS=str(seconds), TARNWICK_DEEP_PROBLEMS=tsv)
    if threads > 1:
        name = "^BM_DeepProblemThreads/%d/%d/" % (problem["index"], threads)
        clock = "real_time"
    else:
        name = "^BM_DeepProblem/%d/" % problem["index"]
        clock = "cpu_time"
    out = subprocess.run(
        ["taskset", "-c", cores, os.path.join(tree, BENCH), "--benchmark_filter=" + name,
         "--benchmark_format=json"],
        capture_output=True, text=True, env=env)
    found = json.loads(out.stdout)["benchmarks"] if out.stdout.lstrip().startswith("{") else []
    if not found:
        sys.exit("%s has no benchmark %s (exit status %d)" % (tree, name, out.returncode))
    result = found[0]
    if result.get("error_occurred"):
        message = result.get("error_message", "")
        keys = message.split(": ", 1)[1] if ": " in message else "error: " + message
        return {"time": result.get(clock, float("nan")) / 1000.0, "keys": keys, "timeout": False,
                "nodes": 0}
    label = result.get("label", "")
    # An engine without the label prints no keys: it found the listed ones or it reported an error.
    keys = label.split(" ", 1)[1] if " " in label else problem["keys"]
    timed_out = result.get("timed_out", 0) > 0
    return {"time": result[clock] / 1000.0, "keys": keys, "timeout": timed_out,
            "nodes": int(result.get("nodes", 0))}


def compare_problems(args, trees):
    rows = problems(args.tsv, args.problems)
    # One solve at a time on each group of --threads cores; cores left over form no group.
    cores = cores_of(args.cores)
    free = queue.Queue()
    for g in range(len(cores) // args.threads):
        free.put(",".join(str(c) for c in cores[g * args.threads:(g + 1) * args.threads]))
    if free.empty():
        sys.exit("--cores %s has fewer than %d cores" % (args.cores, args.threads))
    results = {(r["index"], side): [] for r in rows for side in ("base", "new")}

    def pair(problem):
        group = free.get()
        try:
            for side in ("base", "new"):
                results[(problem["index"], side)].append(
                    solve(trees[side], group, problem, args.seconds, args.threads, args.tsv))
        finally:
            free.put(group)

    # Round by round, so that every problem has a pair before any has two.
    with concurrent.futures.ThreadPoolExecutor(max_workers=free.qsize()) as pool:
        for _ in range(args.rounds):
            list(pool.map(pair, rows))

    clock = "cpu" if args.threads == 1 else "wall"
    print("%d thread%s per solve, %s seconds" % (args.threads, "" if args.threads == 1 else "s", clock))
    print("%-16s %2s %11s %11s %7s  %-5s %-6s %s" % ("problem", "n", "base_%s_s" % clock,
                                                    "new_%s_s" % clock, "ratio", "keys", "nodes",
                                                    "key set (base | new)"))
    logs = []
    same = True
    for r in rows:
        a, b = results[(r["index"], "base")], results[(r["index"], "new")]
        ta = statistics.median(x["time"] for x in a)
        tb = statistics.median(x["time"] for x in b)
        ka = sorted({x["keys"] for x in a})
        kb = sorted({x["keys"] for x in b})
        timeout = any(x["timeout"] for x in a + b)
        agree = ka == kb and len(ka) == 1
        same = same and (agree or timeout)
        # The search's own node counter: equal counts say the tree was the same ("vary" when
        # one engine's own runs already differ, as the counter may on a few problems). On
        # several threads it varies from run to run (which worker reaches a position first), so
        # the new engine's median count is given against the base's.
        na, nb = {x["nodes"] for x in a}, {x["nodes"] for x in b}
        if na == nb:
            nodes = "same"
        elif args.threads > 1:
            ma, mb = statistics.median(na), statistics.median(nb)
            nodes = "%+.1f%%" % (100.0 * (mb / ma - 1)) if ma > 0 else "diff"
        else:
            nodes = "vary" if len(na) > 1 or len(nb) > 1 else "diff"
        ratio = tb / ta if ta > 0 else float("nan")
        if not timeout:
            logs.append(math.log(ratio))
        print("%-16s %2d %11.2f %11.2f %7.3f  %-5s %-6s %s | %s%s" % (
            r["id"], r["n"], ta, tb, ratio, "same" if agree else "DIFF", nodes, ",".join(ka), ",".join(kb),
            "  (timed out)" if timeout else ""))
    if logs:
        print("geometric mean of new/base over %d problems: %.3f (speed-up %.2fx)" % (
            len(logs), math.exp(sum(logs) / len(logs)), math.exp(-sum(logs) / len(logs))))
    print("key sets:", "all the same" if same else "DIFFERENT")
    return same


def perft_seconds(tree, core, index):
    out = subprocess.run(["taskset", "-c", str(core), os.path.join(tree, BENCH),
                          "--benchmark_filter=^BM_PerftDeep/%d/" % index,
                          "--benchmark_format=json"], capture_output=True, text=True)
    # An engine older than the deep walks has no such benchmark.
    if out.returncode != 0 or not out.stdout.lstrip().startswith("{"):
        return float("nan")
    result = json.loads(out.stdout)["benchmarks"][0]
    if result.get("error_occurred"):
        return float("nan")
    return result["cpu_time"] / 1000.0


def stockfish_seconds(core, fen, depth):
    """The other engine's walk in CPU seconds: its run to `depth` less a run to depth 1 (start-up,
    network)."""
    engine = shutil.which("stockfish") or "/usr/games/stockfish"

    def timed(d):
        # The CPU time of the child, as the solves are timed (a busy machine stretches wall time).
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        proc = subprocess.run(["taskset", "-c", str(core), engine],
                              input="position fen %s\ngo perft %d\nquit\n" % (fen, d),
                              capture_output=True, text=True, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
        return cpu if "Nodes searched" in proc.stdout else float("nan")

    return timed(depth) - timed(1)


def compare_perft(args, trees):
    if not (shutil.which("stockfish") or os.path.exists("/usr/games/stockfish")):
        run(["apt-get", "install", "-y", "--no-install-recommends", "stockfish"],
            stdout=subprocess.DEVNULL)
    walks = [("start position d6", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
             ("kiwipete d5", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5)]
    core = cores_of(args.cores)[0]
    print("%-18s %9s %9s %9s %9s" % ("perft", "base_s", "new_s", "sf_s", "new/sf"))
    for index, (name, fen, depth) in enumerate(walks):
        times = {"base": [], "new": [], "sf": []}
        for _ in range(args.rounds):
            times["base"].append(perft_seconds(trees["base"], core, index))
            times["new"].append(perft_seconds(trees["new"], core, index))
            times["sf"].append(stockfish_seconds(core, fen, depth))
        m = {k: statistics.median(v) for k, v in times.items()}
        print("%-18s %9.2f %9.2f %9.2f %9.2f" % (name, m["base"], m["new"], m["sf"], m["new"] / m["sf"]))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--base", default="1e1fdf7", help="the commit compared against")
    p.add_argument("--base-tree", help="worktree of the base commit (default: <checkout>-base)")
    p.add_argument("--tsv", default=os.path.join(HERE, "deep-problems.tsv"),
                   help="the deep problems (default: bench/deep-problems.tsv of this checkout)")
    p.add_argument("--rounds", type=int, default=2, help="pairs per problem (medians are printed)")
    p.add_argument("--cores", default="10-13",
                   help="cores for the solves, one solve per group of --threads cores")
    p.add_argument("--threads", type=int, default=1, choices=(1, 2, 4, 8),
                   help="workers of one solve (more than 1: the key-move pool, wall time)")
    p.add_argument("--build-cores", default="2-14")
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--problems", help="ids or id endings, comma-separated (default: all)")
    p.add_argument("--seconds", type=float, default=300, help="time limit of one solve")
    p.add_argument("--perft", action="store_true", help="time the deep perft walks instead")
    p.add_argument("--no-build", action="store_true")
    args = p.parse_args()
    args.tsv = os.path.abspath(args.tsv)
    trees = {"base": base_tree(args), "new": ROOT}
    if not args.no_build:
        # The base's engine_bench may be older than the benchmark of several threads: the base
        # engine is then built with this checkout's benchmark file.
        source = os.path.join(HERE, "engine_bench.cpp") if args.threads > 1 else None
        build(trees["base"], args.build_cores, args.jobs, source)
        build(trees["new"], args.build_cores, args.jobs)
    # The runs use copies of the two programs, so that a rebuild during the comparison does not
    # change what is measured.
    snapshot = tempfile.mkdtemp(prefix="engine-compare-")
    for side, tree in trees.items():
        os.makedirs(os.path.join(snapshot, side, os.path.dirname(BENCH)))
        shutil.copy2(os.path.join(tree, BENCH), os.path.join(snapshot, side, BENCH))
        trees[side] = os.path.join(snapshot, side)
    try:
        if args.perft:
            compare_perft(args, trees)
            return 0
        return 0 if compare_problems(args, trees) else 1
    finally:
        shutil.rmtree(snapshot, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
