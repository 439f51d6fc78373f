"""A plain model of typonaut-cli's list and match modes with -i, --idn,
--domain and --confusables, written from their documented behaviour and
not from the program's code.

Everything is done the slow, obvious way: a word's list is made whole, in
order, and a first occurrence is the first entry equal to it. run() takes
the command line (without the program name) and standard input and gives
what the program is to write: standard output, the error lines and the
exit status.

Needs Debian's python3-icu and publicsuffix.
"""

import json
import re
from dataclasses import dataclass, field
from functools import lru_cache

import icu

PROGRAM = "typonaut-cli"
PSL_PATH = "/usr/share/publicsuffix/public_suffix_list.dat"
TRY_HELP = f"Try '{PROGRAM} --help' for more information."

LOWER = [chr(c) for c in range(ord("a"), ord("z") + 1)]
LDH = LOWER + [chr(c) for c in range(ord("0"), ord("9") + 1)] + ["-"]
DOMAIN_ALPHABET = LDH + ["."]

FIELDS = ("word", "entry", "round", "series", "p", "q", "letter", "name", "suffix")

_IDNA = icu.IDNA(icu.IDNA.USE_STD3_RULES | icu.IDNA.CHECK_BIDI | icu.IDNA.CHECK_CONTEXTJ
                 | icu.IDNA.CHECK_NONTRANSITIONAL_TO_UNICODE)
_SPOOF = icu.SpoofChecker()


def to_unicode(s):
    """UTS #46 ToUnicode of s, or None when it reports any error."""
    info = icu.IDNAInfo()
    result = str(_IDNA.nameToUnicode(s, info))
    return result if info.errors() == 0 else None


def to_ascii(s):
    info = icu.IDNAInfo()
    result = str(_IDNA.nameToASCII(s, info))
    return result if info.errors() == 0 else None


def fold(s):
    return str(icu.UnicodeString(s).foldCase())


def key(s):
    return fold(_SPOOF.getSkeleton(0, fold(s)))


# --- Public Suffix List -------------------------------------------------------

_RULE, _WILDCARD, _EXCEPTION = 1, 2, 4


@lru_cache(maxsize=None)
def _suffix_table():
    """Each name of a rule with how it stands in the list: as a rule, as the
    parent of a wildcard (`*.ck` gives `ck`), as an exception (`!www.ck`).
    Non-ASCII rules are also kept in ACE form, as libpsl keeps them."""
    table = {}
    with open(PSL_PATH, encoding="utf-8") as list_file:
        for line in list_file:
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            rule = line.split()[0]
            if rule.startswith("!"):
                name, kind = rule[1:], _EXCEPTION
            elif rule.startswith("*."):
                name, kind = rule[2:], _WILDCARD
            else:
                name, kind = rule, _RULE
            names = [name]
            if not name.isascii():
                ace = to_ascii(name)
                if ace is not None:
                    names.append(ace)
            for n in names:
                table[n] = table.get(n, 0) | kind
    return table


def is_public_suffix(domain):
    """libpsl's test: a single label is one (the default rule `*`), so is a
    rule that is no exception, the parent of a wildcard, and a name one
    label under such a parent. Unlike libpsl, a leading empty label is not
    skipped: a suffix is made of whole labels, so that of `paypal..com` is
    `com`, not `.com`."""
    if "." not in domain:
        return True
    table = _suffix_table()
    kind = table.get(domain)
    if kind is not None:
        return not kind & _EXCEPTION
    parent = domain.split(".", 1)[1]
    return bool(table.get(parent, 0) & _WILDCARD)


def public_suffix(domain):
    """The longest public suffix, tried from the left as
    psl_unregistrable_domain does, on at most the last nine labels."""
    dots = [i for i, c in enumerate(domain) if c == "."]
    if len(dots) > 8:
        domain = domain[dots[-9] + 1:]
    while not is_public_suffix(domain):
        domain = domain.split(".", 1)[1]
    return domain


def is_listed(suffix):
    """Whether a rule of the list names a suffix, not only the default
    rule `*` that makes any last label one."""
    if "." in suffix:
        return is_public_suffix(suffix)
    kind = _suffix_table().get(suffix)
    return kind is not None and not kind & _EXCEPTION


def split_domain(c):
    """(base, suffix) of a compared form under --domain."""
    if c.endswith("."):
        c = c[:-1]
    suffix = public_suffix(c)
    if c == suffix:
        return "", suffix
    return c[:len(c) - len(suffix) - 1], suffix


def is_host_part(t):
    return all(label and not label.startswith("-") and not label.endswith("-")
               for label in t.split("."))


def tails(base):
    labels = base.split(".")
    return [".".join(labels[i:]) for i in range(len(labels))]


# --- Lists ----------------------------------------------------------------------

