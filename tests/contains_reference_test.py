"""typonaut-cli --domain --contains against a plain model of its rules
(reference/contains_reference.py), on random names built around brands and
on the examples of the kinds of phishing names it is for.

    TYPONAUT_CLI=build/cli/typonaut-cli /usr/bin/python3 -m pytest -q tests/contains_reference_test.py

The random cases print their seed on failure; TYPONAUT_SEED=<base seed>
replays them. A program that does not know --contains yet skips them all.
"""

import os
import random
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference"))
import contains_reference as model  # noqa: E402
import typonaut_reference as reference  # noqa: E402

# The readings the examples need; the random names use the project's file
# when there is one, so that the program's own default is checked too.
FIXTURE_LOOKALIKES = """\
# glyphs, tab, reading
0\to
1\tl
3\te
5\ts
@\ta
\u044c\tb
\u04cf\tl
\u0442\tt
\u0435\te
\u0430\ta
\u0443\ty
\u043e\to
\u0440\tp
\u0441\tc
\u0456\ti
rn\tm
vv\tw
cl\td
"""


def cli():
    path = os.environ.get("TYPONAUT_CLI")
    if not path:
        pytest.fail("TYPONAUT_CLI does not name the built typonaut-cli")
    return path


@pytest.fixture(scope="module")
def knows_contains():
    done = subprocess.run([cli(), "--domain", "--contains", "--match", "paypal.com"], input=b"",
                          capture_output=True, timeout=60)
    errors = done.stderr.decode("utf-8", "replace").strip().replace("\n", " ")
    if done.returncode == 2 and "'--contains'" in errors:
        pytest.skip("typonaut-cli does not know --contains yet: " + errors)
    assert done.returncode == 0, errors


@pytest.fixture(scope="module")
def knows_lookalikes(knows_contains):
    """Whether the program reads lookalikes; --contains and its readings
    may land apart, and the rest is checked all the same."""
    done = subprocess.run([cli(), "--domain", "--contains", "--lookalikes=/dev/null", "--match",
                           "paypal.com"], input=b"", capture_output=True, timeout=60)
    errors = done.stderr.decode("utf-8", "replace")
    return not (done.returncode == 2 and "'--lookalikes" in errors)


@pytest.fixture(scope="module")
def fixture_table(tmp_path_factory):
    path = tmp_path_factory.mktemp("lookalikes") / "lookalikes.txt"
    path.write_text(FIXTURE_LOOKALIKES, encoding="utf-8")
    return str(path)


def unescape(field):
    out, k = [], 0
    while k < len(field):
        if field[k] == "\\" and k + 1 < len(field):
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(field[k + 1], field[k + 1]))
            k += 2
        else:
            out.append(field[k])
            k += 1
    return "".join(out)


def program_records(args, stdin):
    done = subprocess.run([cli()] + args, input=stdin, capture_output=True, timeout=300)
    assert done.returncode == 0, done.stderr.decode("utf-8", "replace")
    lines = done.stdout.decode("utf-8").split("\n")
    assert lines[-1] == "", "output does not end in a newline"
    assert lines[0] == "\t".join(model.FIELDS), f"header: {lines[0]!r}"
    by_name = {}
    for line in lines[1:-1]:
        fields = line.split("\t")
        assert len(fields) == len(model.FIELDS), f"record of {len(fields)} fields: {line!r}"
        by_name.setdefault(unescape(fields[model.FIELDS.index("name")]), []).append(tuple(fields))
    return by_name


def model_rows(records, got_rows):
    """The model's records as TSV fields; a whole-name record's score may
    be empty or the formula's, as the program chose."""
    chosen_scores = {row[0]: row[-1] for row in got_rows}
    rows = []
    for rec in records:
        fields = [model.field_text(rec[f]) for f in model.FIELDS]
        if isinstance(fields[-1], tuple):
            formula = str(fields[-1][1])
            got = chosen_scores.get(fields[0])
            fields[-1] = got if got in ("", formula) else formula
        rows.append(tuple(fields))
    return rows


