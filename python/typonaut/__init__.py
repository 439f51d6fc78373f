"""Every string that one edit of a word gives, and the names that are one.

Typonaut's core, the one typonaut-cli runs, for scripts. A word's list
holds each deletion of a character, each substitution and insertion of a
letter (a..z unless another alphabet is given), each exchange of two
characters, in that order; then the same for the word without its spaces.

    >>> import typonaut
    >>> typonaut.count("cat")
    188
    >>> next(typonaut.entries("cat"))
    typonaut.Entry(text='at', round='word', series='deletion', p=1, q=None, letter=None)
    >>> typonaut.misspellings("cat")[:3]
    ['at', 'ct', 'ca']

A Matcher finds, among names such as a feed of new domains, those that are
in the list of a protected word, without making the lists:

    >>> matcher = typonaut.Matcher(["paypal.com"], domain=True, confusables=True)
    >>> [m.series for m in matcher.match("paypa1.co.uk")]
    ['substitution']
    >>> for match in matcher.filter(["pay-pal.com", "example.org", "xn--pypal-4ve.com"]):
    ...     print(match.name, match.series, match.p, match.letter)
    pay-pal.com insertion 4 -
    xn--pypal-4ve.com confusable None None

Records carry the fields of typonaut-cli --format=tsv, by the same names
and with the same values; a field that does not apply is None. The
options mean what typonaut-cli's do (see man typonaut-cli). A word that
is not a str is a TypeError; an empty word, one that is not valid text
(a lone surrogate), a bad alphabet or, with domain, a word that is no
domain name is a ValueError.

A Matcher pickles, so it runs wherever the names are: in a pool of
processes, or on a Dask or Spark cluster, mapped over partitions of names.
"""

import os

from typonaut._typonaut import Entry, Match, _count, _entries, _Matcher, _texts, __version__

__all__ = ["entries", "misspellings", "count", "Matcher", "Entry", "Match"]


def _asdict(record):
    """The record as a dict of its fields, in their order."""
    return dict(zip(record._fields, record))


# Records read as namedtuples do: pandas and csv.DictWriter take them so.
for _record in (Entry, Match):
    _record._fields = _record.__match_args__
    _record._asdict = _asdict
del _record


def _check_flags(**flags):
    for name, value in flags.items():
        if not isinstance(value, bool):
            raise TypeError(f"{name} must be bool, not {type(value).__name__}")


def _check_iterable(value, name):
    try:
        iter(value)
    except TypeError:
        raise TypeError(f"{name} must be an iterable of str, not {type(value).__name__}") from None


_CONTAINS_FIELDS = ("at", "how", "edits", "series2", "p2", "q2", "letter2", "readings", "score")


def _path_or_none(value, name):
    """A file's name as an absolute str, so that a pickle opens the same
    file from another folder; or None."""
    if value is None:
        return None
    try:
        path = os.fspath(value)
    except TypeError:
        raise TypeError(f"{name} must be a file's name (str or os.PathLike), not {type(value).__name__}") from None
    path = os.fsdecode(path)
    if "\0" in path:
        raise ValueError(f"{name}: embedded null character in a file's name")
    return os.path.abspath(path)


def entries(word, *, alphabet=None, unique=False, domain=False):
    """The entries of the list of `word` (a str), in list order.

    An iterator of Entry records (text, round, series, p, q, letter), made
    as it is read: a long word's list need never be held.

    alphabet  the letters that substitutions and insertions put in, as
              typonaut-cli --alphabet takes them: characters and ranges
              ("a-z0-9-", "a-zäöüß"), or a named set, "lower" (a..z, the
              default) or "ldh" (a..z, 0..9 and '-')
    unique    only the first entry of each text
    domain    `word` is a domain name: the part before its public suffix
              is edited, and only entries that are domain names under
              that suffix are listed, with it; without alphabet the
              letters a..z, 0..9, '-' and '.'
    """
    _check_flags(unique=unique, domain=domain)
    return _entries(word, alphabet, unique, domain)


def misspellings(word, *, alphabet=None, unique=False, domain=False):
    """The texts of the entries of the list of `word`, as a list.

    The options are those of entries().
    """
    _check_flags(unique=unique, domain=domain)
    return _texts(word, alphabet, unique, domain)


def count(word, *, alphabet=None, unique=False, domain=False):
    """The number of entries in the list of `word`, exact for any length.

    Without unique or domain it follows from the word's length, and no
    list is made. The options are those of entries().
    """
    _check_flags(unique=unique, domain=domain)
    return _count(word, alphabet, unique, domain)


