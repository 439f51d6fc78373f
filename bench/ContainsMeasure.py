#!/usr/bin/python3
"""Runs a typonaut-cli on the sets that ContainsSets.py wrote and prints
what it finds: per kind of phishing name the share found, for the benign
sets the share flagged by brand length, and what the brands' own names and
subdomains give.

    /usr/bin/python3 bench/ContainsMeasure.py build/cli/typonaut-cli FOLDER
    /usr/bin/python3 bench/ContainsMeasure.py - FOLDER --model --sample 2000 \
        --edits-by-length 0:0/1,5:0/1,7:1,8:1/2,10:2 --between-before-suffix --dictionary \
        --boundary none --min-word 3

'before' is whole-name matching (--domain --confusables), 'after' the same
with --contains, printed when the program knows it; --model adds what
the rules give, from the plain model the tests check the program against
(slow: with --sample). A name is found when
the program gives a record for it with the brand it was made from;
flagged when it gives any record.
"""

import argparse
import os
import subprocess
import sys
import tempfile

import ContainsSets as sets

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "reference"))

LENGTHS = [(3, 4), (5, 6), (7, 9), (10, 13)]
BEFORE = ["--domain", "--confusables"]
AFTER = BEFORE + ["--contains"]


def knows_contains(cli):
    done = subprocess.run([cli, "--domain", "--contains", "--match", "ebay.com"], input=b"",
                          capture_output=True)
    return done.returncode == 0


def model_records(options, brands_file, names):
    import contains_reference as model
    result = model.run(options + ["--format=tsv", "-f", brands_file],
                       "".join(n + "\n" for n in names).encode())
    return [(line, r["word"], r["how"]) for line, rs in result.records for r in rs
            if kept(r["score"][1] if isinstance(r["score"], tuple) else r["score"])]


def kept(score):
    """Whether a record counts: all do, or with --min-score those of at
    least that score (a record without one counts)."""
    return MIN_SCORE is None or score in ("", None) or int(score) >= MIN_SCORE


def records(cli, options, brands, names):
    """(name, word, how) of each record of `cli OPTIONS --format=tsv -f BRANDS < NAMES`."""
    if cli is None:
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as f:
            f.write("".join(b + "\n" for b in brands))
            f.flush()
            return model_records(options, f.name, names)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as f:
        f.write("".join(b + "\n" for b in brands))
        f.flush()
        done = subprocess.run([cli, *options, "--format=tsv", "-f", f.name],
                              input="".join(n + "\n" for n in names).encode(), capture_output=True)
    if done.returncode not in (0, 1):
        sys.exit(f"{cli} {' '.join(options)}: status {done.returncode}: {done.stderr.decode()[:400]}")
    lines = done.stdout.decode("utf-8").splitlines()
    header = lines[0].split("\t")
    name, word = header.index("name"), header.index("word")
    how = header.index("how") if "how" in header else None
    score = header.index("score") if "score" in header else None
    out = []
    for line in lines[1:]:
        fields = line.split("\t")
        if score is not None and not kept(fields[score]):
            continue
        out.append((fields[name], fields[word], fields[how] if how is not None else "whole"))
    return out


SAMPLE = None
MIN_SCORE = None