def compare(args, names, context="", readings=True):
    """Every record of the program against the model's, name by name; the
    order of a name's records is left to the program."""
    stdin = "".join(n + "\n" for n in names).encode()
    want = model.run(args, stdin, readings)
    assert want.status == 0, want.errors
    got = program_records(args, stdin)
    problems = []
    for line, records in want.records:
        got_rows = got.pop(line, [])
        want_rows = model_rows(records, got_rows)
        if sorted(want_rows) != sorted(got_rows):
            problems.append(f"{line!r}:\n  expected {sorted(want_rows)}\n  got      {sorted(got_rows)}")
    problems += [f"{line!r}: records for no name given: {rows}" for line, rows in got.items()]
    if problems:
        pytest.fail(f"{context}typonaut-cli {' '.join(args)}\n{len(problems)} names differ:\n"
                    + "\n".join(problems[:12]), pytrace=False)
    return want


# --- The examples --------------------------------------------------------------

EXAMPLE_BRANDS = ["santander.com", "barclays.com", "icloud.com", "docusign.com", "ebay.com",
                  "office.com", "amazon.com", "twitter.com", "steamcommunity.com", "fedex.com",
                  "whatsapp.com", "adobe.com", "yahoo.com", "paypal.com", "irs.gov"]

# name: (brand, how, edits, readings) of the record the rules give.
EXAMPLES = {
    "2015santander.com": ("santander.com", "part", 0, ""),
    "mybarclaysusaloan.com": ("barclays.com", "part", 0, ""),
    "icloud-support.com": ("icloud.com", "part", 0, ""),
    "userid-icloud.com": ("icloud.com", "part", 0, ""),
    "www.docusign.com.kwmgutterman.example.com": ("docusign.com", "labels", 0, ""),
    "cgi6.ebay.de.ws.example.com": ("ebay.com", "labels", 0, ""),
    "paypal-com.example.org": ("paypal.com", "part", 0, ""),
    "0fficehelpsupport.com": ("office.com", "part", 0, "0>o"),
    "021-amazon-cloud.com": ("amazon.com", "part", 0, ""),
    "\u00e9bay.com": ("ebay.com", "part", 0, "\u00e9>e"),
    "yah\u00f6\u00f6.com": ("yahoo.com", "part", 0, "\u00f6>o,\u00f6>o"),
    "tw\u00edtt\u0435r.net": ("twitter.com", "part", 0, "\u00ed>i,\u0435>e"),
    "\u0435\u044c\u0430\u0443.\u0440\u0444": ("ebay.com", "part", 0,
                                              "\u0435>e,\u044c>b,\u0430>a,\u0443>y"),
    "steamcommyniity.com": ("steamcommunity.com", "part", 2, ""),
    "steamc0munity.com": ("steamcommunity.com", "part", 1, "0>o"),
    "fed3.com": ("fedex.com", "part", 1, "3>e"),
    "messanger.whatapp.com.example.com": ("whatsapp.com", "labels", 1, ""),
    "ad0be.example.ga": ("adobe.com", "labels", 0, "0>o"),
    "secure-ebay.net": ("ebay.com", "part", 0, ""),
    "ebay.com.example.net": ("ebay.com", "labels", 0, ""),
}
# Names that give no containment record: inside a word (short brand, no
# boundary), the brand's own subdomains, today's whole-name matches.
QUIET = {
    "hairstyle.com": "irs.gov",          # irs inside a word
    "mail.ebay.com": None,
    "login.paypal.com": None,            # a protected name's subdomain: nothing at all
    "paypal.com": None,
}
WHOLE = {"paypa1.com": "paypal.com", "ebay.net": "ebay.com"}


def example_records(table, readings=True):
    args = ["--domain", "--contains", *([f"--lookalikes={table}"] if readings else []),
            "--format=tsv", "--match", "--", *EXAMPLE_BRANDS]
    names = [n for n in EXAMPLES if readings or not EXAMPLES[n][3]] + list(QUIET) + list(WHOLE)
    return args, names


def test_examples_in_the_model(fixture_table):
    """The model gives each example the record the rules describe, so that
    a fault of the model cannot hide one of the program."""
    args, names = example_records(fixture_table)
    stdin = "".join(n + "\n" for n in names).encode()
    records = dict(model.run(args, stdin).records)
    for name, (brand, how, edits, readings) in EXAMPLES.items():
        found = {r["word"]: r for r in records[name]}
        assert brand in found, f"{name}: no record for {brand}: {records[name]}"
        r = found[brand]
        assert (r["how"], r["edits"], r["readings"] or "") == (how, edits, readings), (name, r)
        used = len(readings.split(",")) if readings else 0
        assert r["score"] == model.score(edits, used, how, len(brand.split(".")[0])), (name, r)
        i, j = map(int, r["at"].split("-"))
        assert name.isascii() and name[i - 1:j] == r["entry"] or not name.isascii(), (name, r)
    for name, brand in QUIET.items():
        assert all(r["how"] == "whole" or (brand and r["word"] != brand) for r in records[name]), \
            (name, records[name])
    for name, brand in WHOLE.items():
        assert [(r["word"], r["how"]) for r in records[name]] == [(brand, "whole")], records[name]