@dataclass(frozen=True)
class Origin:
    round: str
    series: str
    p: int = None
    q: int = None
    letter: str = None


def misspellings(word, alphabet):
    """The list of word in order: (entry, origin) pairs."""
    rounds = [("word", word)]
    if " " in word:
        rounds.append(("nospace", word.replace(" ", "")))
    for name, w in rounds:
        n = len(w)
        for p in range(1, n + 1):
            yield w[:p - 1] + w[p:], Origin(name, "deletion", p)
        for p in range(1, n + 1):
            for letter in alphabet:
                yield w[:p - 1] + letter + w[p:], Origin(name, "substitution", p, None, letter)
        for p in range(1, n + 2):
            for letter in alphabet:
                yield w[:p - 1] + letter + w[p - 1:], Origin(name, "insertion", p, None, letter)
        for p in range(1, n):
            for q in range(p + 1, n + 1):
                chars = list(w)
                chars[p - 1], chars[q - 1] = chars[q - 1], chars[p - 1]
                yield "".join(chars), Origin(name, "exchange", p, q)


@lru_cache(maxsize=256)
def first_occurrences(word, alphabet):
    first = {}
    for entry, origin in misspellings(word, alphabet):
        first.setdefault(entry, origin)
    return first


# --- Command line ---------------------------------------------------------------

class UsageError(Exception):
    pass


def parse_alphabet(text):
    if text == "lower":
        return tuple(LOWER)
    if text == "ldh":
        return tuple(LDH)
    chars, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            chars.append(text[i + 1])
            i += 2
        elif i + 2 < len(text) and text[i + 1] == "-":
            first, last = ord(text[i]), ord(text[i + 2])
            if first > last:
                raise UsageError("reversed range")
            chars.extend(chr(c) for c in range(first, last + 1))
            i += 3
        else:
            chars.append(text[i])
            i += 1
    if not chars or len(set(chars)) != len(chars):
        raise UsageError("bad alphabet")
    return tuple(chars)


@dataclass
class Options:
    ignore_case: bool = False
    idn: bool = False
    domain: bool = False
    confusables: bool = False
    bytes: bool = False
    count: bool = False
    unique: bool = False
    crlf: bool = False
    match: bool = False
    format: str = "lines"
    alphabet: tuple = None
    sources: list = field(default_factory=list)
    matching: bool = False
    operands: list = field(default_factory=list)


_SHORT = {"i": "ignore_case", "b": "bytes", "c": "count", "u": "unique", "m": "match"}
_LONG = {"--ignore-case": "ignore_case", "--idn": "idn", "--domain": "domain",
         "--confusables": "confusables", "--bytes": "bytes", "--count": "count",
         "--unique": "unique", "--crlf": "crlf", "--match": "match"}
_WITH_VALUE = {"--format": "format", "--alphabet": "alphabet", "--match-file": "match_file"}


def parse(args):
    o = Options()
    alphabet_text = None
    i = 0

    def take(name, value):
        nonlocal alphabet_text
        if name == "format":
            if value not in ("lines", "tsv", "jsonl"):
                raise UsageError("bad format")
            o.format = value
        elif name == "alphabet":
            alphabet_text = value
        else:
            o.sources.append(("file", value))

    while i < len(args):
        a = args[i]
        i += 1
        if a == "--":
            o.operands.extend(args[i:])
            break
        if a.startswith("--"):
            name, eq, value = a.partition("=")
            if name in _LONG and not eq:
                setattr(o, _LONG[name], True)
            elif name in _WITH_VALUE:
                if not eq:
                    if i == len(args):
                        raise UsageError("missing value")
                    value = args[i]
                    i += 1
                take(_WITH_VALUE[name], value)
            else:
                raise UsageError("unrecognized option")
        elif a.startswith("-") and len(a) > 1:
            j = 1
            while j < len(a):
                c = a[j]
                j += 1
                if c in _SHORT:
                    setattr(o, _SHORT[c], True)
                elif c in "af":
                    value = a[j:]
                    if not value:
                        if i == len(args):
                            raise UsageError("missing value")
                        value = args[i]
                        i += 1
                    take("alphabet" if c == "a" else "match_file", value)
                    break
                else:
                    raise UsageError("invalid option")
        else:
            o.operands.append(a)
    if o.domain:
        o.ignore_case = o.idn = True
    if o.bytes and (o.ignore_case or o.idn or o.domain or o.confusables):
        raise UsageError("--bytes with a Unicode option")
    o.matching = matching = o.match or any(kind == "file" for kind, _ in o.sources)
    if o.confusables and not matching:
        raise UsageError("--confusables in list mode")
    if o.unique and matching:
        raise UsageError("--unique with --match")
    if o.operands and not o.match and matching:
        raise UsageError("extra operand")
    if alphabet_text is not None:
        o.alphabet = parse_alphabet(alphabet_text)
    elif o.domain:
        o.alphabet = tuple(DOMAIN_ALPHABET)
    else:
        o.alphabet = tuple(LOWER)
    return o


