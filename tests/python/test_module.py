"""The typonaut module against typonaut-cli on the same random words and
names, for each option; then its labels, pickling, bad input, iterators
left midway, threads sharing a Matcher, and its documentation."""

import ast
import doctest
import gc
import inspect
import itertools
import pathlib
import pickle
import pydoc
import threading

import pytest

import typonaut
from conftest import CYRILLIC_A, FIELDS, as_dict, cli, cli_count, text, typo

# name, the word's characters, options of entries(), typonaut-cli's
LIST_CASES = [
    ("a..z", "abc d", {}, []),
    ("alphabet", "abäö😀 ", {"alphabet": "a-cäß😀"}, ["--alphabet=a-cäß😀"]),
    ("named alphabet", "a1-b", {"alphabet": "ldh"}, ["--alphabet=ldh"]),
    ("unique", "aab  ", {"unique": True}, ["--unique"]),
    ("unique, alphabet with the space", "ab ", {"unique": True, "alphabet": " a-c"}, ["--unique", "--alphabet= a-c"]),
    ("domain", None, {"domain": True}, ["--domain"]),
    ("domain, unique", None, {"domain": True, "unique": True}, ["--domain", "--unique"]),
]


def domain_word(rng):
    # The label before the suffix is longer than any that the list makes
    # a suffix of its own with these (za.com, 9.co.uk...).
    label = lambda shortest, longest: text(rng, "abcz09", shortest, longest)
    base = label(5, 6) if rng.random() < 0.5 else label(1, 4) + "." + label(5, 6)
    return base + "." + rng.choice(["com", "co.uk", "de", "github.io"])


@pytest.mark.parametrize("case", LIST_CASES, ids=[case[0] for case in LIST_CASES])
def test_lists_are_the_command_lines(case, rng):
    _, pool, options, args = case
    words = [domain_word(rng) if pool is None else text(rng, pool, 1, 7) for _ in range(12)]
    expected = cli(*args, "--", *words)
    entries = [e for word in words for e in typonaut.entries(word, **options)]
    assert [tuple(e) for e in entries] == [
        (r["entry"], r["round"], r["series"], r["p"], r["q"], r["letter"]) for r in expected
    ]
    assert [t for word in words for t in typonaut.misspellings(word, **options)] == [r["entry"] for r in expected]
    assert [typonaut.count(word, **options) for word in words] == cli_count(*args, "--", *words)