# Knobs of the model for measuring other defaults: name, knobs, whether
# the name gets a record for irs.gov.
KNOB_CASES = [
    ("myirsloan.com", dict(dictionary=True, boundary="none", min_word=2), True),
    ("first.com", dict(dictionary=True, boundary="none", min_word=3), False),
    ("my-irs-help.com", dict(dictionary=True, boundary="none", min_word=3), True),
    ("irs-help.com", dict(boundary="both"), True),
    ("irshelp.com", dict(boundary="both"), False),
    ("irx-help.com", dict(edits=[(0, 0, 1)]), True),
    ("irxhelp.com", dict(edits=[(0, 0, 1)]), False),
    ("irx.example.com", dict(edits=[(0, 0, 1)], between_before_suffix=True), False),
    ("irx.gov.example.com", dict(edits=[(0, 0, 1)], between_before_suffix=True), True),
]


@pytest.mark.parametrize("name,knobs,found", KNOB_CASES)
def test_knobs_in_the_model(name, knobs, found, monkeypatch):
    monkeypatch.setattr(model, "KNOBS", model.Knobs(**knobs))
    result = model.run(["--domain", "--confusables", "--contains", "--format=tsv",
                        "--lookalikes=/dev/null", "--match", "irs.gov"], (name + "\n").encode())
    assert bool(result.records[0][1]) == found, result.records


def test_examples(knows_contains, fixture_table):
    args, names = example_records(fixture_table, readings=False)
    compare(args, names, readings=False)


def test_examples_with_lookalikes(knows_lookalikes, fixture_table):
    if not knows_lookalikes:
        pytest.skip("typonaut-cli does not know --lookalikes yet")
    args, names = example_records(fixture_table)
    compare(args, names)


def test_allow_list_and_protected_names(knows_lookalikes, fixture_table, tmp_path):
    allow = tmp_path / "allow.txt"
    allow.write_text("# partners\n\nEbay-Partner.example\nsecure-ebay.net.\n", encoding="utf-8")
    names = ["ebay-partner.example", "login.ebay-partner.example", "secure-ebay.net",
             "ebay-login.net", "ebay.com", "mail.ebay.com", "ebay.com.example.net"]
    table = [f"--lookalikes={fixture_table}"] if knows_lookalikes else []
    base_args = ["--domain", "--contains", *table, "--format=tsv"]
    brands = ["--match", "--", "ebay.com", "paypal.com"]
    allowed = compare(base_args + [f"--allow={allow}"] + brands, names, readings=knows_lookalikes)
    records = dict(allowed.records)
    assert records["secure-ebay.net"] == [] and records["login.ebay-partner.example"] == []
    assert records["ebay-login.net"] != []
    everything = compare(base_args + ["--include-protected"] + brands, names,
                         readings=knows_lookalikes)
    assert dict(everything.records)["mail.ebay.com"] != []


# --- Random names around brands ----------------------------------------------

SHORT_BRANDS = ["irs.gov", "ebay.com", "hsbc.co.uk", "dhl.de", "apple.com", "chase.com",
                "amazon.com", "paypal.com", "icloud.com", "login.gov"]
LONG_BRANDS = ["netflix.com", "docusign.net", "santander.co.uk", "barclays.com", "facebook.com",
               "microsoft.com", "instagram.com", "coinbase.com", "wellsfargo.com"]
WORDS = ["login", "secure", "support", "my", "account", "verify", "help", "online", "shop", "app",
         "service", "update", "mail", "cloud", "pay", "bank", "usa", "first", "office", "store",
         "x", "id", "web"]
