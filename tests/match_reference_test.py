"""typonaut-cli's -i, --idn, --domain and --confusables against a plain
model of their documented behaviour (reference/typonaut_reference.py).

    TYPONAUT_CLI=build/cli/typonaut-cli /usr/bin/python3 -m pytest -q tests/match_reference_test.py

The random cases print their seed on failure; TYPONAUT_SEED=<base seed>
replays them. The hand-written tables also run against the model (side
"model"), so that a fault of the model cannot hide one of the program.
"""

import difflib
import json
import os
import random
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference"))
import typonaut_reference as reference  # noqa: E402

TRY_HELP = reference.TRY_HELP
HEADER = "\t".join(reference.FIELDS)
SIDES = ["model", "cli"]


def run_program(args, stdin=b""):
    cli = os.environ.get("TYPONAUT_CLI")
    if not cli:
        pytest.fail("TYPONAUT_CLI does not name the built typonaut-cli")
    done = subprocess.run([cli] + args, input=stdin, capture_output=True, timeout=120)
    errors = done.stderr.decode("utf-8", "replace").splitlines()
    return reference.Result(done.stdout, errors, done.returncode)


def run(side, args, stdin=b""):
    return reference.run(args, stdin) if side == "model" else run_program(args, stdin)


def jsonl_objects(data):
    return [json.loads(line, object_pairs_hook=list) for line in data.decode("utf-8").splitlines()]


def stdout_difference(args, want, got):
    """None, or a short diff of what standard output should have held."""
    if any(a == "--format=jsonl" for a in args):
        want_lines = [json.dumps(o, ensure_ascii=False) for o in jsonl_objects(want)]
        got_lines = [json.dumps(o, ensure_ascii=False) for o in jsonl_objects(got)]
    else:
        if want == got:
            return None
        want_lines = want.decode("utf-8", "backslashreplace").split("\n")
        got_lines = got.decode("utf-8", "backslashreplace").split("\n")
    if want_lines == got_lines:
        return None
    diff = list(difflib.unified_diff(want_lines, got_lines, "expected", "got", lineterm="", n=1))
    return "\n".join(diff[:40] + (["..."] if len(diff) > 40 else []))


def error_difference(want, got):
    if want.usage_error:
        if got.stdout or not got.errors or not got.errors[0].startswith("typonaut-cli: ") \
                or got.errors[-1] != TRY_HELP:
            return f"a usage error expected, got errors {got.errors!r} and output {got.stdout[:200]!r}"
        return None
    # The hint after "not valid UTF-8" is the program's own to word.
    same = len(want.errors) == len(got.errors) and all(
        g == w or (w.endswith("not valid UTF-8") and g.startswith(w))
        for w, g in zip(want.errors, got.errors))
    return None if same else f"errors: expected {want.errors!r}, got {got.errors!r}"


def assert_same(args, stdin, want, got, context=""):
    problems = []
    if got.status != want.status:
        problems.append(f"status: expected {want.status}, got {got.status}")
    problem = error_difference(want, got)
    if problem:
        problems.append(problem)
    if not want.usage_error:
        problem = stdout_difference(args, want.stdout, got.stdout)
        if problem:
            problems.append("standard output:\n" + problem)
    if problems:
        shown = stdin if len(stdin) < 400 else stdin[:400] + b"..."
        pytest.fail(f"{context}typonaut-cli {' '.join(args)} < {shown!r}\n" + "\n".join(problems),
                    pytrace=False)


def tsv(*rows):
    return "".join(line + "\n" for line in [HEADER, *("\t".join(row) for row in rows)]).encode()


# --- The examples --------------------------------------------------------------

EXAMPLE_WORDS = ["paypal.com", "amazon.com", "microsoft.com", "google.com"]

