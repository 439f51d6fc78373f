#!/usr/bin/python3
"""Writes the name sets that ContainsMeasure.py runs --contains on, from
what a Debian system holds (tools/setup.sh installs it: wamerican,
publicsuffix, dnstwist), into FOLDER:

    /usr/bin/python3 bench/ContainsSets.py FOLDER [--seed N]

  brands.txt        30 well-known brand domains of 3 to 13 letters
  benign-words.txt  dictionary words joined with suffixes (word.com, word-word.net, ...)
  benign-doc.txt    the domain names in /usr/share/doc under a known public suffix
  subdomains.txt    the brands' own names and subdomains (those of /usr/share/doc too)
  phishing.tsv      row, brand, name: phishing-style names, by how the name uses the brand
  dnstwist.tsv      fuzzer, brand, name: dnstwist's permutations of the brands, when installed

The same seed writes the same sets on the same system.
"""

import argparse
import gzip
import os
import random
import re
import sys

PSL_PATH = "/usr/share/publicsuffix/public_suffix_list.dat"
WORDS_PATH = "/usr/share/dict/words"
DOC_PATH = "/usr/share/doc"

# 6 of 3-4 letters, 9 of 5-6, 9 of 7-9, 6 of 10-13.
BRANDS = [
    "irs.gov", "dhl.com", "ups.com", "ebay.com", "hsbc.com", "visa.com",
    "apple.com", "chase.com", "adobe.com", "fedex.com", "yahoo.com", "amazon.com", "paypal.com",
    "google.com", "icloud.com",
    "netflix.com", "twitter.com", "docusign.com", "whatsapp.com", "facebook.com", "barclays.com",
    "santander.com", "microsoft.com", "instagram.com",
    "wellsfargo.com", "mastercard.com", "blockchain.com", "steampowered.com", "deutschebank.com",
    "bankofamerica.com",
]
ROWS = [
    ("joined", "brand joined to words"),
    ("hyphens", "brand and words with hyphens"),
    ("level", "brand labels in front of another domain"),
    ("typo-joined", "a typo of the brand joined to words"),
    ("lookalike", "lookalike letters beyond Unicode's skeletons"),
    ("two-edits", "two edits of a long brand"),
    ("lookalike-edit", "lookalike plus one edit"),
    ("typo-level", "a typo in labels in front"),
]
PER_ROW_AND_BRAND = 25
LONG_BRAND = 7
# Words phishers put beside a brand.
COMBO_WORDS = ["login", "secure", "support", "account", "verify", "help", "online", "update", "my",
               "service", "app", "mail", "cloud", "pay", "bank", "usa", "id", "signin", "web",
               "customer", "alert", "billing", "auth", "portal", "center", "team", "info", "mobile",
               "recovery", "wallet", "gift", "promo", "shop", "store", "check", "confirm"]
SUFFIXES = ["com", "com", "com", "net", "org", "info", "xyz", "top", "online", "site", "de", "co.uk",
            "com.br", "ru", "in", "io", "app", "ga", "tk", "cn"]
OTHER_DOMAINS = ["kwmgutterman.com", "ws.example.com", "host-a.net", "cdn77.org", "myshop.co.uk",
                 "wpengine.site", "vps-1234.de", "free-hosting.xyz"]
# Readings beyond Unicode's skeletons: marks, Cyrillic letters the
# skeleton maps elsewhere, digits, glyphs of two letters.
LOOKALIKES = {
    "a": ["\u00e1", "\u00e0", "\u00e4", "\u00e2"], "b": ["\u044c"], "c": ["\u00e7"],
    "d": ["cl"], "e": ["\u00e9", "\u00e8", "\u00eb", "3"], "g": ["\u011f"], "i": ["\u00ed", "\u00ef", "1"],
    "l": ["\u04cf", "1"], "m": ["rn"], "n": ["\u00f1"], "o": ["\u00f6", "\u00f3", "0"],
    "s": ["5", "\u0161"], "t": ["\u0442"], "u": ["\u00fc", "\u00fa"], "w": ["vv"],
    "y": ["\u00fd"], "z": ["\u017e"],
}
EDIT_LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789"
# Last labels that in documentation are mostly file names: never taken
# (CODE), or taken only under two labels or more in front (SHARED).
CODE = {"ads", "adb", "so", "docs", "in", "py", "sh", "md", "pl", "pm", "rs", "js", "ts", "cc", "am",
        "ac", "mk", "ps", "el", "hs", "go", "rb", "lua", "java", "tcl", "sig", "asc", "pdf", "doc",
        "gz", "xz", "txt", "html", "htm", "gif", "png", "jpg", "svg", "css", "json", "xml", "zip",
        "deb", "cmake", "ico", "sty", "dtd", "tex", "cfg", "conf", "ini", "yaml", "yml", "tar", "pc",
        "mo", "po", "ml", "cs", "sa", "st", "ss", "mm", "bz", "sx", "lo", "la", "ko", "pro", "plus",
        "zone", "data", "name", "map", "new", "one", "run", "top", "test", "build", "bin", "id", "c",
        "h", "d", "m", "s", "gd", "ly", "me", "fm", "cm"}
