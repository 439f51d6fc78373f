"""Matching on a real Dask cluster on this machine: 1,000,000 names
against 10,000 protected domains, in partitions of a file of names read by
4 worker processes, gives what typonaut-cli gives on the same file."""

import logging

import dask.bag
import distributed
import pytest

import typonaut
from conftest import CYRILLIC_A, as_dict, cli, text, typo

WORDS = 10_000
NAMES = 1_000_000
OPTIONS = {"domain": True, "confusables": True}
LDH = "abcdefghijklmnopqrstuvwxyz0123456789-"

# Debian's distributed 2022.12 on its tornado 6.2.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


def feed(rng, words):
    """Names as a day's new domains have them: one in fifty a typo of a
    protected domain, under its suffix or another, a capital or a
    lookalike in it."""
    suffixes = ["com", "net", "org", "de", "co.uk", "io"]
    names = []
    for _ in range(NAMES):
        if rng.random() >= 0.02:
            names.append(text(rng, LDH[:26], 5, 16) + "." + rng.choice(suffixes))
            continue
        base, _, suffix = rng.choice(words).partition(".")
        kind = rng.randrange(4)
        if kind == 0:
            suffix = rng.choice(suffixes)
        elif kind == 1:
            base = base.replace("a", CYRILLIC_A, 1)
        elif kind == 2:
            base = "login." + base
        names.append(typo(rng, base, LDH) + "." + suffix)
    return names


def test_a_cluster_of_four_processes_matches_as_the_command_line(rng, tmp_path):
    words = [text(rng, LDH[:26], 5, 14) + "." + rng.choice(["com", "de", "co.uk"]) for _ in range(WORDS)]
    names = feed(rng, words)
    (tmp_path / "words").write_text("\n".join(words) + "\n")
    (tmp_path / "names").write_text("\n".join(names) + "\n")
    with open(tmp_path / "names") as given:
        expected = cli("--domain", "--confusables", "--match-file", str(tmp_path / "words"), stdin=given.read())
    assert len(expected) > NAMES // 100

    matcher = typonaut.Matcher(words, **OPTIONS)
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 4
        lines = dask.bag.read_text(str(tmp_path / "names"), blocksize=1 << 20)
        assert lines.npartitions >= 8
        # The Matcher goes to the workers pickled, as its words.
        found = lines.map_partitions(lambda part: list(matcher.filter(line.rstrip("\n") for line in part)))
        assert [as_dict(match) for match in found.compute()] == expected