# name: (word, entry, series, p, letter, suffix); round is always word, q empty.
EXAMPLES = {
    "paypa1.com": ("paypal.com", "paypa1.com", "substitution", "6", "1", "com"),
    "pay-pal.com": ("paypal.com", "pay-pal.com", "insertion", "4", "-", "com"),
    "pay.pal.com": ("paypal.com", "pay.pal.com", "insertion", "4", ".", "com"),
    "amaz0n.com": ("amazon.com", "amaz0n.com", "substitution", "5", "0", "com"),
    "PAYPAL.COM": ("paypal.com", "paypal.com", "substitution", "1", "p", "com"),
    "xn--pypal-4ve.com": ("paypal.com", "p\u0430ypal.com", "confusable", "", "", "com"),
    "paypal.net": ("paypal.com", "paypal.net", "suffix", "", "", "net"),
    "paypal.co.uk": ("paypal.com", "paypal.co.uk", "suffix", "", "", "co.uk"),
    "login.paypa1.co.uk": ("paypal.com", "paypa1.co.uk", "substitution", "6", "1", "co.uk"),
    "rnicrosoft.com": ("microsoft.com", "rnicrosoft.com", "confusable", "", "", "com"),
    "g00gle.com": ("google.com", "g00gle.com", "confusable", "", "", "com"),
    "\u0440\u0430\u0443\u0440\u0430l.com": ("paypal.com", "\u0440\u0430\u0443\u0440\u0430l.com",
                                             "confusable", "", "", "com"),
}


@pytest.mark.parametrize("side", SIDES)
@pytest.mark.parametrize("name", list(EXAMPLES), ids=[n.encode("punycode").decode() if not n.isascii()
                                                      else n for n in EXAMPLES])
def test_example(side, name):
    word, entry, series, p, letter, suffix = EXAMPLES[name]
    args = ["--domain", "--confusables", "--format=tsv", "--match", *EXAMPLE_WORDS]
    stdin = (name + "\n").encode()
    want = reference.Result(tsv((word, entry, "word", series, p, "", letter, name, suffix)))
    assert_same(args, stdin, want, run(side, args, stdin))


# --- Bad and odd input ---------------------------------------------------------

LONG_WORD = "a" * 63 + "." + "b" * 63 + "." + "c" * 63 + "." + "d" * 57 + ".com"   # 253 characters
LONG_NAME = LONG_WORD.replace("d", "dd", 1)                                         # 254
USAGE = "usage"
CYR_A, GREEK_ALPHA = "\u0430", "\u03b1"


def odd(args, stdin, stdout=b"", errors=(), status=0, file=None):
    return dict(args=args, stdin=stdin, stdout=stdout, errors=list(errors), status=status, file=file)


