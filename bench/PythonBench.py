"""The Python module beside a floor doing the same work, each pair timed
in real time, repeated in random interleaved order and compared by median
times, as RatioReporter does for the C++ benchmarks:

- Matcher.filter of 1,000,000 names in a list against 10,000 words
  (the Matcher built, every record made), beside typonaut-cli --jobs=1
  --match-file --format=tsv reading the same names and words from their
  files and writing to /dev/null; then the same with the names read from
  their file into the list first;
- entries() of a word of 300 characters beside the same rule written in
  plain Python, each record made and dropped;
- Matcher.filter of 10,000,000 names (domains, --domain --confusables)
  in partitions of their file on a Dask LocalCluster of 4 worker
  processes, each writing its matches as TSV (to_textfiles), beside one
  process running the same function on the whole file with the same
  Matcher and writing the same lines: on a cluster started and the
  Matcher scattered before the clock, and with the cluster started,
  scattered to and closed in each run; and the README's first example,
  compute() of every match into the client, beside one process making
  the same list.

Run as build/bench/python_bench [filter] [entries] [dask] (all without
arguments), which sets PYTHONPATH and TYPONAUT_CLI for the build tree.
"""

import collections
import logging
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import typonaut

LOWER = "abcdefghijklmnopqrstuvwxyz"
LDH = LOWER + "0123456789-"


def interleaved(sides, repetitions):
    """The median real time of each side, the sides run in a new random
    order each time."""
    times = {name: [] for name in sides}
    order = list(sides)
    for _ in range(repetitions):
        random.shuffle(order)
        for name in order:
            start = time.perf_counter()
            sides[name]()
            times[name].append(time.perf_counter() - start)
    for name, taken in times.items():
        print(f"  {name}: median {statistics.median(taken):.4f} s of {repetitions}", flush=True)
    TIMES.update(times)
    return {name: statistics.median(taken) for name, taken in times.items()}


# Every time of every side that interleaved() ran, for the spread of a ratio.
TIMES = {}


def print_ratio(line, name, floor, after=""):
    """Prints "<line>: R ±S<after> (cv A% and B%, N repetitions)" as
    RatioReporter does: R the ratio of the median times of `name` and
    `floor`, A and B their coefficients of variation, S the standard error
    of R that they give."""
    a, b = TIMES[name], TIMES[floor]
    ratio = statistics.median(a) / statistics.median(b)
    cv_a, cv_b = (statistics.stdev(t) / statistics.mean(t) if len(t) > 1 else 0 for t in (a, b))
    repetitions = min(len(a), len(b))
    error = ratio * (cv_a**2 + cv_b**2) ** 0.5 / repetitions**0.5
    print(f"{line}: {ratio:.2f} ±{error:.2f}{after} (cv {100 * cv_a:.0f}% and {100 * cv_b:.0f}%, "
          f"{repetitions} repetitions)", flush=True)


def names_file(path, count, words, suffixes, typos):
    """Random names of a..z, one in fifty an edit of a word."""
    rng = random.Random(20261222)
    with open(path, "w") as out:
        for _ in range(count):
            if rng.random() >= 0.02:
                name = "".join(rng.choices(LOWER, k=rng.randint(5, 16)))
                out.write(name + (("." + rng.choice(suffixes)) if suffixes else "") + "\n")
                continue
            word = rng.choice(words)
            base, dot, suffix = word.partition(".") if suffixes else (word, "", "")
            at = rng.randrange(len(base))
            base = base[:at] + rng.choice(typos) + base[at + (rng.random() < 0.5) :]
            out.write(base + dot + suffix + "\n")


def words_file(path, count, suffixes):
    rng = random.Random(1222)
    words = ["".join(rng.choices(LOWER, k=rng.randint(5, 14))) for _ in range(count)]
    if suffixes:
        words = [word + "." + rng.choice(suffixes) for word in words]
    with open(path, "w") as out:
        out.write("\n".join(words) + "\n")
    return words


def bench_filter(folder):
    words_path, names_path = os.path.join(folder, "words.txt"), os.path.join(folder, "names.txt")
    words = words_file(words_path, 10_000, None)
    names_file(names_path, 1_000_000, words, None, LOWER)
    # On one thread, as one call of filter matches.
    command = [os.environ["TYPONAUT_CLI"], "--jobs=1", "--match-file", words_path, "--format=tsv"]
    with open(names_path) as given:
        names = given.read().splitlines()

    def cli():
        with open(names_path) as given, open(os.devnull, "w") as sink:
            subprocess.run(command, stdin=given, stdout=sink, check=True)

    # Built, as typonaut-cli builds its index, and every record made.
    def python():
        collections.deque(typonaut.Matcher(words).filter(names), maxlen=0)

    # Also making the million str objects from the file, which is
    # Python's cost of holding names, not the matcher's.
    def python_from_file():
        with open(names_path) as given:
            collections.deque(typonaut.Matcher(words).filter(given.read().splitlines()), maxlen=0)

    seconds = interleaved({"cli": cli, "python": python, "python from the file": python_from_file}, 7)
    print(f"python/cli time ratio for Matcher.filter, 10,000 words and 1,000,000 names: "
          f"{seconds['python'] / seconds['cli']:.2f}")
    print(f"python/cli time ratio for Matcher.filter with the names read from their file first: "
          f"{seconds['python from the file'] / seconds['cli']:.2f}")