SHARED = {"it", "io", "co", "us", "be", "no", "is", "to", "do", "at", "as", "sk", "cz", "info", "de",
          "py"}
HOST = re.compile(r"(?<![\w.-])(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z][a-z0-9-]{1,62}(?![\w-]|\.\w)",
                  re.IGNORECASE)


# --- Public suffixes ------------------------------------------------------------

def suffix_rules():
    rules, wildcards, exceptions = set(), set(), set()
    with open(PSL_PATH, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            rule = line.split()[0]
            if rule.startswith("!"):
                exceptions.add(rule[1:])
            elif rule.startswith("*."):
                wildcards.add(rule[2:])
            else:
                rules.add(rule)
    return rules, wildcards, exceptions


def known_suffix(name, rules):
    """The longest listed suffix of name that leaves a label in front, or
    None: names under the default rule alone are no domain names here."""
    rules_, wildcards, exceptions = rules
    labels = name.split(".")
    for k in range(1, len(labels)):
        tail = ".".join(labels[k:])
        if tail in exceptions:
            return ".".join(labels[k + 1:])
        if tail in rules_ or (k + 1 < len(labels) and ".".join(labels[k + 1:]) in wildcards):
            return tail
    return None


# --- Benign sets ----------------------------------------------------------------

def dictionary_words():
    with open(WORDS_PATH, encoding="utf-8") as f:
        words = [w.strip() for w in f]
    return sorted({w for w in words if w.isascii() and w.isalpha() and w.islower() and len(w) >= 3})


def benign_words(rng, words, count):
    names = set()
    while len(names) < count:
        a, b = rng.choice(words), rng.choice(words)
        shape = rng.randrange(4)
        base = a if shape < 2 else (a + "-" + b if shape == 2 else a + b)
        names.add(base + "." + rng.choice(SUFFIXES))
    return sorted(names)


def doc_texts():
    for folder, _, files in os.walk(DOC_PATH):
        for file_name in files:
            path = os.path.join(folder, file_name)
            if os.path.islink(path) or os.path.getsize(path) > 4 << 20:
                continue
            try:
                if file_name.endswith(".gz"):
                    with gzip.open(path, "rb") as f:
                        data = f.read(8 << 20)
                elif file_name.endswith((".bz2", ".xz", ".png", ".jpg", ".gif", ".pdf")):
                    continue
                else:
                    with open(path, "rb") as f:
                        data = f.read()
            except (OSError, EOFError):
                continue
            if b"\0" in data[:4096]:
                continue
            yield data.decode("utf-8", "replace")


def doc_names(rules):
    names = set()
    for text in doc_texts():
        for m in HOST.finditer(text):
            name = m.group(0).lower()
            labels = name.split(".")
            if labels[-1] in CODE or (labels[-1] in SHARED and len(labels) == 2):
                continue
            if any(label.isdigit() for label in labels) or len(name) > 253:
                continue
            if known_suffix(name, rules) is not None:
                names.add(name)
    return sorted(names)


def under(name, domain):
    return name == domain or name.endswith("." + domain)


# --- Phishing-style names -------------------------------------------------------

def base_of(brand):
    return brand.split(".")[0]


def combo(rng):
    w = rng.choice(COMBO_WORDS)
    return w + str(rng.randrange(1, 100)) if rng.random() < 0.15 else w


def edit(rng, s, kinds="dsie"):
    """One edit of s that changes it: deletion, substitution, insertion,
    exchange of neighbours; letters and digits only."""
    while True:
        kind = rng.choice(kinds)
        p = rng.randrange(len(s))
        if kind == "d" and len(s) > 3:
            t = s[:p] + s[p + 1:]
        elif kind == "s":
            t = s[:p] + rng.choice(EDIT_LETTERS) + s[p + 1:]
        elif kind == "i":
            p = rng.randrange(len(s) + 1)
            t = s[:p] + rng.choice(EDIT_LETTERS) + s[p:]
        elif kind == "e" and p + 1 < len(s):
            t = s[:p] + s[p + 1] + s[p] + s[p + 2:]
        else:
            continue
        if t != s:
            return t


def lookalike(rng, s, count=1):
    for _ in range(count):
        spots = [k for k, c in enumerate(s) if c in LOOKALIKES]
        if not spots:
            break
        k = rng.choice(spots)
        s = s[:k] + rng.choice(LOOKALIKES[s[k]]) + s[k + 1:]
    return s


def joined(rng, b):
    shape = rng.randrange(4)
    if shape == 0:
        return combo(rng) + b
    if shape == 1:
        return b + combo(rng)
    if shape == 2:
        return combo(rng) + b + combo(rng)
    return str(rng.randrange(1, 3000)) + b


def hyphened(rng, b):
    shape = rng.randrange(3)
    if shape == 0:
        return b + "-" + combo(rng)
    if shape == 1:
        return combo(rng) + "-" + b
    return combo(rng) + "-" + b + "-" + combo(rng)


def in_front(rng, labels):
    lead = rng.choice(["", "", "www.", "cgi6.", "login.", "secure."])
    return lead + labels + "." + rng.choice(OTHER_DOMAINS)


def phishing_name(rng, row, brand):
    b = base_of(brand)
    suffix = "." + rng.choice(SUFFIXES)
    brand_suffix = brand[len(b) + 1:]
    if row == "joined":
        return joined(rng, b) + suffix
    if row == "hyphens":
        return hyphened(rng, b) + suffix
    if row == "level":
        return in_front(rng, b + "." + rng.choice([brand_suffix, brand_suffix, "com", "de"]))
    if row == "typo-joined":
        t = edit(rng, b)
        return (joined(rng, t) if rng.random() < 0.5 else hyphened(rng, t)) + suffix
    if row == "lookalike":
        t = lookalike(rng, b, rng.choice([1, 1, 2]))
        return (t if rng.random() < 0.6 else joined(rng, t)) + suffix
    if row == "two-edits":
        return edit(rng, edit(rng, b)) + suffix
    if row == "lookalike-edit":
        return lookalike(rng, edit(rng, b)) + suffix
    if row == "typo-level":
        t = edit(rng, b) if rng.random() < 0.6 else lookalike(rng, b)
        return in_front(rng, t + rng.choice(["." + brand_suffix, "." + brand_suffix, ""]))
    raise ValueError(row)


def distance(a, b):
    """Edits between a and b: deletions, insertions, substitutions and
    exchanges of neighbours."""
    d = [[max(i, j) if not i * j else 0 for j in range(len(b) + 1)] for i in range(len(a) + 1)]
    for i in range(1, len(a) + 1):
        for j in range(1, len(b) + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1]))
            if i > 1 and j > 1 and a[i - 1] == b[j - 2] and a[i - 2] == b[j - 1]:
                d[i][j] = min(d[i][j], d[i - 2][j - 2] + 1)
    return d[len(a)][len(b)]