ODD = {
    "invalid-idna-compared-as-read": odd(
        ["--domain", "--format=tsv", "--match", "xn-zz.com"], b"xn--zz.com\n",
        tsv(("xn-zz.com", "xn--zz.com", "word", "insertion", "3", "", "-", "xn--zz.com", "com"))),
    "upper-case-ace-decoded-by-idn": odd(
        ["--idn", "--format=tsv", "--match", f"p{CYR_A}ypal.co"], b"XN--PYPAL-4VE.COM\n",
        tsv((f"p{CYR_A}ypal.co", f"p{CYR_A}ypal.com", "word", "insertion", "10", "", "m",
             "XN--PYPAL-4VE.COM", ""))),
    "upper-case-ace-only-folded-by-i": odd(
        ["-i", "--format=tsv", "--match", f"p{CYR_A}ypal.co"], b"XN--PYPAL-4VE.COM\n", tsv()),
    "full-folding-shifts-positions": odd(
        ["-i", "--format=tsv", "--match", "strase"], "Stra\u00dfe\n".encode(),
        tsv(("strase", "strasse", "word", "insertion", "5", "", "s", "Stra\u00dfe", ""))),
    "trailing-dot-name": odd(
        ["--domain", "--format=tsv", "--match", "paypal.com"], b"paypal.com.\n",
        tsv(("paypal.com", "paypal.com", "word", "substitution", "1", "", "p", "paypal.com.", "com"))),
    "trailing-dot-word": odd(
        ["--domain", "--format=tsv", "--match", "paypal.com."], b"paypa1.com\n",
        tsv(("paypal.com.", "paypa1.com", "word", "substitution", "6", "", "1", "paypa1.com", "com"))),
    "empty-and-hyphen-labels-never-match": odd(
        ["--domain", "--confusables", "--match", "paypal.com"],
        b"paypal-.com\n-paypal.com\npay..pal.com\npaypa-.com\npay.-pal.com\n"),
    # A suffix is whole labels: that of paypal..com is com, leaving paypal.
    # as the base; libpsl alone would answer .com, leaving paypal.
    "empty-label-before-the-suffix": odd(
        ["--domain", "--confusables", "--match", "paypal.com"], b"paypal..com\npaypal..co.uk\n"),
    # One trailing dot is dropped; the suffix of paypal.com. is then its
    # empty last label (the list's rule *), not com.
    "two-trailing-dots-name": odd(
        ["--domain", "--confusables", "--match", "paypal.com"], b"paypal.com..\n"),
    "two-trailing-dots-word": odd(
        ["--domain", "--match", "paypal.com.."], b"paypal.com\n", b"",
        ["typonaut-cli: argument 1: 'paypal.com..' is not a domain name", "typonaut-cli: no protected word: nothing to match names against"], 1),
    "leading-dot-matches-by-its-tail": odd(
        ["--domain", "--format=tsv", "--match", "paypal.com"], b".paypal.com\n",
        tsv(("paypal.com", "paypal.com", "word", "substitution", "1", "", "p", ".paypal.com", "com"))),
    "subdomain-of-the-word": odd(
        ["--domain", "--format=tsv", "--match", "paypal.com"], b"login.paypal.com\n",
        tsv(("paypal.com", "paypal.com", "word", "substitution", "1", "", "p", "login.paypal.com",
             "com"))),
    "label-over-63-still-decoded": odd(
        ["--idn", "--format=tsv", "--match", "a" * 63 + ".com"], b"A" * 64 + b".COM\n",
        tsv(("a" * 63 + ".com", "a" * 64 + ".com", "word", "insertion", "1", "", "a",
             "A" * 64 + ".COM", ""))),
    "word-label-over-63": odd(
        ["--domain", "--match", "a" * 64 + ".com", "paypal.com"], b"a" * 64 + b".com\npaypa1.com\n",
        b"paypa1.com\n", [f"typonaut-cli: argument 1: '{'a' * 64}.com' is not a domain name"], 1),
    "name-over-253-still-matched": odd(
        ["--domain", "--format=tsv", "--match", LONG_WORD], LONG_NAME.encode() + b"\n",
        tsv((LONG_WORD, LONG_NAME, "word", "insertion", "193", "", "d", LONG_NAME, "com"))),
    "word-over-253": odd(
        ["--domain", "--match", LONG_WORD.replace("a", "aa", 1)], LONG_NAME.encode() + b"\n",
        b"", [f"typonaut-cli: argument 1: '{LONG_WORD.replace('a', 'aa', 1)}' is not a domain name", "typonaut-cli: no protected word: nothing to match names against"], 1),
    "name-only-a-suffix": odd(
        ["--domain", "--confusables", "--match", "cp.uk"], b"co.uk\nCO.UK\n"),
    "words-not-domains": odd(
        ["--domain", "--match", "pay pal.com", "co.uk", "paypal.com"], b"paypa1.com\n", b"paypa1.com\n",
        ["typonaut-cli: argument 1: 'pay pal.com' is not a domain name",
         "typonaut-cli: argument 2: 'co.uk' is a public suffix, not a domain under one"], 1),
    "file-words-not-domains": odd(
        ["--domain", "--match-file={file}"], b"paypa1.com\n", b"paypa1.com\n",
        ["typonaut-cli: {file}: line 2: 'co.uk' is a public suffix, not a domain under one",
         "typonaut-cli: {file}: line 3: '-paypal.com' is not a domain name"], 1,
        file="paypal.com\nco.uk\n-paypal.com\n"),
    "wildcard-parent-is-a-suffix": odd(
        ["--domain", "--match", "sch.uk"], b"sch.uk\n", b"",
        ["typonaut-cli: argument 1: 'sch.uk' is a public suffix, not a domain under one", "typonaut-cli: no protected word: nothing to match names against"], 1),
    "wildcard-and-exception-suffixes": odd(
        ["--domain", "--format=tsv", "--match", "city.kawasaki.jp", "paypal.com"],
        b"c1ty.kawasaki.jp\npaypal.kawasaki.jp\npaypal.city.kawasaki.jp\n",
        tsv(("city.kawasaki.jp", "city.kawasaki.jp", "word", "substitution", "1", "", "c",
             "paypal.city.kawasaki.jp", "kawasaki.jp"))),
    # libpsl's compiled list took x.m for a public suffix, as if "*.mm"
    # were "*.m"; names that end alike must each have their own suffix.
    "unknown-one-letter-top-label": odd(
        ["--domain", "--format=tsv", "--match", "paypal"], b"a.b\nx.y.m\npaypa1.m\nlogin.paypa1.m\n",
        tsv(("paypal", "paypa1.m", "word", "substitution", "6", "", "1", "paypa1.m", "m"),
            ("paypal", "paypa1.m", "word", "substitution", "6", "", "1", "login.paypa1.m", "m"))),
    "www-brand-is-its-domain": odd(
        ["--domain", "--format=tsv", "--match", "www.paypal.com"], b"paypa1.com\nwww.paypa1.com\n",
        tsv(("www.paypal.com", "paypa1.com", "word", "substitution", "6", "", "1", "paypa1.com", "com"),
            ("www.paypal.com", "paypa1.com", "word", "substitution", "6", "", "1", "www.paypa1.com", "com")),
        ["typonaut-cli: argument 1: 'www.paypal.com' is protected as its domain without www., "
         "which covers its hosts"]),
    "url-and-blanks-brands-are-their-hosts": odd(
        ["--domain", "--match", "https://amazon.com/", "paypal.com  ", "HTTP://user@Ebay.com:8080/x?y#z"],
        b"amaz0n.com\npaypa1.com\nebya.com\n", b"amaz0n.com\npaypa1.com\nebya.com\n"),
    "bare-label-under-any-suffix": odd(
        ["--domain", "--format=tsv", "--match", "paypal"], b"paypal.net\npaypa1.co.uk\npaypal\npaypal.m\n",
        tsv(("paypal", "paypal.net", "word", "suffix", "", "", "", "paypal.net", "net"),
            ("paypal", "paypa1.co.uk", "word", "substitution", "6", "", "1", "paypa1.co.uk", "co.uk"),
            ("paypal", "paypal.m", "word", "suffix", "", "", "", "paypal.m", "m"))),
    "bare-public-suffix-word": odd(
        ["--domain", "--match", "com"], b"paypal.com\n", b"",
        ["typonaut-cli: argument 1: 'com' is a public suffix, not a domain under one", "typonaut-cli: no protected word: nothing to match names against"], 1),
    "file-name-as-word": odd(
        ["--domain", "--match", "paypal.com", "names.txt"], b"paypa1.com\nnames.txt\n", b"paypa1.com\n",
        ["typonaut-cli: argument 2: 'names.txt' ends in no suffix of the Public Suffix List: a file name? "
         "(names are read from standard input)"], 1),
    "names-as-urls-are-their-hosts": odd(
        ["--domain", "--format=tsv", "--match", "ebay.com"],
        b"ebay.com/login\nebya.com:443\nhttp://ebya.com\n ebya.com \nhttps://u@EBYA.com:8443/a?b#c\n[::1]:443\n",
        tsv(("ebay.com", "ebay.com", "word", "substitution", "1", "", "e", "ebay.com/login", "com"),
            ("ebay.com", "ebya.com", "word", "exchange", "3", "4", "", "ebya.com:443", "com"),
            ("ebay.com", "ebya.com", "word", "exchange", "3", "4", "", "http://ebya.com", "com"),
            ("ebay.com", "ebya.com", "word", "exchange", "3", "4", "", " ebya.com ", "com"),
            ("ebay.com", "ebya.com", "word", "exchange", "3", "4", "", "https://u@EBYA.com:8443/a?b#c", "com"))),
    "comments-and-a-byte-order-mark-in-a-brand-file": odd(
        ["--domain", "--match-file={file}"], b"paypa1.com\namaz0n.com\n# brands\n", b"paypa1.com\namaz0n.com\n",
        file="\ufeffpaypal.com\n# brands\n  # more\namazon.com\n"),
    "byte-order-mark-on-standard-input": odd(
        ["--domain", "--format=tsv", "--match", "paypal.com"], b"\xef\xbb\xbfpaypa1.com\n",
        tsv(("paypal.com", "paypa1.com", "word", "substitution", "6", "", "1", "paypa1.com", "com"))),
    "byte-order-mark-in-plain-mode": odd(
        ["--match", "example.com"], b"\xef\xbb\xbfexampel.com\n", b"exampel.com\n"),
    "empty-brand-file": odd(
        ["--domain", "--match-file={file}"], b"paypa1.com\n", b"", ["typonaut-cli: no protected word: nothing to match names against"], 1, file=""),
    "private-suffix": odd(
        ["--domain", "--format=tsv", "--match", "paypal.com"], b"paypal.github.io\n",
        tsv(("paypal.com", "paypal.github.io", "word", "suffix", "", "", "", "paypal.github.io",
             "github.io"))),
    "mixed-scripts-are-no-edit": odd(
        ["--domain", "--format=tsv", "--match", "paypal.com"],
        f"p{CYR_A}ypal.com\np{GREEK_ALPHA}ypal.com\n".encode(), tsv()),
    "mixed-scripts-are-confusable": odd(
        ["--domain", "--confusables", "--format=tsv", "--match", "paypal.com"],
        f"p{CYR_A}ypal.com\np{GREEK_ALPHA}ypal.com\n".encode(),
        tsv(("paypal.com", f"p{CYR_A}ypal.com", "word", "confusable", "", "", "", f"p{CYR_A}ypal.com",
             "com"),
            ("paypal.com", f"p{GREEK_ALPHA}ypal.com", "word", "confusable", "", "", "",
             f"p{GREEK_ALPHA}ypal.com", "com"))),
    # 1 is no letter of a..z, so paypa1.com is no edit here.
    "confusables-without-domain": odd(
        ["--confusables", "--format=tsv", "--match", "paypal.com"], b"PAYPAL.COM\npaypa1.com\n",
        tsv(("paypal.com", "PAYPAL.COM", "word", "confusable", "", "", "", "PAYPAL.COM", ""),
            ("paypal.com", "paypa1.com", "word", "confusable", "", "", "", "paypa1.com", ""))),
    "name-not-utf8": odd(
        ["--domain", "--match", "paypal.com"], b"paypa1.com\n\xffpaypal.com\npaypa1.com\n",
        b"paypa1.com\npaypa1.com\n", ["typonaut-cli: line 2: not valid UTF-8"], 1),
    "bytes-with-i": odd(["--bytes", "-i", "--match", "paypal.com"], b"paypal.com\n", status=2),
    "bytes-with-idn": odd(["--bytes", "--idn", "--match", "paypal.com"], b"paypal.com\n", status=2),
    "bytes-with-domain": odd(["--bytes", "--domain", "paypal.com"], b"", status=2),
    "bytes-with-confusables": odd(["-b", "--confusables", "--match", "paypal.com"], b"x\n", status=2),
    "confusables-in-list-mode": odd(["--confusables", "paypal.com"], b"", status=2),
    "domain-confusables-in-list-mode": odd(["--domain", "--confusables", "paypal.com"], b"", status=2),
    "list-of-a-suffix": odd(
        ["--domain", "co.uk"], b"", b"",
        ["typonaut-cli: argument 1: 'co.uk' is a public suffix, not a domain under one"], 1),
}