def _command_line_words(args):
    """Operands and -f files in the order they stand (words of a file in
    its place), as (word, where) with where the error prefix."""
    words = []
    operand_number = 0
    only_operands = False
    i = 0
    while i < len(args):
        a = args[i]
        i += 1
        if only_operands or not a.startswith("-") or a == "-":
            operand_number += 1
            words.append(("argument", a, operand_number))
            continue
        if a == "--":
            only_operands = True
            continue
        if a.startswith("--"):
            name, eq, value = a.partition("=")
            if name in _WITH_VALUE and not eq:
                value = args[i]
                i += 1
            if name == "--match-file":
                words.append(("file", value, None))
            continue
        j = 1
        while j < len(a):
            c = a[j]
            j += 1
            if c in "af":
                value = a[j:]
                if not value:
                    value = args[i]
                    i += 1
                if c == "f":
                    words.append(("file", value, None))
                break
    return words


# --- Results --------------------------------------------------------------------

@dataclass
class Result:
    stdout: bytes = b""
    errors: list = field(default_factory=list)   # stderr lines, without the newline
    status: int = 0
    usage_error: bool = False


class _Writer:
    def __init__(self, o):
        self.o = o
        self.end = "\r\n" if o.crlf else "\n"
        self.out = []

    def line(self, text):
        self.out.append(text + self.end)

    def header(self):
        if self.o.format == "tsv" and not self.o.count:
            self.line("\t".join(FIELDS))

    def record(self, rec):
        if self.o.format == "tsv":
            self.line("\t".join(_tsv(rec[f]) for f in FIELDS))
        else:
            self.line(json.dumps({f: rec[f] for f in FIELDS}, ensure_ascii=False,
                                 separators=(",", ":")))

    def bytes(self):
        return "".join(self.out).encode("utf-8")