def phishing(rng):
    rows = []
    for row, _ in ROWS:
        for brand in BRANDS:
            b = base_of(brand)
            if row == "two-edits" and len(b) < LONG_BRAND:
                continue
            names = set()
            while len(names) < PER_ROW_AND_BRAND:
                name = phishing_name(rng, row, brand)
                # Two edits that undo each other, or make one, are no case of the row.
                if row == "two-edits" and distance(name.split(".")[0], b) != 2:
                    continue
                names.add(name)
            rows.extend((row, brand, name) for name in sorted(names))
    return rows


def dnstwist_rows(rng, per_fuzzer):
    """dnstwist's permutations of each brand (its module, which resolves
    nothing), at most per_fuzzer of each fuzzer and brand; with the combo
    words as its dictionary."""
    try:
        import dnstwist
    except ImportError:
        return None
    rows = []
    for brand in BRANDS:
        fuzzer = dnstwist.Fuzzer(brand, dictionary=COMBO_WORDS)
        fuzzer.generate()
        by_fuzzer = {}
        for p in fuzzer.domains:
            if p["fuzzer"] != "*original":
                by_fuzzer.setdefault(p["fuzzer"], []).append(p["domain"])
        for name, domains in sorted(by_fuzzer.items()):
            domains.sort()
            for d in rng.sample(domains, min(per_fuzzer, len(domains))):
                rows.append((name, brand, d))
    return rows


def subdomains(doc):
    names = set()
    for brand in BRANDS:
        names.add(brand)
        for lead in ("www", "login", "mail", "secure.accounts", "m", "api", "cdn-1"):
            names.add(lead + "." + brand)
    names.update(d for d in doc if any(under(d, b) for b in BRANDS))
    return sorted(names)


def write(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        for line in lines:
            f.write(("\t".join(line) if isinstance(line, tuple) else line) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--seed", type=int, default=27)
    parser.add_argument("--words", type=int, default=60000, help="dictionary-word names")
    args = parser.parse_args()
    for path, package in ((WORDS_PATH, "wamerican"), (PSL_PATH, "publicsuffix")):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: tools/setup.sh installs {package}")
    os.makedirs(args.folder, exist_ok=True)
    rng = random.Random(args.seed)
    rules = suffix_rules()
    out = lambda name: os.path.join(args.folder, name)  # noqa: E731
    write(out("brands.txt"), BRANDS)
    write(out("benign-words.txt"), benign_words(rng, dictionary_words(), args.words))
    doc = doc_names(rules)
    write(out("benign-doc.txt"), [d for d in doc if not any(under(d, b) for b in BRANDS)])
    write(out("subdomains.txt"), subdomains(doc))
    write(out("phishing.tsv"), phishing(rng))
    twisted = dnstwist_rows(rng, 40)
    if twisted is None:
        print("dnstwist is not installed: no dnstwist.tsv (tools/setup.sh installs it)", file=sys.stderr)
    else:
        write(out("dnstwist.tsv"), twisted)
    for name in sorted(os.listdir(args.folder)):
        with open(out(name), encoding="utf-8") as f:
            print(f"{name}: {sum(1 for _ in f)} lines")


if __name__ == "__main__":
    main()