@pytest.mark.parametrize("side", SIDES)
@pytest.mark.parametrize("case", list(ODD))
def test_odd_input(side, case, tmp_path):
    row = ODD[case]
    path = str(tmp_path / "words.txt")
    args = [a.replace("{file}", path) for a in row["args"]]
    if row["file"] is not None:
        with open(path, "w", encoding="utf-8") as f:
            f.write(row["file"])
    want = reference.Result(row["stdout"], [e.replace("{file}", path) for e in row["errors"]],
                            row["status"], row["status"] == 2)
    assert_same(args, row["stdin"], want, run(side, args, row["stdin"]))


# --- Random names against the model ---------------------------------------------

SUFFIXES = ["com", "com", "net", "org", "de", "co.uk", "com.au", "github.io"]
SWAPPED_SUFFIXES = ["net", "co.uk", "github.io", "zzqx"]
LOOKALIKES = {"a": "\u0430", "e": "\u0435", "o": "\u043e", "p": "\u0440", "c": "\u0441",
              "y": "\u0443"}
GREEK = {"a": "\u03b1", "o": "\u03bf", "i": "\u03b9", "v": "\u03bd", "k": "\u03ba"}
EDIT_LETTERS = reference.LOWER * 2 + reference.DOMAIN_ALPHABET[26:]
BASE_LETTERS = "aaceeilmmnooppsstuy" + "bdfghkrvwxz"