def test_count_of_a_long_word_follows_from_its_length():
    # Of the order of 10^15 entries, more than a list could hold.
    n = 3 * 10**7
    size = lambda n, k: n * (n - 1) // 2 + n + k * n + k * (n + 1)
    assert typonaut.count("ab " * (n // 3)) == size(n, 26) + size(n - n // 3, 26)
    assert typonaut.count("aé😀" * (n // 3), alphabet="a-z0-9") == size(n, 36)


def punycode(name):
    return ".".join(
        "xn--" + label.encode("punycode").decode() if not label.isascii() else label for label in name.split(".")
    )


def plain_names(rng, words, pool):
    names = [typo(rng, rng.choice(words), pool) for _ in range(150)]
    return names + [text(rng, pool, 1, 8) for _ in range(150)]


def domain_names(rng, words, pool):
    names = []
    for _ in range(300):
        base, _, suffix = rng.choice(words).partition(".")
        kind = rng.randrange(6)
        if kind == 0:
            suffix = rng.choice(["net", "co.uk", "com"])
        elif kind == 1:
            base = "www." + base
        elif kind == 2:
            base = base.replace("a", CYRILLIC_A, 1)
        elif kind == 3:
            base = base.replace("o", "0").replace("m", "rn")
        base = typo(rng, base, pool) if rng.random() < 0.6 else base
        name = base + "." + suffix
        names.append(punycode(name) if rng.random() < 0.3 else name)
    return [name for name in names if name and not name.startswith(".")]


# name, options of Matcher, typonaut-cli's, the words' characters, names
MATCH_CASES = [
    ("a..z", {}, [], "abc", plain_names),
    ("alphabet", {"alphabet": "a-c0ä"}, ["--alphabet=a-c0ä"], "abcä", plain_names),
    ("ignore_case", {"ignore_case": True}, ["--ignore-case"], "abABßS", plain_names),
    ("idn", {"idn": True}, ["--idn"], "ab" + CYRILLIC_A, domain_names),
    ("confusables", {"confusables": True, "ignore_case": True}, ["--confusables", "-i"], "abmo0l1", plain_names),
    ("domain", {"domain": True}, ["--domain"], "abmo0-.", domain_names),
    ("domain, confusables", {"domain": True, "confusables": True}, ["--domain", "--confusables"], "abmo0-.",
     domain_names),
]


def match_words(rng, pool, make_names):
    if make_names is domain_names:
        return [text(rng, "abmo", 2, 5) + "." + rng.choice(["com", "co.uk", "de"]) for _ in range(20)]
    return [text(rng, pool, 1, 5) for _ in range(20)]


@pytest.mark.parametrize("case", MATCH_CASES, ids=[case[0] for case in MATCH_CASES])
def test_matches_are_the_command_lines(case, rng, tmp_path):
    _, options, args, pool, make_names = case
    words = match_words(rng, pool, make_names)
    names = make_names(rng, words, pool)
    (tmp_path / "words").write_text("\n".join(words) + "\n")
    expected = cli(*args, "--match-file", str(tmp_path / "words"), stdin="\n".join(names) + "\n")
    assert len(expected) > 20
    matcher = typonaut.Matcher(words, **options)
    assert [as_dict(m) for m in matcher.filter(names)] == expected
    assert [as_dict(m) for name in names for m in matcher.match(name)] == expected


# Each record's fields by name, as typonaut-cli --format=tsv labels them.
LABEL_CASES = [
    ("deletion", lambda: next(typonaut.entries("cat")),
     {"text": "at", "round": "word", "series": "deletion", "p": 1, "q": None, "letter": None}),
    ("substitution", lambda: list(typonaut.entries("cat"))[4],
     {"text": "bat", "series": "substitution", "p": 1, "q": None, "letter": "b"}),
    ("insertion", lambda: list(typonaut.entries("cat"))[-4],
     {"text": "catz", "series": "insertion", "p": 4, "q": None, "letter": "z"}),
    ("exchange", lambda: list(typonaut.entries("cat"))[-1],
     {"text": "cta", "series": "exchange", "p": 2, "q": 3, "letter": None}),
    ("without spaces", lambda: list(typonaut.entries("a b"))[-1],
     {"text": "ba", "round": "nospace", "series": "exchange", "p": 1, "q": 2}),
    ("domain entry", lambda: list(typonaut.entries("ab.co.uk", domain=True))[-1],
     {"text": "ba.co.uk", "series": "exchange", "p": 1, "q": 2}),
    ("edit", lambda: typonaut.Matcher(["example.com"]).match("exampel.com")[0],
     {"word": "example.com", "entry": "exampel.com", "round": "word", "series": "exchange", "p": 6, "q": 7,
      "letter": None, "name": "exampel.com", "suffix": None}),
    ("subdomain", lambda: typonaut.Matcher(["paypal.com"], domain=True).match("Login.Paypa1.co.uk")[0],
     {"entry": "paypa1.co.uk", "series": "substitution", "p": 6, "letter": "1", "name": "Login.Paypa1.co.uk",
      "suffix": "co.uk"}),
    ("other suffix", lambda: typonaut.Matcher(["paypal.com"], domain=True).match("PAYPAL.NET")[0],
     {"entry": "paypal.net", "round": "word", "series": "suffix", "p": None, "q": None, "letter": None,
      "suffix": "net"}),
    ("confusable", lambda: typonaut.Matcher(["paypal.com"], domain=True, confusables=True).match(
        "xn--pypal-4ve.com")[0],
     {"entry": "p" + CYRILLIC_A + "ypal.com", "series": "confusable", "p": None, "letter": None}),
]


@pytest.mark.parametrize("case", LABEL_CASES, ids=[case[0] for case in LABEL_CASES])
def test_labels(case):
    _, record, expected = case
    record = record()
    assert {field: getattr(record, field) for field in expected} == expected
    assert type(record).__name__ in ("Entry", "Match")
    assert len(record) == (6 if isinstance(record, typonaut.Entry) else len(FIELDS))


CONTAINS_FIELDS = ("at", "how", "edits", "series2", "p2", "q2", "letter2", "readings", "score")
BRANDS = ["santander.com", "icloud.com", "docusign.com", "ebay.com", "amazon.com", "steamcommunity.com",
          "messenger.com", "whatsapp.com", "paypal.com"]
PHISHING = ["2015santander.com", "userid-icloud.com", "www.docusign.com.kwmgutterman.example.com",
            "cgi6.ebay.de.ws.example.com", "021-amazon-cloud.com", "steamcommyniity.com",
            "messanger.whatapp.com.example.com", "www.paypal.com", "ebay.paypal.com", "ebay.example.org",
            "paypa1.net", "example.net"]


@pytest.mark.parametrize("edits", [None, 0, 2])
@pytest.mark.parametrize("include_protected", [False, True])
def test_contains_gives_the_command_lines_records(edits, include_protected, tmp_path):
    allow = tmp_path / "allow.txt"
    allow.write_text("# ours\nexample.org\n")
    options = ["--domain", "--contains", f"--allow={allow}"]
    options += [f"--edits={edits}"] if edits is not None else []
    options += ["--include-protected"] if include_protected else []
    expected = cli(*options, "--match", *BRANDS, stdin="".join(name + "\n" for name in PHISHING))
    matcher = typonaut.Matcher(BRANDS, domain=True, contains=True, edits=edits, allow=["example.org"],
                               include_protected=include_protected)
    got = [{field: getattr(m, field) for field in FIELDS + CONTAINS_FIELDS} for m in matcher.filter(PHISHING)]
    assert got == expected
    assert any(m["how"] == "labels" for m in got) and any(m["how"] == "whole" for m in got)
    copy = pickle.loads(pickle.dumps(matcher))
    assert [tuple(m) for m in copy.filter(PHISHING)] == [tuple(m) for m in matcher.filter(PHISHING)]
    assert len(got) == 0 or len(matcher.match(PHISHING[0])[0]) == len(FIELDS)


def test_lookalikes_and_dictionary_give_the_command_lines_records(tmp_path):
    table = tmp_path / "table.txt"
    table.write_text("# ours\nq\ta\n", encoding="utf-8")
    words = tmp_path / "words.txt"
    words.write_text("Login\nqzx\nit's\n", encoding="utf-8")
    names = ["secure-3bay.com", "ebaylogin.com", "ebayqzx.com", "ebayzzz.com", "qmazon-help.com", "ébay.net"]
    for lookalikes, dictionary in [(None, None), (table, words)]:
        options = ["--domain", "--contains"]
        options += [f"--lookalikes={lookalikes}"] if lookalikes else []
        options += [f"--dictionary={dictionary}"] if dictionary else []
        expected = cli(*options, "--match", "ebay.com", "amazon.com", stdin="".join(n + "\n" for n in names))
        matcher = typonaut.Matcher(["ebay.com", "amazon.com"], domain=True, contains=True, lookalikes=lookalikes,
                                   dictionary=dictionary)
        got = [{field: getattr(m, field) for field in FIELDS + CONTAINS_FIELDS} for m in matcher.filter(names)]
        assert got == expected
        copy = pickle.loads(pickle.dumps(matcher))
        assert [tuple(m) for m in copy.filter(names)] == [tuple(m) for m in matcher.filter(names)]
    # The held table reads 3 as e; ours only q as a, and our words hold qzx.
    assert {m.name for m in typonaut.Matcher(["ebay.com"], domain=True, contains=True).filter(names)} >= {
        "secure-3bay.com", "ebaylogin.com", "ébay.net"}
    ours = typonaut.Matcher(["ebay.com", "amazon.com"], domain=True, contains=True, lookalikes=table,
                            dictionary=words)
    # 3bay is one edit of ebay between boundaries, read or not.
    assert {m.name for m in ours.filter(names)} == {"secure-3bay.com", "ebaylogin.com", "ebayqzx.com",
                                                    "qmazon-help.com", "ébay.net"}


def test_a_pickle_opens_the_files_it_was_made_with_from_another_folder(tmp_path, monkeypatch):
    (tmp_path / "table.txt").write_text("q\ta\n", encoding="utf-8")
    monkeypatch.chdir(tmp_path)
    matcher = typonaut.Matcher(["amazon.com"], domain=True, contains=True, lookalikes="table.txt")
    data = pickle.dumps(matcher)
    monkeypatch.chdir("/")
    assert [m.name for m in pickle.loads(data).filter(["qmazon-help.com"])] == ["qmazon-help.com"]


@pytest.mark.parametrize("options, error", [
    ({"lookalikes": "/nonexistent/table.txt"}, "cannot use the table of lookalikes: /nonexistent/table.txt: "),
    ({"dictionary": "/nonexistent/words"}, "cannot use the dictionary: /nonexistent/words: "),
    # A name that is no UTF-8 comes back as Python has it.
    ({"dictionary": "/nonexistent/\udcff"}, "cannot use the dictionary: /nonexistent/\udcff: "),
    ({"lookalikes": b"/nonexistent/\xff"}, "cannot use the table of lookalikes: /nonexistent/\udcff: "),
    ({"lookalikes": 3}, "lookalikes must be a file's name"),
])
def test_files_of_contains_that_cannot_be_used(options, error):
    with pytest.raises((ValueError, TypeError), match=error):
        typonaut.Matcher(["ebay.com"], domain=True, contains=True, **options)


@pytest.mark.parametrize("options, error", [
    ({"contains": True}, "--contains applies to --domain with --match or --match-file"),
    ({"domain": True, "edits": 1}, "--edits applies to --contains"),
    ({"domain": True, "contains": True, "edits": 3}, "--edits takes 0, 1 or 2, not 3"),
    ({"domain": True, "allow": []}, "--allow and --include-protected apply to --contains"),
])
def test_contains_options_that_cannot_go_together(options, error):
    with pytest.raises(ValueError, match=error):
        typonaut.Matcher(["ebay.com"], **options)


def test_without_contains_the_new_fields_are_none():
    match = typonaut.Matcher(["ebay.com"], domain=True).match("ebey.com")[0]
    assert all(getattr(match, field) is None for field in CONTAINS_FIELDS)


@pytest.mark.parametrize("case", MATCH_CASES, ids=[case[0] for case in MATCH_CASES])
def test_a_matcher_pickles_as_its_words_and_options(case, rng):
    _, options, _, pool, make_names = case
    words = match_words(rng, pool, make_names)
    names = make_names(rng, words, pool)
    matcher = typonaut.Matcher(words, **options)
    data = pickle.dumps(matcher)
    # Its words and options, not its index.
    assert len(data) < sum(len(word.encode()) + 8 for word in words) + 300
    copy = pickle.loads(data)
    assert (copy.words, repr(copy)) == (matcher.words, repr(matcher))
    found = list(copy.filter(names))
    assert found and found == list(matcher.filter(names))
    assert pickle.loads(pickle.dumps(found)) == found
    assert pickle.loads(pickle.dumps(list(typonaut.entries("ab")))) == list(typonaut.entries("ab"))


# name, the call, the exception it raises
BAD_INPUT = [
    ("word not a str", lambda: typonaut.entries(5), TypeError),
    ("word of bytes", lambda: typonaut.count(b"cat"), TypeError),
    ("empty word", lambda: typonaut.entries(""), ValueError),
    ("lone surrogate", lambda: typonaut.misspellings("ca\udc80t"), ValueError),
    ("empty alphabet", lambda: typonaut.entries("cat", alphabet=""), ValueError),
    ("reversed range", lambda: typonaut.count("cat", alphabet="z-a"), ValueError),
    ("repeated letter", lambda: typonaut.count("cat", alphabet="aba"), ValueError),
    # U+0000 as a letter would be read as none.
    ("NUL in the alphabet", lambda: typonaut.entries("cat", alphabet="a\0"), ValueError),
    ("NUL in a range", lambda: typonaut.Matcher(["cat"], alphabet="\0-a"), ValueError),
    ("alphabet not a str", lambda: typonaut.count("cat", alphabet=["a"]), TypeError),
    ("no domain name", lambda: typonaut.entries("pay pal.com", domain=True), ValueError),
    ("only a suffix", lambda: typonaut.count("co.uk", domain=True), ValueError),
    ("words not iterable", lambda: typonaut.Matcher(5), TypeError),
    ("one str for the words", lambda: typonaut.Matcher("paypal"), TypeError),
    ("protected word not a str", lambda: typonaut.Matcher(["cat", 5]), TypeError),
    ("empty protected word", lambda: typonaut.Matcher(["cat", ""]), ValueError),
    ("protected word no domain", lambda: typonaut.Matcher(["co.uk"], domain=True), ValueError),
    ("a file name for a domain", lambda: typonaut.Matcher(["names.txt"], domain=True), ValueError),
    ("no protected word", lambda: typonaut.Matcher([]), ValueError),
    ("matcher's empty alphabet", lambda: typonaut.Matcher(["cat"], alphabet=""), ValueError),
    ("name not a str", lambda: typonaut.Matcher(["cat"]).match(None), TypeError),
    ("name with a lone surrogate", lambda: typonaut.Matcher(["cat"]).match("\ud800"), ValueError),
    ("names not iterable", lambda: typonaut.Matcher(["cat"]).filter(5), TypeError),
    ("one str for the names", lambda: typonaut.Matcher(["cat"]).filter("cat"), TypeError),
    ("bad state", lambda: typonaut.Matcher.__new__(typonaut.Matcher).__setstate__(("x",)), ValueError),
    ("matcher never made", lambda: typonaut.Matcher.__new__(typonaut.Matcher).match("x"), AttributeError),
    ("iterator not from entries", lambda: type(typonaut.entries("a"))(), TypeError),
    # A NUL would end the file's name where the system reads it.
    ("NUL in a dictionary's name", lambda: typonaut.Matcher(["ebay.com"], domain=True, contains=True,
                                                            dictionary="/usr/share/dict/words\0.bak"), ValueError),
    ("NUL in a table's name", lambda: typonaut.Matcher(["ebay.com"], domain=True, contains=True,
                                                        lookalikes="/dev/null\0.bak"), ValueError),
    ("edits past any int", lambda: typonaut.Matcher(["ebay.com"], domain=True, contains=True, edits=2**70),
     ValueError),
]


@pytest.mark.parametrize("case", BAD_INPUT, ids=[case[0] for case in BAD_INPUT])
def test_bad_input_raises(case):
    _, call, error = case
    with pytest.raises(error):
        call()


# Wrong types are named as Python names them, not by pybind11's signatures.
NAMED_TYPE_ERRORS = [
    (lambda: typonaut.Matcher(None), "words must be an iterable of str, not NoneType"),
    (lambda: typonaut.Matcher(["cat"], domain="yes"), "domain must be bool, not str"),
    (lambda: typonaut.Matcher(["cat"], ignore_case=1), "ignore_case must be bool, not int"),
    (lambda: typonaut.Matcher(["ebay.com"], domain=True, contains=1), "contains must be bool, not int"),
    (lambda: typonaut.Matcher(["ebay.com"], domain=True, contains=True, include_protected=None),
     "include_protected must be bool, not NoneType"),
    (lambda: typonaut.Matcher(["cat"]).filter(None), "names must be an iterable of str, not NoneType"),
    (lambda: typonaut.Matcher(["cat"]).indexed(5), "names must be an iterable of str, not int"),
    (lambda: typonaut.entries("cat", unique=None), "unique must be bool, not NoneType"),
    (lambda: typonaut.count(None), "word must be str, not NoneType"),
]


@pytest.mark.parametrize("call, message", NAMED_TYPE_ERRORS, ids=[m for _, m in NAMED_TYPE_ERRORS])
def test_a_wrong_type_names_its_argument(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == message


def test_a_bad_name_in_filter_comes_after_the_matches_before_it():
    matcher = typonaut.Matcher(["cat"])
    found = matcher.filter(["cat", "bat", 5, "cat"])
    assert [m.name for m in itertools.islice(found, 2)] == ["cat", "bat"]
    with pytest.raises(TypeError):
        next(found)
    assert list(found) == []


def test_a_name_that_is_not_text_is_skipped_with_a_warning_and_the_rest_matched():
    # As typonaut-cli reports a line that is not UTF-8 and goes on.
    matcher = typonaut.Matcher(["cat"])
    with pytest.warns(UserWarning, match="^the name at position 2 is not valid text \\(a lone surrogate\\): skipped$"):
        found = [m.name for m in matcher.filter(["cat", "bat", "c\ud800t", "cot"])]
    assert found == ["cat", "bat", "cot"]
    with pytest.warns(UserWarning, match="position 1 "):
        assert [i for i, _ in matcher.indexed(["x", "\udc80", "cut"])] == [2]


# name as given, the name it is taken as: one line end off, as a line
LINE_ENDS = [("cta\n", "cta"), ("cta\r\n", "cta"), ("cta", "cta"), ("cta\n\n", "cta\n"), ("cta\r", "cta"),
             ("c\u00e9ta\n", "c\u00e9ta")]


@pytest.mark.parametrize("given, taken", LINE_ENDS, ids=[repr(g) for g, _ in LINE_ENDS])
def test_a_line_end_is_no_part_of_a_name(given, taken):
    # The command line's records of the name as a line of its own.
    expected = cli("--match", "-a", "a-z\u00e9", "cat", "ceta", stdin=taken + "\n") if "\n" not in taken else []
    matcher = typonaut.Matcher(["cat", "ceta"], alphabet="a-z\u00e9")
    for found in [list(matcher.filter([given])), matcher.match(given)]:
        assert [as_dict(m) for m in found] == expected
        assert all(m.name == taken for m in found) and (taken in ("cta", "c\u00e9ta")) == bool(found)


def test_the_lines_of_a_file_are_matched_as_the_command_line_matches_them(tmp_path):
    path = tmp_path / "names.txt"
    path.write_bytes(b"paypa1.com\nPAYPAL.NET\r\nexample.org\nhttps://paypa1.co.uk/login\n ebya.com\nebya.com:443\ntyponat.de")
    words = ["www.paypal.com", "https://ebay.com/", " typonaut "]
    with pytest.warns(UserWarning, match="'www.paypal.com' is protected as its domain without www."):
        matcher = typonaut.Matcher(words, domain=True)
    with open(path, newline="") as names:
        found = [as_dict(m) for m in matcher.filter(names)]
    assert found == cli("--domain", "--match", *words, stdin=path.read_bytes().decode())
    assert [m["name"] for m in found] == ["paypa1.com", "PAYPAL.NET", "https://paypa1.co.uk/login", " ebya.com",
                                          "ebya.com:443", "typonat.de"]
    assert [m["word"] for m in found] == ["www.paypal.com"] * 3 + ["https://ebay.com/"] * 2 + [" typonaut "]


def test_records_read_as_namedtuples():
    entry = next(typonaut.entries("cat"))
    match = typonaut.Matcher(["cat"]).match("cta")[0]
    assert typonaut.Entry._fields == ("text", "round", "series", "p", "q", "letter")
    assert typonaut.Match._fields == FIELDS
    assert entry._asdict() == {"text": "at", "round": "word", "series": "deletion", "p": 1, "q": None,
                               "letter": None}
    assert list(match._asdict()) == list(FIELDS) and match._asdict()["q"] == 3


def test_a_frame_of_contains_can_be_sorted_by_score():
    matcher = typonaut.Matcher(BRANDS, domain=True, contains=True)
    frame = matcher.frame(PHISHING)
    assert list(frame.columns) == ["index", *FIELDS, *CONTAINS_FIELDS]
    assert frame[list(FIELDS + CONTAINS_FIELDS)].astype(object).where(frame.notna(), None).to_dict("records") == [
        {field: getattr(m, field) for field in FIELDS + CONTAINS_FIELDS} for m in matcher.filter(PHISHING)]
    assert str(frame["score"].dtype) == "Int64"
    best = frame.sort_values("score", ascending=False)["name"].iloc[0]
    assert best == "www.docusign.com.kwmgutterman.example.com"
    empty = matcher.frame([])
    assert list(empty.columns) == list(frame.columns) and list(empty.dtypes) == list(frame.dtypes)


def test_a_frame_has_each_matchs_name_position_and_integers():
    pandas = pytest.importorskip("pandas")
    matcher = typonaut.Matcher(["paypal.com", "amazon.com"], domain=True)
    names = ["example.org", "paypa1.com", "x.de", "paypal.net", "amaz0n.com"]
    frame = matcher.frame(names)
    assert list(frame.columns) == ["index", *FIELDS]
    assert frame["index"].tolist() == [1, 3, 4]
    assert [names[i] for i in frame["index"]] == frame["name"].tolist()
    assert str(frame["index"].dtype) == "int64" and str(frame["p"].dtype) == "Int64"
    assert frame["p"].tolist() == [6, pandas.NA, 5]
    assert frame.drop(columns="index").to_dict("records") == [
        {k: (pandas.NA if v is None and k in "pq" else v) for k, v in as_dict(m).items()}
        for m in matcher.filter(names)]
    empty = matcher.frame([])
    assert list(empty.columns) == list(frame.columns) and list(empty.dtypes) == list(frame.dtypes)


def test_the_version_is_the_command_lines_and_in_the_metadata():
    import importlib.metadata
    import os
    import subprocess

    version = subprocess.run([os.environ["TYPONAUT_CLI"], "--version"], stdout=subprocess.PIPE, check=True)
    assert version.stdout.decode().splitlines()[0] == f"typonaut-cli (Typonaut) {typonaut.__version__}"
    assert importlib.metadata.version("typonaut") == typonaut.__version__


def test_an_error_of_the_names_comes_after_the_matches_before_it():
    def names():
        yield from ["cat", "dog", "cut"]
        raise RuntimeError("feed lost")

    found = typonaut.Matcher(["cat"]).filter(names())
    assert [m.name for m in itertools.islice(found, 2)] == ["cat", "cut"]
    with pytest.raises(RuntimeError, match="feed lost"):
        next(found)


def test_iterators_left_midway_let_go_of_what_they_hold():
    # A list of 5 * 10^11 entries: only what is read is made.
    long = typonaut.entries("ab" * 500_000)
    assert [e.text[:4] for e in itertools.islice(long, 2)] == ["baba", "aaba"]
    del long

    closed = []

    def names():
        try:
            while True:
                yield "cat"
        finally:
            closed.append(True)

    matcher = typonaut.Matcher(["cat"])
    found = matcher.filter(names())
    assert next(found).name == "cat"
    del found
    gc.collect()
    assert closed == [True]
    assert [m.entry for m in matcher.match("cta")] == ["cta"]


def test_threads_share_one_matcher():
    words = [f"{a}{b}{c}.com" for a in "pqrs" for b in "aeiou" for c in "mnl"]
    matcher = typonaut.Matcher(words, domain=True, confusables=True)
    names = [typo_name for word in words for typo_name in (word.replace("a", "4"), "www." + word, word.upper())]
    names *= 40
    expected = [as_dict(m) for m in matcher.filter(names)]
    single = [[as_dict(m) for m in matcher.match(name)] for name in names[:500]]
    results = {}
    start = threading.Barrier(8)

    def work(i):
        start.wait()
        if i % 2:
            results[i] = [as_dict(m) for m in matcher.filter(names)]
        else:
            results[i] = [[as_dict(m) for m in matcher.match(name)] for name in names[:500]]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(expected) > 1000
    assert all(results[i] == (expected if i % 2 else single) for i in range(8))


def test_threads_share_one_filter_iterator_and_get_each_match_once():
    matcher = typonaut.Matcher(["cat", "paypal"])
    names = [name for i in range(20000) for name in (f"ca{i % 7}t", "paypa1", "cta", "x")]
    expected = sorted(m.name for m in matcher.filter(names))
    found = matcher.filter(names)
    got, refused = [], []
    start = threading.Barrier(8)

    def work():
        start.wait()
        while True:
            try:
                match = next(found)
            except StopIteration:
                return
            except ValueError as error:
                refused.append(str(error))
                continue
            got.append(match.name)

    threads = [threading.Thread(target=work) for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(got) == expected
    assert set(refused) <= {"filter() iterator already executing"}


def test_a_filter_iterator_called_from_its_own_names_raises():
    matcher = typonaut.Matcher(["cat"])

    class Names:
        given = 0

        def __iter__(self):
            return self

        def __next__(self):
            self.given += 1
            if self.given == 2:
                next(found)
            if self.given > 3:
                raise StopIteration
            return "cta"

    found = matcher.filter(Names())
    with pytest.raises(ValueError, match="filter\\(\\) iterator already executing"):
        list(found)


def test_examples_of_the_documentation_hold():
    failures, tried = doctest.testmod(typonaut, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert tried > 0 and failures == 0


def test_help_shows_each_call_with_its_options():
    page = pydoc.render_doc(typonaut, renderer=pydoc.plaintext)
    for line in ["entries(word, *, alphabet=None, unique=False, domain=False)",
                 "count(word, *, alphabet=None, unique=False, domain=False)",
                 "class Matcher", "filter(", "class Entry", "class Match"]:
        assert line in page


def test_the_stub_has_what_the_module_has():
    stub = ast.parse((pathlib.Path(typonaut.__file__).parent / "__init__.pyi").read_text())
    functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}
    assert sorted(functions) + sorted(classes) == sorted(typonaut.__all__[:3]) + sorted(typonaut.__all__[3:])
    members = lambda name: [n.name for n in classes[name].body if isinstance(n, ast.FunctionDef)
                            and n.name != "_asdict"]
    for name, node in [*functions.items(), ("Matcher", next(n for n in classes["Matcher"].body if n.name == "__init__"))]:
        given = [a.arg for a in node.args.args + node.args.kwonlyargs if a.arg != "self"]
        assert given == list(inspect.signature(getattr(typonaut, name)).parameters)
    # Match's fields past the tuple's are attributes, in the stub too.
    assert tuple(members("Entry")) == typonaut.Entry.__match_args__
    assert tuple(members("Match")) == typonaut.Match.__match_args__ + CONTAINS_FIELDS
    assert all(hasattr(typonaut.Match, field) for field in CONTAINS_FIELDS)
    assert typonaut.Match.__match_args__ == FIELDS
    assert set(members("Matcher")) - {"__init__"} == {"words", "match", "filter", "indexed", "frame"}
    assert all(hasattr(typonaut.Entry, m) and hasattr(typonaut.Match, m) for m in ["_fields", "_asdict"])
    assert all(hasattr(typonaut.Matcher, m) for m in members("Matcher"))


def test_the_readme_examples_hold():
    readme = (pathlib.Path(__file__).parents[2] / "README.md").read_text()
    examples = [block.split("```")[0] for block in readme.split("```python\n")[1:] if ">>>" in block]
    assert examples
    for example in examples:
        test = doctest.DocTestParser().get_doctest(example, {}, "README", "README.md", 0)
        runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
        runner.run(test)
        assert runner.summarize(verbose=False) == (0, len(test.examples))