def sample(lines):
    """Every k-th line, so that at most SAMPLE remain."""
    if SAMPLE is None or len(lines) <= SAMPLE:
        return lines
    step = -(-len(lines) // SAMPLE)
    return lines[::step]


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def read_rows(path):
    return [tuple(line.split("\t")) for line in read_lines(path)]


def share(part, whole):
    return f"{100 * part / whole:7.2f}%" if whole else "      -"


def table(title, columns, rows):
    print(f"\n{title}")
    widths = [max(len(str(r[k])) for r in [columns] + rows) for k in range(len(columns))]
    for r in [columns] + rows:
        print("  " + "  ".join(str(v).ljust(w) if k == 0 else str(v).rjust(w)
                               for k, (v, w) in enumerate(zip(r, widths))))


def found_shares(modes, labelled, brands, labels):
    """Per label, the share of (label, brand, name) rows whose name has a
    record for its brand, in each mode."""
    names = sorted({n for _, _, n in labelled})
    hits = {m: {(n, w) for n, w, _ in records(cli, opts, brands, names)} for m, cli, opts in modes}
    rows = []
    for label, text in labels:
        mine = [(b, n) for row, b, n in labelled if row == label]
        rows.append([text, len(mine)] + [share(sum((n, b) in hits[m] for b, n in mine), len(mine))
                                          for m, _, _ in modes])
    everything = [(b, n) for _, b, n in labelled]
    rows.append(["all", len(everything)] + [share(sum((n, b) in hits[m] for b, n in everything),
                                                  len(everything)) for m, _, _ in modes])
    return rows


def set_knobs(args):
    import contains_reference as model
    k = model.KNOBS
    if args.edits_by_length:
        k.edits = []
        for pair in args.edits_by_length.split(","):
            length, edits = pair.split(":")
            inside, _, between = edits.partition("/")
            k.edits.append((int(length), int(inside), int(between or inside)))
        k.edits.sort()
        if k.edits[0][0] > 0:
            sys.exit("--edits-by-length: give the edits of the shortest brands (0:E)")
    for name in ("long_from", "boundary", "min_word"):
        if getattr(args, name) is not None:
            setattr(k, name, getattr(args, name))
    k.edits_at_boundary |= args.edits_at_boundary
    k.dictionary |= args.dictionary
    k.between_before_suffix |= args.between_before_suffix


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cli", help="the program, or - for the model alone (with --model)")
    parser.add_argument("folder")
    parser.add_argument("--model", action="store_true", help="add what the rules give (the plain model)")
    parser.add_argument("--sample", type=int, help="at most this many names of each set and kind")
    parser.add_argument("--lookalikes", help="the model's readings (default: data/lookalikes.txt)")
    parser.add_argument("--min-score", type=int, help="count only records of at least this score")
    knobs = parser.add_argument_group("the model's false-alarm controls (default: the rules')")
    knobs.add_argument("--edits-by-length", metavar="N:E[/B],...",
                       help="E edits for brands of N code points on, B (default E) where the "
                            "occurrence has a boundary at both ends, e.g. 0:0/1,5:1,7:1/2")
    knobs.add_argument("--long-from", type=int, help="brands this long need no boundary")
    knobs.add_argument("--boundary", choices=["either", "both", "none"],
                       help="where shorter brands must touch a boundary")
    knobs.add_argument("--edits-at-boundary", action="store_true",
                       help="an occurrence with edits needs a boundary, whatever the brand's length")
    knobs.add_argument("--dictionary", action="store_true",
                       help="shorter brands: the letters glued to them must be dictionary words")
    knobs.add_argument("--min-word", type=int, help="the dictionary's shortest word")
    knobs.add_argument("--between-before-suffix", action="store_true",
                       help="shorter brands: the edits B only in the last label or before a public suffix")
    args = parser.parse_args()
    set_knobs(args)
    global SAMPLE, MIN_SCORE
    SAMPLE, MIN_SCORE = args.sample, args.min_score
    at = lambda name: os.path.join(args.folder, name)  # noqa: E731
    brands = read_lines(at("brands.txt"))
    modes = []
    if args.cli != "-":
        modes.append(("before", args.cli, BEFORE))
        if knows_contains(args.cli):
            modes.append(("after", args.cli, AFTER))
        else:
            print(f"{args.cli} does not know --contains: whole-name matching only")
    elif not args.model:
        sys.exit("- (no program) goes with --model")
    if args.model:
        readings = [f"--lookalikes={args.lookalikes}"] if args.lookalikes else []
        modes.append(("rules", None, AFTER + readings))
    mode_names = [m for m, _, _ in modes]

    def by_kind(rows):
        kinds = {}
        for row in rows:
            kinds.setdefault(row[0], []).append(row)
        return [r for k in kinds.values() for r in sample(k)]

    phishing = by_kind(read_rows(at("phishing.tsv")))
    table("Phishing-style names found (a record with their brand)", ["row", "names", *mode_names],
          found_shares(modes, phishing, brands, sets.ROWS))

    if os.path.exists(at("dnstwist.tsv")):
        twisted = by_kind(read_rows(at("dnstwist.tsv")))
        fuzzers = sorted({f for f, _, _ in twisted})
        table("dnstwist's permutations found", ["fuzzer", "names", *mode_names],
              found_shares(modes, twisted, brands, [(f, f) for f in fuzzers]))

    rows = []
    groups = [(f"{lo}-{hi}", [b for b in brands if lo <= len(sets.base_of(b)) <= hi])
              for lo, hi in LENGTHS] + [("all 30", brands)]
    for benign in ("benign-words.txt", "benign-doc.txt"):
        names = sample(read_lines(at(benign)))
        # Records are made per (name, word): one run with all the brands
        # tells each group's.
        got = {m: records(cli, options, brands, names) for m, cli, options in modes}
        for label, group in groups:
            row = [benign, label, len(group), len(names)]
            for m, _, _ in modes:
                flagged = {n for n, w, _ in got[m] if w in group}
                row.append(share(len(flagged), len(names)))
            rows.append(row)
    table("Benign names flagged (any record), by brand length",
          ["set", "brand letters", "brands", "names", *mode_names], rows)

    names = read_lines(at("subdomains.txt"))
    rows = []
    for m, cli, options in modes:
        got = records(cli, options, brands, names)
        whole = {n for n, _, how in got if how == "whole"}
        contained = {n for n, _, how in got if how != "whole"}
        rows.append([m, len(names), len(whole), len(contained)])
    table("The brands' own names and subdomains", ["mode", "names", "whole-name records",
                                                   "containment records"], rows)


if __name__ == "__main__":
    main()
