"""A plain model of typonaut-cli's --contains (with --domain and a match),
written from its rules and not from the program's code.

Occurrences are found the slow, obvious way: every substring of the name's
base is looked up in the brand's list, and in the lists of the entries of
that list, both made whole in order. run() takes the command line (without
the program name) and standard input and gives a Result, as the model of
the other match options (typonaut_reference) does; the records it cannot
tell apart from today's are made by that model.

Needs Debian's python3-icu and publicsuffix.
"""

import os
import re
from dataclasses import dataclass, field
from functools import lru_cache

import icu

import typonaut_reference as base

NEW_FIELDS = ("at", "how", "edits", "series2", "p2", "q2", "letter2", "readings", "score")
FIELDS = base.FIELDS + NEW_FIELDS
LONG_BRAND = 7                 # from this many code points on: two edits, and no boundary needed
BOUNDARY = set(".-0123456789")
DEFAULT_LOOKALIKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                                  "lookalikes.txt")

_MARKS = icu.Transliterator.createInstance("NFD; [:Mn:] Remove; NFC")


@dataclass
class Knobs:
    """What the false-alarm controls could be, for measuring defaults other
    than the rules' (the defaults here are the rules).

    A brand of n code points gets the edits of the last (length, edits,
    edits_between) with length <= n: edits_between where the occurrence
    has a boundary at both ends, edits elsewhere. Brands shorter than
    long_from count only where `boundary` says (either end, both ends,
    anywhere: none). With edits_at_boundary an occurrence with edits needs
    a boundary at either end whatever the brand's length; with dictionary,
    a short brand counts only when the letters glued to it are words of
    DICTIONARY (of at least min_word letters), and for every brand a run of
    letters that is a word, or a typo that is one, reads as that word; with
    between_before_suffix, a short brand's edits_between hold only in T's
    last label or in front of a public suffix. With edges, a short brand
    whose edit replaces its first letter where letters are glued before
    it, or its last where letters are glued after, does not count."""
    edits: list = field(default_factory=lambda: [(0, 0, 1), (5, 1, 1), (LONG_BRAND, 1, 2), (10, 2, 2)])
    long_from: int = LONG_BRAND
    boundary: str = "none"            # either, both, none
    edits_at_boundary: bool = False
    dictionary: bool = True
    min_word: int = 3
    between_before_suffix: bool = True
    edges: bool = True


KNOBS = Knobs()
DICTIONARY = "/usr/share/dict/words"
_dictionary_path = None                # --dictionary, for the run at hand


# --- Lists ----------------------------------------------------------------------

def entries(word, alphabet):
    """The entries of word's list in order, without their origins."""
    n = len(word)
    for p in range(n):
        yield word[:p] + word[p + 1:]
    for p in range(n):
        for letter in alphabet:
            yield word[:p] + letter + word[p + 1:]
    for p in range(n + 1):
        for letter in alphabet:
            yield word[:p] + letter + word[p:]
    for p in range(n - 1):
        for q in range(p + 1, n):
            chars = list(word)
            chars[p], chars[q] = chars[q], chars[p]
            yield "".join(chars)


@lru_cache(maxsize=64)
def one_edit(word, alphabet):
    return base.first_occurrences(word, alphabet)


@lru_cache(maxsize=40)
def two_edits(word, alphabet):
    """Each string of the lists of the entries of word's list, with the
    first entry (in list order) whose list holds it."""
    first = {}
    seen = set()
    for e in entries(word, alphabet):
        if e in seen:
            continue
        seen.add(e)
        for s in entries(e, alphabet):
            if s not in first:
                first[s] = e
    return first


# --- Lookalikes -----------------------------------------------------------------