def random_word(rng):
    base = "".join(rng.choice(BASE_LETTERS) for _ in range(rng.randint(4, 9)))
    if rng.random() < 0.15:
        i = rng.randint(1, len(base) - 1)
        base = base[:i] + rng.choice("-0123456789") + base[i:]
    if rng.random() < 0.15:
        base = "ss".join(base.split("s", 1)) if "s" in base else base + "ss"
    if rng.random() < 0.1:
        base = rng.choice(["login", "www", "shop"]) + "." + base
    word = base + "." + rng.choice(SUFFIXES)
    if rng.random() < 0.15:
        word = "".join(c.upper() if rng.random() < 0.3 else c for c in word)
    return word


def edit(rng, s):
    n = len(s)
    kind = rng.randrange(4)
    p = rng.randrange(n)
    letter = rng.choice(EDIT_LETTERS)
    if kind == 0 and n > 1:
        return s[:p] + s[p + 1:]
    if kind == 1:
        return s[:p] + letter + s[p + 1:]
    if kind == 2:
        p = rng.randrange(n + 1)
        return s[:p] + letter + s[p:]
    q = rng.randrange(n)
    chars = list(s)
    chars[p], chars[q] = chars[q], chars[p]
    return "".join(chars)


def replace_one(rng, s, table):
    spots = [i for i, c in enumerate(s.lower()) if c in table]
    if not spots:
        return s
    i = rng.choice(spots)
    return s[:i] + table[s[i].lower()] + s[i + 1:]