class Matcher:
    """Finds the names that are in the list of one of the protected words.

    Matcher(words, *, alphabet=None, ignore_case=False, idn=False,
            domain=False, confusables=False, contains=False, edits=None,
            allow=None, include_protected=False, lookalikes=None,
            dictionary=None)

    Built once from an iterable of words (str), without making their
    lists: a name is matched in time that grows with its length, not with
    the number of words. The options mean what typonaut-cli's do:

    alphabet     the letters that substitutions and insertions put in, as
                 typonaut-cli --alphabet takes them ("a-z0-9-", "ldh");
                 a..z by default
    ignore_case  compare names and words case folded
    idn          compare a valid IDNA name in its Unicode form
                 (xn--pypal-4ve.com as p\u0430ypal.com, a Cyrillic a)
    domain       names and words are domain names: the part before the
                 public suffix is edited and compared, under any suffix,
                 subdomains too; implies ignore_case, idn and, without
                 alphabet, the letters a..z, 0..9, '-' and '.'
    confusables  also match a name that reads the same as a word
                 (rnicrosoft.com as microsoft.com), series 'confusable'
    contains     with domain, also match a name that holds a word's base
                 (its brand), or one or two edits of it, anywhere:
                 icloud-support.com, ebay.com.example.net,
                 steamcommyniity.com; the records' at, how, edits,
                 series2, p2, q2, letter2, readings and score (attributes,
                 past the nine fields of the tuple) say where and how
    edits        with contains, the edits allowed for every brand (0, 1
                 or 2); by default by the brand's length, as
                 typonaut-cli(1) says
    allow        with contains, an iterable of names (str) whose names and
                 subdomains never hold a brand
    include_protected  with contains, look inside the protected names
                 and their subdomains too
    lookalikes   with contains, a table of lookalikes (a file's name) to
                 read names through, in place of the one the module holds
                 (installed as /usr/share/typonaut/lookalikes.txt)
    dictionary   with contains, the word list (a file's name) of the words
                 that may be joined to a brand of fewer than 7 characters,
                 and that a run of letters reads as; /usr/share/dict/words
                 by default

    Words and names are taken as typonaut-cli takes them: with domain,
    blanks around them are not part of them, a URL or host:port is its
    host, a www. domain is protected as its domain without www. (with a
    UserWarning) and a single label ("paypal") under every suffix.

    A word given twice counts once. An empty word, one that is not valid
    text, no word at all or, with domain, one that is no domain name (or
    under no suffix that the Public Suffix List names) is a ValueError; a
    word that is not a str, or an option that is not a bool, a TypeError.

    A Matcher pickles as its words and options and is rebuilt from them,
    so it can be handed to worker processes. Threads may share one, and
    match at once: the GIL is let go while they do.
    """

    __slots__ = ("_core",)

    def __init__(
        self,
        words,
        *,
        alphabet=None,
        ignore_case=False,
        idn=False,
        domain=False,
        confusables=False,
        contains=False,
        edits=None,
        allow=None,
        include_protected=False,
        lookalikes=None,
        dictionary=None,
    ):
        _check_iterable(words, "words")
        _check_flags(ignore_case=ignore_case, idn=idn, domain=domain, confusables=confusables, contains=contains,
                     include_protected=include_protected)
        self._core = _Matcher(
            words, alphabet, ignore_case, idn, domain, confusables, contains, edits, allow, include_protected,
            _path_or_none(lookalikes, "lookalikes"), _path_or_none(dictionary, "dictionary")
        )

    @property
    def words(self):
        """The protected words, in the order given, each once."""
        return self._core.words

    def match(self, name):
        """The matches of one name (a str): a list of Match records, one for
        each protected word whose list holds it, in the order of the words;
        empty when there is none. One line end at the name's end is not
        part of it, as with filter()."""
        return self._core.match(name)

    def filter(self, names):
        """The matches of each name of an iterable of str, in input order,
        each name's in the order of the words: an iterator of Match records.

        A name is taken as typonaut-cli takes a line: one line end ("\\n" or
        "\\r\\n") at its end is not part of it, so that the lines of a file
        are names as they stand (filter(open("names.txt"))), and the record's
        name is the name without it. A name that is not valid text (a lone
        surrogate) is skipped with a UserWarning that gives its position
        (from 0), and the rest are matched, as typonaut-cli reports such a
        line and goes on; one that is not a str raises TypeError.

        Names are read ahead in batches of up to 4096 and matched without
        the GIL; for a feed where each name must be answered as it comes,
        call match(). Like a generator, the iterator is for one thread at a
        time: a call while another is reading or matching a batch raises
        ValueError and takes nothing.
        """
        _check_iterable(names, "names")
        return self._core.filter(names)

    def indexed(self, names):
        """What filter() gives, each match as (index, Match): index is the
        position of its name among the names, from 0."""
        _check_iterable(names, "names")
        return self._core.indexed(names)

    def frame(self, names):
        """The matches of names as a pandas DataFrame: a row a match, in the
        order filter() gives them, with the column index (the position of
        the name among the names, from 0), then the fields of Match and,
        with contains, at, how, edits, series2, p2, q2, letter2, readings
        and score, so that a feed can be sorted by score. Integers stay
        integers, with <NA> where a field does not apply (pandas' Int64).
        Needs pandas (Debian's python3-pandas)."""
        import pandas

        extra = _CONTAINS_FIELDS if self._core.contains else ()
        rows = [(index, *match, *(getattr(match, field) for field in extra))
                for index, match in self.indexed(names)]
        frame = pandas.DataFrame(rows, columns=("index",) + Match._fields + extra)
        integers = {"index": "int64", "p": "Int64", "q": "Int64"}
        if extra:
            integers.update({"edits": "Int64", "p2": "Int64", "q2": "Int64", "score": "Int64"})
        return frame.astype(integers)

    def __repr__(self):
        return repr(self._core)

    def __getstate__(self):
        return self._core.state()

    def __setstate__(self, state):
        # A Matcher pickled before lookalikes= and dictionary= has none.
        if isinstance(state, tuple) and len(state) == 10:
            state += (None, None)
        if not isinstance(state, tuple) or len(state) != 12:
            raise ValueError("not the state of a typonaut.Matcher")
        self._core = _Matcher(*state)