SUFFIXES = ["com", "com", "net", "org", "de", "co.uk", "com.au", "github.io", "xyz"]
OTHER_DOMAINS = ["example.com", "kwm.example.net", "host.example.org", "a-b.example"]
LOOKS = {"o": ["0", "\u00f6", "\u043e"], "l": ["1", "\u04cf"], "e": ["3", "\u00e9", "\u0435"],
         "s": ["5"], "a": ["\u0430", "\u00e1"], "b": ["\u044c"], "t": ["\u0442"], "m": ["rn"],
         "w": ["vv"], "d": ["cl"], "i": ["\u00ed", "\u0456"], "c": ["\u0441"], "p": ["\u0440"]}
EDIT_LETTERS = reference.LOWER * 2 + reference.DOMAIN_ALPHABET[26:]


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


def lookalike(rng, s):
    spots = [k for k, c in enumerate(s) if c in LOOKS]
    if not spots:
        return s
    k = rng.choice(spots)
    return s[:k] + rng.choice(LOOKS[s[k]]) + s[k + 1:]


def brand_form(rng, brand):
    b = reference.split_domain(brand)[0]
    for _ in range(rng.choice([0, 0, 0, 1, 1, 2])):
        b = edit(rng, b)
    if rng.random() < 0.3:
        b = lookalike(rng, b)
    if rng.random() < 0.1:
        b = b.upper()
    return b


def word(rng):
    w = rng.choice(WORDS)
    if rng.random() < 0.2:
        w += str(rng.randrange(100))
    return w


def around(rng, b):
    kind = rng.randrange(9)
    suffix = "." + rng.choice(SUFFIXES)
    if kind == 0:
        return word(rng) + b + word(rng) + suffix
    if kind == 1:
        return word(rng) + "-" + b + suffix
    if kind == 2:
        return b + "-" + word(rng) + "-" + word(rng) + suffix
    if kind == 3:
        return b + "." + rng.choice(["com", "de", "co.uk"]) + "." + rng.choice(OTHER_DOMAINS)
    if kind == 4:
        return rng.choice(["www.", "cgi6.", ""]) + b + "-com." + rng.choice(OTHER_DOMAINS)
    if kind == 5:
        cut = rng.randint(1, len(b) - 1) if len(b) > 1 else 1
        return b[:cut] + "." + b[cut:] + word(rng) + suffix
    if kind == 6:
        return str(rng.randrange(10000)) + b + suffix
    if kind == 7:
        return b + word(rng) + suffix
    return word(rng) + "." + b + suffix


def random_names(rng, brands, count):
    names = []
    while len(names) < count:
        r = rng.random()
        brand = rng.choice(brands)
        if r < 0.1:
            name = word(rng) + rng.choice(["", "-"]) + word(rng) + "." + rng.choice(SUFFIXES)
        elif r < 0.15:
            name = rng.choice(["", "login.", "www.a."]) + brand
        elif r < 0.2:
            name = brand_form(rng, brand) + "." + rng.choice(SUFFIXES)
        else:
            name = around(rng, brand_form(rng, brand))
        if name not in names:
            names.append(name)
    return names


OPTION_SETS = {
    "default": [],
    "edits-0": ["--edits=0"],
    "edits-1": ["--edits=1"],
    "edits-2": ["--edits=2"],
    "include-protected": ["--include-protected"],
    "default-again": [],
}
SEED = int(os.environ.get("TYPONAUT_SEED", "2727"))


@pytest.mark.parametrize("options", list(OPTION_SETS))
def test_random_names(knows_lookalikes, options, fixture_table):
    seed = SEED + list(OPTION_SETS).index(options)
    rng = random.Random(seed)
    brands = rng.sample(SHORT_BRANDS, 2) + rng.sample(LONG_BRANDS, 2)
    names = random_names(rng, brands, 150)
    # The table is given: the program reads none unless told which.
    table = [f"--lookalikes={model.DEFAULT_LOOKALIKES if os.path.exists(model.DEFAULT_LOOKALIKES) else fixture_table}"] \
        if knows_lookalikes else []
    args = ["--domain", "--contains", *table, *OPTION_SETS[options], "--format=tsv", "--match",
            "--", *brands]
    want = compare(args, names, f"seed {seed} (TYPONAUT_SEED={SEED} replays)\n", knows_lookalikes)
    found = sum(1 for _, records in want.records if any(r["how"] != "whole" for r in records))
    # The names are built to hold brands: a model that finds few is wrong.
    assert options == "edits-0" or found > len(names) // 3, f"the model found only {found}"