def load_lookalikes(path):
    """glyphs -> reading, the first line of a glyph winning."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            glyphs, tab, reading = line.partition("\t")
            if not tab:
                continue
            reading = reading.split("\t")[0].split(" #")[0].strip()
            if glyphs and reading:
                table.setdefault(glyphs, reading)
    return table


@dataclass
class Unit:
    """A piece of T read as one: its code points start..end (0-based,
    inclusive) and what it reads as."""
    start: int
    end: int
    original: str
    read: str


def read_units(t, table):
    """T cut into units, marks removed first, then the table's glyphs,
    longest first, left to right, without overlap."""
    stripped = []                       # (character, index in t)
    for i, ch in enumerate(t):
        s = _MARKS.transliterate(ch)
        if s == "" and stripped:
            # A mark left on its own goes with the letter before it.
            last_char, (first_i, _) = stripped[-1]
            stripped[-1] = (last_char, (first_i, i))
            continue
        for c in s:
            stripped.append((c, (i, i)))
    glyphs = sorted(table, key=len, reverse=True)
    text = "".join(c for c, _ in stripped)
    units = []
    p = 0
    while p < len(text):
        for g in glyphs:
            if text.startswith(g, p):
                span = [stripped[k][1] for k in range(p, p + len(g))]
                read, step = table[g], len(g)
                break
        else:
            span = [stripped[p][1]]
            read, step = text[p], 1
        start, end = span[0][0], span[-1][1]
        units.append(Unit(start, end, t[start:end + 1], read))
        p += step
    return units


# --- Occurrences ----------------------------------------------------------------

@dataclass
class Occurrence:
    i: int            # 1-based, inclusive, code points of T
    j: int
    edits: int
    readings: list    # (glyphs, reading)
    how: str
    read: str         # the text looked up in the lists

    def rank(self):
        return (self.edits, len(self.readings), self.how != "labels", self.i, self.j)


def how_it_stands(t, i, j):
    whole_labels = ((i == 1 or t[i - 2] == ".") and j < len(t) and t[j] == "."
                    and t[i - 1] != "." and t[j - 1] != ".")
    return "labels" if whole_labels else "part"


def at_boundary(t, i, j, rule="either"):
    before = i == 1 or t[i - 2] in BOUNDARY
    after = j == len(t) or t[j] in BOUNDARY
    return {"either": before or after, "both": before and after, "none": True}[rule]


@lru_cache(maxsize=4)
def dictionary_words(min_word, path=None):
    with open(path or DICTIONARY, encoding="utf-8") as f:
        return frozenset(w for w in (line.strip().lower() for line in f)
                         if len(w) >= min_word and w.isascii() and w.isalpha())


def splits_into_words(text, words):
    """Whether text is words, digits and hyphens, one after the other."""
    pieces = [p for p in re.split(r"[-0-9]+", text) if p]
    for p in pieces:
        ends = {0}                        # where a split of p so far can end
        for k in range(1, len(p) + 1):
            if any(p[a:k] in words for a in ends if a < k):
                ends.add(k)
        if len(p) not in ends:
            return False
    return True


def glued_letters_are_words(t, i, j):
    """Whether the letters glued to T[i..j] on either side (up to a dot,
    hyphen or digit) are dictionary words."""
    words = dictionary_words(KNOBS.min_word, _dictionary_path)
    start = i - 1
    while start > 0 and t[start - 1] not in BOUNDARY:
        start -= 1
    end = j
    while end < len(t) and t[end] not in BOUNDARY:
        end += 1
    return splits_into_words(t[start:i - 1], words) and splits_into_words(t[j:end], words)


def before_suffix(t, i, j):
    """Whether T[i..j] is in T's last label or followed by a label that is
    a public suffix (`ad0be.com.example.net`)."""
    if "." not in t[i - 1:]:
        return True
    rest = t[j:]
    # A listed suffix: every single label is one by the default rule.
    kind = base._suffix_table().get(rest[1:].split(".")[0]) if rest.startswith(".") else None
    return kind is not None and not kind & base._EXCEPTION


def counts(t, i, j, n, edits, inside):
    """Whether an occurrence at i..j of a brand of n code points counts,
    with at most inside edits unless it has a boundary at both ends."""
    if edits > inside and not (at_boundary(t, i, j, "both")
                               and (not KNOBS.between_before_suffix or n >= KNOBS.long_from
                                    or before_suffix(t, i, j))):
        return False
    if n < KNOBS.long_from and not at_boundary(t, i, j, KNOBS.boundary):
        return False
    if edits and KNOBS.edits_at_boundary and not at_boundary(t, i, j):
        return False
    if n < KNOBS.long_from and KNOBS.dictionary and not glued_letters_are_words(t, i, j):
        return False
    return True


def reads_as_words(t, i, j, edits, read):
    """Whether T[i..j], without the boundaries at either end that its
    reading `read` has there too (a digit read as a letter is none),
    stands inside a run of letters that is a dictionary word (and is not
    the brand as it stands, the whole run), or with edits is a word
    itself: then it reads as that word."""
    marks = "".join(BOUNDARY)
    first, last = i - 1, j
    for _ in range(len(read) - len(read.lstrip(marks))):
        if first < last and t[first] in BOUNDARY:
            first += 1
    for _ in range(len(read) - len(read.rstrip(marks))):
        if last > first and t[last - 1] in BOUNDARY:
            last -= 1
    letters = t[first:last]
    if not letters or any(c in BOUNDARY for c in letters):
        return False
    words = dictionary_words(KNOBS.min_word, _dictionary_path)
    start = first
    while start > 0 and t[start - 1] not in BOUNDARY:
        start -= 1
    end = last
    while end < len(t) and t[end] not in BOUNDARY:
        end += 1
    if t[start:end].lower() in words and not (edits == 0 and start == i - 1 and end == j):
        return True
    return edits > 0 and letters.lower() in words


def edge_replaced(t, i, j, read, brand, alphabet, edits):
    """Whether an edit of brand that read (the text looked up) shows
    replaces the brand's first letter with letters glued before T[i..j],
    or its last with letters glued after."""
    glued_before = i > 1 and t[i - 2] not in BOUNDARY
    glued_after = j < len(t) and t[j] not in BOUNDARY
    if edits == 1:
        steps = [(brand, one_edit(brand, alphabet)[read])]
    elif edits == 2:
        middle = two_edits(brand, alphabet)[read]
        steps = [(brand, one_edit(brand, alphabet)[middle]), (middle, one_edit(middle, alphabet)[read])]
    else:
        steps = []
    return any(o.series == "substitution" and ((glued_before and o.p == 1) or (glued_after and o.p == len(w)))
               for w, o in steps)


def default_edits(n):
    """(edits, edits with a boundary at both ends) for a brand of n."""
    return [(e, between) for length, e, between in KNOBS.edits if length <= n][-1]


def edits_of(s, brand, alphabet, allowed):
    if s == brand:
        return 0
    if allowed >= 1 and s in one_edit(brand, alphabet):
        return 1
    if allowed >= 2 and s in two_edits(brand, alphabet):
        return 2
    return None


class Pieces:
    """The substrings of T as it stands (no readings) and as read, by
    length: (text, i, j, readings used), i and j 1-based code points of T."""

    def __init__(self, t, table):
        self.t = t
        self.passes = [[Unit(k, k, c, c) for k, c in enumerate(t)]]
        if table is not None:
            self.passes.append(read_units(t, table))
        self.by_length = {}

    def of_length(self, length):
        if length not in self.by_length:
            found = []
            for units in self.passes:
                for a in range(len(units)):
                    # A unit may read as more than one character: the text
                    # of units a..b is cut only at unit ends.
                    text, b = "", a
                    while b < len(units) and len(text) < length:
                        text += units[b].read
                        b += 1
                    if len(text) == length:
                        used = [(u.original, u.read) for u in units[a:b] if u.original != u.read]
                        found.append((text, units[a].start + 1, units[b - 1].end + 1, used))
            self.by_length[length] = found
        return self.by_length[length]


def best_occurrence(pieces, brand, alphabet, allowed, inside=None):
    """The best occurrence of brand in T, or None."""
    inside = allowed if inside is None else inside
    t, n = pieces.t, len(brand)
    best = None
    for length in range(max(1, n - allowed), n + allowed + 1):
        for text, i, j, used in pieces.of_length(length):
            edits = edits_of(text, brand, alphabet, allowed)
            if edits is None:
                continue
            if not counts(t, i, j, n, edits, inside):
                continue
            # Two letters or one are no brand's, whatever they were made from.
            if edits and len(text) < 3:
                continue
            if KNOBS.dictionary and reads_as_words(t, i, j, edits, text):
                continue
            if KNOBS.edges and n < KNOBS.long_from and edge_replaced(t, i, j, text, brand, alphabet, edits):
                continue
            o = Occurrence(i, j, edits, used, how_it_stands(t, i, j), text)
            if best is None or o.rank() < best.rank():
                best = o
    return best


def score(edits, readings, how, n):
    return max(0, 100 - 25 * edits - 10 * readings - (15 if how == "part" else 0)
               - (10 if n < LONG_BRAND else 0))


def containment_record(word, brand, line, suffix, t, o, alphabet):
    rec = {"word": word, "entry": t[o.i - 1:o.j], "round": "word", "series": "contains",
           "p": None, "q": None, "letter": None, "name": line, "suffix": suffix,
           "at": f"{o.i}-{o.j}", "how": o.how, "edits": o.edits, "series2": None, "p2": None,
           "q2": None, "letter2": None,
           "readings": ",".join(f"{g}>{r}" for g, r in o.readings) or None,
           "score": score(o.edits, len(o.readings), o.how, len(brand))}
    if o.edits == 1:
        first = one_edit(brand, alphabet)[o.read]
    elif o.edits == 2:
        middle = two_edits(brand, alphabet)[o.read]
        first = one_edit(brand, alphabet)[middle]
        second = one_edit(middle, alphabet)[o.read]
        rec.update(series2=second.series, p2=second.p, q2=second.q, letter2=second.letter)
    if o.edits:
        rec.update(round=first.round, series=first.series, p=first.p, q=first.q, letter=first.letter)
    return rec


def whole_name_record(rec, n):
    """Today's record with the new fields; its score, which the rules leave
    open, is checked apart (see score_of_whole_name)."""
    edits = 1 if rec["series"] not in ("suffix", "confusable") else 0
    return dict(rec, at=None, how="whole", edits=edits, series2=None, p2=None, q2=None,
                letter2=None, readings=None, score=("whole", score(edits, 0, "whole", n)))


# --- Command line ---------------------------------------------------------------

@dataclass
class ContainsOptions:
    contains: bool = False
    edits: int = None
    allow: str = None
    include_protected: bool = False
    lookalikes: str = None
    dictionary: str = None


def split_options(args):
    """The --contains options apart from the rest, which the model of the
    other match options reads."""
    c = ContainsOptions()
    rest = []
    for k, a in enumerate(args):
        if a == "--":
            rest.extend(args[k:])
            break
        name, eq, value = a.partition("=")
        if a == "--contains":
            c.contains = True
        elif a == "--include-protected":
            c.include_protected = True
        elif name == "--edits" and eq:
            if value not in ("0", "1", "2"):
                raise base.UsageError("bad --edits")
            c.edits = int(value)
        elif name == "--allow" and eq:
            c.allow = value
        elif name == "--lookalikes" and eq:
            c.lookalikes = value
        elif name == "--dictionary" and eq:
            c.dictionary = value
        else:
            rest.append(a)
    return c, rest


def domain_form(line, o):
    c = base.compared_form(line, o)
    return c[:-1] if c.endswith(".") else c


def is_under(name, domains):
    return any(name == d or name.endswith("." + d) for d in domains)


def _records(o, c, words, protected, allowed, table, line):
    name = domain_form(line, o)
    t, suffix = base.split_domain(name)
    quiet = (not c.include_protected and is_under(name, protected)) or is_under(name, allowed)
    records = []
    pieces = Pieces(t, table)
    whole = {rec["word"]: rec for rec in base._match_records(o, words, line)}
    for word, _, (brand, _) in words.items:
        if word in whole:
            records.append(whole_name_record(whole[word], len(brand)))
            continue
        if quiet or not t:
            continue
        inside, between = (c.edits, c.edits) if c.edits is not None else default_edits(len(brand))
        o_best = best_occurrence(pieces, brand, o.alphabet, max(inside, between), inside)
        if o_best:
            records.append(containment_record(word, brand, line, suffix, t, o_best, o.alphabet))
    return records


def run(args, stdin=b"", readings=True):
    """What `typonaut-cli ARGS < STDIN` writes, as a Result: records as
    dicts of FIELDS in Result.records, one list a name line. Without
    readings, names are taken only as they stand (a program that has no
    lookalikes yet)."""
    try:
        c, rest = split_options(args)
        o = base.parse(rest)
        if not c.contains or not o.domain or not o.matching:
            raise base.UsageError("--contains needs --domain and a match")
    except base.UsageError as e:
        return base.Result(b"", [f"{base.PROGRAM}: {e}", base.TRY_HELP], 2, True)
    result = base.Result()
    entries_given = []
    for kind, value, number in base._command_line_words(rest):
        if kind == "argument":
            entries_given.append((f"argument {number}", value.encode("utf-8", "surrogateescape")))
        else:
            with open(value, "rb") as word_file:
                for n, raw in base._lines_of(word_file.read()):
                    entries_given.append((f"{value}: line {n}", raw))
    words = base._Words(o, entries_given, result)
    protected = [domain_form(w, o) for w, _, _ in words.items]
    allowed = []
    if c.allow:
        with open(c.allow, encoding="utf-8") as f:
            allowed = [domain_form(line.strip(), o) for line in f
                       if line.strip() and not line.lstrip().startswith("#")]
    global _dictionary_path
    _dictionary_path = c.dictionary
    path = c.lookalikes or DEFAULT_LOOKALIKES
    table = (load_lookalikes(path) if os.path.exists(path) else {}) if readings else None
    result.records = []
    for number, raw in base._lines_of(stdin):
        if raw == b"":
            continue
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError:
            result.errors.append(f"{base.PROGRAM}: line {number}: not valid UTF-8")
            result.status = 1
            continue
        result.records.append((line, _records(o, c, words, protected, allowed, table, line)))
    return result


def field_text(value):
    """A record's value as the TSV output writes it."""
    if isinstance(value, tuple):            # ("whole", score): either way
        return value
    return base._tsv(value)