def change_case(rng, s):
    s = "".join(c.swapcase() if rng.random() < 0.4 else c for c in s)
    odd_letters = {"ss": "\u00df", "k": "\u212a", "s": "\u017f"}     # folded to ss, k, s
    for plain, folded_from in odd_letters.items():
        if plain in s and rng.random() < 0.3:
            s = s.replace(plain, folded_from, 1)
    return s


def punycode(rng, s):
    table = dict(LOOKALIKES) if rng.random() < 0.6 else dict(GREEK)
    if rng.random() < 0.3:
        table = {c: rng.choice("\u0431\u0434\u0436\u0437\u043b\u0444\u03c0\u03c3") for c in "abcdefghiklmnoprstuvy"}
    ace = reference.to_ascii(replace_one(rng, s.lower(), table))
    if ace is None:
        return s
    return ace.upper() if rng.random() < 0.2 else ace


def swap_suffix(rng, s):
    base, _ = reference.split_domain(s.lower())
    return (base or s) + "." + rng.choice(SWAPPED_SUFFIXES)


def confusable_swap(rng, s):
    swaps = [("m", "rn"), ("o", "0"), ("l", "1")] + [(a, b) for a, b in LOOKALIKES.items()]
    swaps = [(a, b) for a, b in swaps if a in s]
    if not swaps:
        return s
    a, b = rng.choice(swaps)
    return s.replace(a, b, 1) if rng.random() < 0.7 else s.replace(a, b)


TRANSFORMS = [
    lambda rng, s: edit(rng, s),
    lambda rng, s: edit(rng, edit(rng, s)),
    change_case,
    punycode,
    swap_suffix,
    lambda rng, s: rng.choice(["login.", "www.", "a-b.", "x.y."]) + s,
    confusable_swap,
    lambda rng, s: s,
]


def random_names(rng, words, count):
    names = []
    for _ in range(count):
        if rng.random() < 0.12:
            names.append(random_word(rng))
            continue
        name = rng.choice(words)
        for _ in range(rng.choice([1, 1, 1, 2])):
            name = rng.choice(TRANSFORMS)(rng, name)
        names.append(name)
    return names


OPTION_SETS = {
    "ignore-case": ["-i"],
    "idn": ["--idn"],
    "domain": ["--domain"],
    "confusables": ["--confusables"],
    "domain-confusables": ["--domain", "--confusables"],
    "ignore-case-idn": ["-i", "--idn"],
    "domain-alphabet": ["--domain", "--alphabet=ldh"],
}
SEED = int(os.environ.get("TYPONAUT_SEED", "1717"))