def _tsv(value):
    if value is None:
        return ""
    value = str(value)
    return (value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def _record(word, entry, origin, name=None, suffix=None):
    return {"word": word, "entry": entry, "round": origin.round, "series": origin.series,
            "p": origin.p, "q": origin.q, "letter": origin.letter, "name": name,
            "suffix": suffix}


BLANKS = " \t\n\v\f\r"
BOM = b"\xef\xbb\xbf"


def host_of(text):
    """A domain or name as users write them: without the blanks around it,
    and of a URL (scheme://user@host:port/path) or host:port the host."""
    text = text.strip(BLANKS)
    url = re.match(r"[A-Za-z][A-Za-z0-9+.-]*://", text)
    if url:
        text = re.split(r"[/?#]", text[url.end():], maxsplit=1)[0].rpartition("@")[2]
    text = re.split(r"[/?#]", text, maxsplit=1)[0]
    if text.count(":") == 1:
        host, _, port = text.partition(":")
        if port and all(c in "0123456789" for c in port):
            text = host
    return text


def compared_form(line, o):
    c = host_of(line) if o.domain else line
    if o.idn:
        decoded = to_unicode(line)
        if decoded is not None:
            c = decoded
    if o.ignore_case:
        c = fold(c)
    return c


def _domain_word(c):
    """(base, suffix) of a protected word, or the complaint about it."""
    name = c[:-1] if c.endswith(".") else c
    # ICU takes a last empty label for the root; a second trailing dot
    # is an empty label all the same.
    if to_ascii(name) is None or "" in name.split("."):
        return None, "is not a domain name"
    if "." not in name:
        # A brand alone, under any suffix, unless the list names it.
        if is_listed(name):
            return None, "is a public suffix, not a domain under one"
        return (name, ""), None
    base, suffix = split_domain(c)
    if not base:
        return None, "is a public suffix, not a domain under one"
    if not is_listed(suffix):
        return None, ("ends in no suffix of the Public Suffix List: a file name? "
                      "(names are read from standard input)")
    if base.startswith("www."):
        return (base[4:], suffix), "www"
    return (base, suffix), None


def _lines_of(data):
    """(line number, bytes) of each line; a last line without a newline
    counts too."""
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return list(enumerate(lines, 1))


class _Words:
    """The protected words (or, in list mode, the words), checked."""

    def __init__(self, o, entries, result):
        self.items = []          # (word as given, compared form, domain split or None)
        seen = set()
        for where, raw in entries:
            if raw in seen and o.matching:
                continue
            seen.add(raw)
            try:
                word = raw.decode("utf-8") if isinstance(raw, bytes) else raw
            except UnicodeDecodeError:
                result.errors.append(f"{PROGRAM}: {where}: not valid UTF-8")
                result.status = 1
                continue
            if word == "":
                result.errors.append(f"{PROGRAM}: {where}: empty word: you must enter word")
                result.status = 1
                continue
            c = compared_form(word, o)
            split = None
            if o.domain:
                split, complaint = _domain_word(c)
                if complaint == "www":
                    result.errors.append(f"{PROGRAM}: {where}: '{word}' is protected as its domain "
                                         "without www., which covers its hosts")
                elif complaint:
                    result.errors.append(f"{PROGRAM}: {where}: '{word}' {complaint}")
                    result.status = 1
                    continue
            self.items.append((word, c, split))


def _match_records(o, words, line):
    c = compared_form(line, o)
    records = []
    if not o.domain:
        for word, cw, _ in words.items:
            origin = first_occurrences(cw, o.alphabet).get(c)
            if origin is None and o.confusables and key(c) == key(cw):
                origin = Origin("word", "confusable")
            if origin is not None:
                records.append(_record(word, c, origin, line))
        return records
    base, suffix = split_domain(c)
    candidates = [t for t in tails(base) if is_host_part(t)] if base else []
    for word, _, (p_base, p_suffix) in words.items:
        first = first_occurrences(p_base, o.alphabet)
        found = None
        for t in candidates:
            if t == p_base and suffix != p_suffix:
                found = t, Origin("word", "suffix")
            elif t in first:
                found = t, first[t]
            if found:
                break
        if found is None and o.confusables:
            wanted = key(p_base)
            for t in candidates:
                if key(t) == wanted:
                    found = t, Origin("word", "confusable")
                    break
        if found:
            t, origin = found
            records.append(_record(word, t + "." + suffix, origin, line, suffix))
    return records


def _match(o, entries, stdin, result):
    words = _Words(o, entries, result)
    if not words.items:
        result.errors.append(f"{PROGRAM}: no protected word: nothing to match names against")
        result.status = 1
        return
    w = _Writer(o)
    if o.format != "lines":
        w.header()
    counted = 0
    for number, raw in _lines_of(stdin):
        if raw == b"":
            continue
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError:
            result.errors.append(f"{PROGRAM}: line {number}: not valid UTF-8")
            result.status = 1
            continue
        records = _match_records(o, words, line)
        if o.format == "lines":
            if records:
                counted += 1
                if not o.count:
                    w.line(line)
        else:
            counted += len(records)
            if not o.count:
                for rec in records:
                    w.record(rec)
    if o.count:
        w.line(str(counted))
    result.stdout = w.bytes()


def _reads_back(domain, suffix, o):
    """Whether a --domain list keeps an entry put under the word's suffix:
    a domain name that a match reads as it stands, under that suffix."""
    return (to_ascii(domain) is not None and compared_form(domain, o) == domain
            and split_domain(domain)[1] == suffix)


def _list(o, entries, result):
    words = _Words(o, entries, result)
    w = _Writer(o)
    if o.format != "lines":
        w.header()
    for word, c, split in words.items:
        listed = misspellings(split[0] if split else c, o.alphabet)
        seen = set()
        counted = 0
        for entry, origin in listed:
            if split:
                if not is_host_part(entry):
                    continue
                if not split[1]:
                    # A brand alone: labels that read back as they stand.
                    if to_ascii(entry) is None or compared_form(entry, o) != entry:
                        continue
                else:
                    entry = entry + "." + split[1]
                    if not _reads_back(entry, split[1], o):
                        continue
            if o.unique:
                if entry in seen:
                    continue
                seen.add(entry)
            counted += 1
            if o.count:
                continue
            if o.format == "lines":
                w.line(entry)
            else:
                w.record(_record(word, entry, origin, None, split[1] if split else None))
        if o.count:
            w.line(str(counted))
    result.stdout = w.bytes()


def run(args, stdin=b""):
    """What `typonaut-cli ARGS < STDIN` writes, as a Result."""
    result = Result()
    try:
        o = parse(args)
    except UsageError as e:
        return Result(b"", [f"{PROGRAM}: {e}", TRY_HELP], 2, True)
    entries = []
    for kind, value, number in _command_line_words(args):
        if kind == "argument":
            entries.append((f"argument {number}", value.encode("utf-8", "surrogateescape")))
        else:
            with open(value, "rb") as word_file:
                data = word_file.read()
            for n, raw in _lines_of(data[len(BOM):] if data.startswith(BOM) else data):
                # Under --domain, a brand list's comment lines.
                if not (o.domain and raw.lstrip(b" \t").startswith(b"#")):
                    entries.append((f"{value}: line {n}", raw))

    if stdin.startswith(BOM):
        stdin = stdin[len(BOM):]
    if o.matching:
        _match(o, entries, stdin, result)
    else:
        if not entries:
            entries = [(f"line {n}", raw) for n, raw in _lines_of(stdin) if raw != b""]
        _list(o, entries, result)
    return result
