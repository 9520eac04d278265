#!/usr/bin/env python3
"""The figures of scripts/bench.sh.

  figures.py scenario NAME ANSWER_BYTES PINNING RUNS_FILE GOALS_FILE [SIDE]
      Prints one scenario's line from pair_runner's output (side a the floor, side b
      vexa_embedder, or with SIDE "bound" the floor client that also looks at every byte and
      writes a report of the program's size): the ratios of each pair, min/median/max, and
      appends the medians to GOALS_FILE.
  figures.py goals GOALS_FILE
      Prints one PASS/FAIL line per goal from the medians in GOALS_FILE, with the bound's
      median beside each goal on time (no client that checks and prints can go below it) and
      vexa/bound, the program's median over the bound's: how far the program is from it.
"""
import statistics
import sys


def spread(values, unit=""):
    return f"{min(values):.2f}/{statistics.median(values):.2f}/{max(values):.2f}{unit}"


def scenario(name, answer, pinning, runs_file, goals_file, side="vexa"):
    runs = {"a": [], "b": []}
    for line in open(runs_file):
        run, wall, cpu, rss = line.split()
        runs[run].append((int(wall), int(cpu), int(rss)))
    pairs = list(zip(runs["a"], runs["b"]))
    wall = [v[0] / f[0] for f, v in pairs]
    # A health run takes less cpu than the clock's tick can show, for the floor at least.
    cpu = [v[1] / f[1] for f, v in pairs if f[1] > 0]
    rss = [v[2] / answer for _, v in pairs]
    ms = lambda run, i: [r[i] / 1e6 for r in runs[run]]
    mb = lambda run: [r[2] / 1e6 for r in runs[run]]
    label = name if side == "vexa" else f"{name} bound"
    line = (f"{label:<17} {answer / 1e6:7.1f} MB {pinning:<8} {len(pairs):3} pairs"
            f" | wall ms floor {spread(ms('a', 0))} {side} {spread(ms('b', 0))}"
            f" | wall ratio {spread(wall, 'x')}"
            f" | cpu ms floor {spread(ms('a', 1))} {side} {spread(ms('b', 1))}")
    line += f" | cpu ratio {spread(cpu, 'x')}" if len(cpu) == len(pairs) else " | cpu ratio n/a"
    line += f" | peak RSS MB floor {spread(mb('a'))} {side} {spread(mb('b'))}"
    if answer >= 1e6:
        line += f" ({spread(rss, 'x')} answer)"
    print(line, flush=True)
    with open(goals_file, "a") as goals:
        median = lambda v: statistics.median(v) if len(v) == len(pairs) else float("nan")
        print(side, name, pinning, median(wall), median(cpu), statistics.median(rss), file=goals)


def goals(goals_file):
    seen, facts = {}, {}
    for line in open(goals_file):
        words = line.split()
        if words[0] == "fact":
            facts[words[1]] = words[2:]
        else:
            seen[tuple(words[:3])] = tuple(map(float, words[3:]))
    goal_list = [
        ("search-200k", "wall", 0, 2.2), ("search-200k", "cpu", 1, 2.8),
        ("search-200k-pairs", "wall", 0, 2.2), ("search-200k-pairs", "cpu", 1, 2.8),
        ("embed-1m", "wall", 0, 1.3), ("embed-1m", "cpu", 1, 1.3),
        ("search-2m", "wall", 0, 2.5), ("answer-500mb", "wall", 0, 2.5),
    ]
    goal_list += [(n, "peak RSS", 2, 1.3) for n in
                  ("search-200k", "search-200k-pairs", "search-200k-json", "embed-1m", "search-2m",
                   "answer-500mb")]
    goal_list.append(("health", "wall", 0, 1.2))
    for name, what, index, limit in goal_list:
        against = "answer" if what == "peak RSS" else "floor"
        text = f"{name} {what} <= {limit}x {against}"
        measured = lambda side: [(p, seen[(side, name, p)][index]) for p in ("unpinned", "pinned")
                                 if (side, name, p) in seen]
        figures = measured("vexa")
        if not figures:
            print(f"SKIP  {text:<52} not measured")
            continue
        shown = "  ".join(f"{p} {v:5.2f}x" for p, v in figures)
        bound = dict(measured("bound"))
        if what != "peak RSS" and bound:
            shown += "   bound " + "  ".join(f"{p} {v:5.2f}x" for p, v in bound.items())
            shown += "   vexa/bound " + "  ".join(f"{p} {v / bound[p]:5.2f}x" for p, v in figures
                                               if p in bound)
        passed = len(figures) == 2 and all(v <= limit for _, v in figures)
        print(f"{'PASS' if passed else 'FAIL'}  {text:<52} {shown}")
    # The JSON of an answer costs no more than its text report: the medians of the two, each
    # against the floor of its own pairs.
    for what, index in (("wall", 0), ("cpu", 1), ("peak RSS", 2)):
        pinnings = [p for p in ("unpinned", "pinned")
                    if ("vexa", "search-200k-json", p) in seen and ("vexa", "search-200k", p) in seen]
        text = f"search-200k-json {what} <= search-200k {what}"
        if not pinnings:
            print(f"SKIP  {text:<52} not measured")
            continue
        pairs = [(p, seen[("vexa", "search-200k-json", p)][index],
                  seen[("vexa", "search-200k", p)][index]) for p in pinnings]
        shown = "  ".join(f"{p} {j:5.2f}x vs {t:5.2f}x" for p, j, t in pairs)
        passed = len(pairs) == 2 and all(j <= t for _, j, t in pairs)
        print(f"{'PASS' if passed else 'FAIL'}  {text:<52} {shown}")
    threads = facts["threads"]
    print(f"{'PASS' if threads[0] == '0' else 'FAIL'}  {'no thread created during any command':<52} "
          f"{threads[0]} created ({' '.join(threads[1:])}; strace -f, one run each)")
    if "ulimit" in facts:
        lowest, highest, failed = facts["ulimit"][0], facts["ulimit"][1], facts["ulimit"][2:]
        text = "search-200k passes ulimit -v from 2x answer+30MB"
        shown = f"{lowest}-{highest} MB: " + (("fails at " + ",".join(failed)) if failed else "all pass")
        print(f"{'FAIL' if failed else 'PASS'}  {text:<52} {shown}")


if __name__ == "__main__":
    if sys.argv[1] == "scenario":
        scenario(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6], *sys.argv[7:])
    else:
        goals(sys.argv[2])