@pytest.mark.parametrize("options", list(OPTION_SETS))
def test_random_names(options):
    seed = SEED + list(OPTION_SETS).index(options)
    rng = random.Random(seed)
    words = [random_word(rng) for _ in range(7)]
    names = random_names(rng, words, 300)
    stdin = "".join(n + "\n" for n in names).encode()
    for output in (["--format=lines"], ["--format=tsv"], ["--format=jsonl"], ["-c"], ["-c", "--format=tsv"]):
        args = OPTION_SETS[options] + output + ["--match", "--", *words]
        assert_same(args, stdin, reference.run(args, stdin), run_program(args, stdin),
                    f"seed {seed} (TYPONAUT_SEED={SEED} replays)\n")


# --- List mode ----------------------------------------------------------------

LIST_WORDS = ["paypal.com", "Login.PayPal.co.uk", "b\u00fccher.de", "xn--bcher-kva.de",
              "typonaut.github.io"]
LIST_OPTIONS = {
    "lines": ["--domain"],
    "unique": ["--domain", "--unique"],
    "count": ["--domain", "--count"],
    "unique-count": ["--domain", "--unique", "--count"],
    "tsv": ["--domain", "--format=tsv"],
    "jsonl-unique": ["--domain", "--unique", "--format=jsonl"],
    "alphabet": ["--domain", "--alphabet=a-z.", "--format=tsv"],
    "ignore-case": ["-i", "--format=tsv"],
    "idn-unique": ["--idn", "--unique", "--format=jsonl"],
}


@pytest.mark.parametrize("options", list(LIST_OPTIONS))
def test_list(options):
    args = LIST_OPTIONS[options] + ["--", *LIST_WORDS]
    assert_same(args, b"", reference.run(args), run_program(args))


# Words with host name parts in their --domain list that, put before the
# word's suffix, a match does not read back as the same entry: the list
# leaves them out.
LIST_ENTRIES_NOT_READ_BACK = {
    "only-a-suffix": "cp.uk",                  # co.uk
    "another-suffix": "paypalco.uk",           # paypal.co.uk: base paypal, suffix co.uk
    "not-in-normal-form": "e\u0301\u0301.com",  # a followed by U+0301, which IDNA composes
    "hyphens-3-and-4": "pa-ypal.com",          # pa--ypal.com: no IDNA, compared as read
}
LEFT_OUT = {
    "only-a-suffix": b"co.uk\n",
    "another-suffix": b"paypal.co.uk\n",
    "not-in-normal-form": "a\u0301.com\n".encode(),
    "hyphens-3-and-4": b"pa--ypal.com\n",
}


@pytest.mark.parametrize("word", list(LIST_ENTRIES_NOT_READ_BACK))
def test_list_entries_not_read_back(word):
    args = ["--domain", "--", LIST_ENTRIES_NOT_READ_BACK[word]]
    expected = reference.run(args)
    assert LEFT_OUT[word] not in expected.stdout.splitlines(keepends=True)
    assert_same(args, b"", expected, run_program(args))


# Words none of whose entries, put before the word's suffix, reads as
# another base and suffix; for these every listed entry must match.
PROPERTY_WORDS = ["paypal.com", "Login.PayPal.co.uk", "b\u00fccher.de", "typonaut.github.io",
                  "pa-ypal.com"]
PROPERTY_OPTIONS = {"domain": ["--domain"], "domain-alphabet": ["--domain", "--alphabet=ldh"],
                    "domain-dot-alphabet": ["--domain", "-a", "a-z."]}


@pytest.mark.parametrize("side", SIDES)
@pytest.mark.parametrize("options", list(PROPERTY_OPTIONS))
@pytest.mark.parametrize("word", PROPERTY_WORDS)
def test_every_listed_entry_matches(side, options, word):
    listed = run(side, PROPERTY_OPTIONS[options] + ["--unique", "--", word])
    assert listed.status == 0 and listed.stdout.count(b"\n") > 100, listed
    matched = run(side, PROPERTY_OPTIONS[options] + ["--match", "--", word], listed.stdout)
    assert matched.status == 0, matched
    missing = sorted(set(listed.stdout.splitlines()) - set(matched.stdout.splitlines()))
    assert matched.stdout == listed.stdout, f"listed but not matched: {missing[:20]}"
