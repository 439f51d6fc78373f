from typing import Iterable, Iterator, NamedTuple

__all__ = ["entries", "misspellings", "count", "Matcher", "Entry", "Match"]

class Entry(NamedTuple):
    text: str
    round: str
    series: str
    p: int
    q: int | None
    letter: str | None

class Match(NamedTuple):
    word: str
    entry: str
    round: str
    series: str
    p: int | None
    q: int | None
    letter: str | None
    name: str
    suffix: str | None

def entries(
    word: str, *, alphabet: str | None = None, unique: bool = False, domain: bool = False
) -> Iterator[Entry]: ...
def misspellings(
    word: str, *, alphabet: str | None = None, unique: bool = False, domain: bool = False
) -> list[str]: ...
def count(word: str, *, alphabet: str | None = None, unique: bool = False, domain: bool = False) -> int: ...

class Matcher:
    def __init__(
        self,
        words: Iterable[str],
        *,
        alphabet: str | None = None,
        ignore_case: bool = False,
        idn: bool = False,
        domain: bool = False,
        confusables: bool = False,
    ) -> None: ...
    @property
    def words(self) -> tuple[str, ...]: ...
    def match(self, name: str) -> list[Match]: ...
    def filter(self, names: Iterable[str]) -> Iterator[Match]: ...
