"""Matching on a real Dask cluster on this machine: 1,000,000 names
against 10,000 protected domains, in partitions of a file of names read by
4 worker processes, gives what typonaut-cli gives on the same file."""

import logging
import pathlib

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


def test_the_readme_examples_run_as_written(tmp_path, monkeypatch, capsys):
    readme = (pathlib.Path(__file__).parents[2] / "README.md").read_text()
    section = readme[readme.index("### On a cluster"):readme.index("## Installing")]
    blocks = [block.split("```")[0] for block in section.split("```python\n")[1:]]
    assert len(blocks) == 3
    (tmp_path / "brands.txt").write_text("paypal.com\namazon.com\n")
    (tmp_path / "feeds").mkdir()
    (tmp_path / "feeds" / "new-domains-1.txt").write_text("paypa1.com\nexample.org\n")
    (tmp_path / "feeds" / "new-domains-2.txt").write_text("amaz0n.com\r\n")
    (tmp_path / "feeds" / "new-domains-1.csv").write_text("domain,day\npaypa1.com,1\nexample.org,1\namaz0n.com,2\n")
    monkeypatch.chdir(tmp_path)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        # The README's scheduler is this cluster's.
        real = distributed.Client
        monkeypatch.setattr(distributed, "Client", lambda address: real(cluster if address == "tcp://scheduler:8786"
                                                                             else address))
        scope = {}
        try:
            for block in blocks:
                exec(compile(block, "README.md", "exec"), scope)
        finally:
            scope["client"].close()
    printed = capsys.readouterr().out.splitlines()
    assert printed[:2] == ["paypa1.com paypal.com substitution", "amaz0n.com amazon.com substitution"]
    written = sorted(line for path in (tmp_path / "matches").glob("*.tsv") for line in path.read_text().splitlines())
    assert written == ["amazon.com\tamaz0n.com\tword\tsubstitution\t5\t\t0\tamaz0n.com\tcom",
                       "paypal.com\tpaypa1.com\tword\tsubstitution\t6\t\t1\tpaypa1.com\tcom"]
    assert [line.split() for line in printed[2:]] == [["name", "word", "series"],
                                                     ["paypa1.com", "paypal.com", "substitution"],
                                                     ["amaz0n.com", "amazon.com", "substitution"]]