Entry = collections.namedtuple("Entry", "text round series p q letter")


def plain_entries(word, letters=LOWER):
    """A word's list as entries() gives it, in plain Python."""

    def series(w, round):
        n = len(w)
        for p in range(n):
            yield Entry(w[:p] + w[p + 1 :], round, "deletion", p + 1, None, None)
        for p in range(n):
            for c in letters:
                yield Entry(w[:p] + c + w[p + 1 :], round, "substitution", p + 1, None, c)
        for p in range(n + 1):
            for c in letters:
                yield Entry(w[:p] + c + w[p:], round, "insertion", p + 1, None, c)
        for p in range(n):
            for q in range(p + 1, n):
                yield Entry(w[:p] + w[q] + w[p + 1 : q] + w[p] + w[q + 1 :], round, "exchange", p + 1, q + 1, None)

    yield from series(word, "word")
    if " " in word:
        yield from series(word.replace(" ", ""), "nospace")


def bench_entries():
    rng = random.Random(300)
    word = "".join(rng.choices(LOWER, k=300))
    if list(map(tuple, typonaut.entries(word))) != list(map(tuple, plain_entries(word))):
        sys.exit("the plain rule gives another list")
    # Consumed in C, so that neither side pays for a loop of its own.
    interleaved({"module": lambda: collections.deque(typonaut.entries(word), maxlen=0),
                 "plain": lambda: collections.deque(plain_entries(word), maxlen=0)}, 15)
    print_ratio("python/pure-python time ratio for entries at 300 characters", "module", "plain")


def matches(matcher, lines):
    """What each partition runs: its lines' names matched."""
    return list(matcher.filter(line.rstrip("\n") for line in lines))


def tsv(match):
    return "\t".join("" if field is None else str(field) for field in match)


def bench_dask(folder):
    import dask.bag
    import distributed

    suffixes = ["com", "net", "org", "de", "co.uk", "io"]
    words_path, names_path = os.path.join(folder, "domains.txt"), os.path.join(folder, "feed.txt")
    words = words_file(words_path, 10_000, suffixes)
    names_file(names_path, 10_000_000, words, suffixes, LDH + ".")
    matcher = typonaut.Matcher(words, domain=True, confusables=True)
    single_out, cluster_out = os.path.join(folder, "single.tsv"), os.path.join(folder, "cluster")
    cluster_options = dict(n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None,
                           silence_logs=logging.ERROR)

    def single():
        with open(names_path) as lines, open(single_out, "w") as out:
            for match in matches(matcher, lines):
                out.write(tsv(match) + "\n")

    # What compute() gives the README's first example: every match in the
    # calling process.
    def single_list():
        with open(names_path) as lines:
            return matches(matcher, lines)

    # The records written where they are made: gathering 200,000 of them
    # to the client would time Dask's protocol, which sends a list element
    # by element.
    def write_on(shipped):
        shutil.rmtree(cluster_out, ignore_errors=True)
        lines = dask.bag.read_text(names_path, blocksize=2 << 20)
        lines.map_partitions(lambda part, m: matches(m, part), shipped).map(tsv).to_textfiles(
            os.path.join(cluster_out, "*.tsv"), last_endline=True)

    # All that a user of a cluster of their own pays: its start, the
    # Matcher sent to each worker, the run and the cluster's end.
    def whole():
        with distributed.LocalCluster(**cluster_options) as cluster, distributed.Client(cluster) as client:
            write_on(client.scatter(matcher, broadcast=True))

    with distributed.LocalCluster(**cluster_options) as cluster, distributed.Client(cluster) as client:
        # The Matcher once on each worker, not in each task.
        shipped = client.scatter(matcher, broadcast=True)

        def started():
            write_on(shipped)

        def compute():
            lines = dask.bag.read_text(names_path, blocksize=2 << 20)
            return lines.map_partitions(lambda part, m: matches(m, part), shipped).compute()

        started()
        single()
        parts = sorted(os.listdir(cluster_out), key=lambda name: int(name.split(".")[0]))
        with open(single_out) as whole_file:
            if "".join(open(os.path.join(cluster_out, part)).read() for part in parts) != whole_file.read():
                sys.exit("the cluster found other matches")
        if list(map(tuple, compute())) != list(map(tuple, single_list())):
            sys.exit("compute() gave other matches")
        interleaved({"dask": started, "dask whole": whole, "dask compute": compute, "single": single,
                     "single list": single_list}, 5)
    on = " for 10,000,000 names on 4 workers"
    print_ratio("dask/single time ratio" + on + ", to_textfiles on a started cluster, the Matcher scattered",
                "dask", "single")
    print_ratio("dask/single time ratio" + on + ", to_textfiles with the cluster started, the Matcher scattered "
                "and the cluster closed", "dask whole", "single")
    print_ratio("dask/single time ratio" + on + ", compute() of every match on a started cluster", "dask compute",
                "single list")


def main():
    chosen = sys.argv[1:] or ["filter", "entries", "dask"]
    folder = tempfile.mkdtemp(prefix="typonaut-python-bench-")
    try:
        for name in chosen:
            if name == "filter":
                bench_filter(folder)
            elif name == "entries":
                bench_entries()
            elif name == "dask":
                bench_dask(folder)
            else:
                sys.exit(f"usage: {sys.argv[0]} [filter] [entries] [dask]")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
