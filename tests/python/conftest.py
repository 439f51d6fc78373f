"""What the tests of the Python module share: typonaut-cli, run on the
same input, and random words and names to give both.

CTest sets PYTHONPATH to the build tree's package and TYPONAUT_CLI to the
command line built beside it; TYPONAUT_SEED=<seed printed> replays a
failure.
"""

import json
import os
import random
import subprocess

import pytest

# The fields of a labelled record, in typonaut-cli's order.
FIELDS = ("word", "entry", "round", "series", "p", "q", "letter", "name", "suffix")


def cli(*args, stdin=""):
    """The records that typonaut-cli --format=jsonl writes, as dicts."""
    result = subprocess.run(
        [os.environ["TYPONAUT_CLI"], "--format=jsonl", *args],
        input=stdin.encode(),
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        check=False,
    )
    assert result.returncode == 0, result.stderr.decode()
    return [json.loads(line) for line in result.stdout.decode().splitlines()]


def cli_count(*args, stdin=""):
    result = subprocess.run(
        [os.environ["TYPONAUT_CLI"], "--count", *args],
        input=stdin.encode(),
        stdout=subprocess.PIPE,
        check=True,
    )
    return [int(line) for line in result.stdout.decode().split()]


def as_dict(match):
    return dict(zip(FIELDS, match))


@pytest.fixture
def rng(request):
    seed = int(os.environ.get("TYPONAUT_SEED", random.randrange(2**63)))
    print(f"TYPONAUT_SEED={seed}")
    return random.Random(f"{seed}:{request.node.name}")


CYRILLIC_A = "\u0430"


def text(rng, pool, shortest, longest):
    return "".join(rng.choice(pool) for _ in range(rng.randint(shortest, longest)))


def typo(rng, word, pool):
    """One random edit of a word, or the word with its case changed."""
    at = rng.randrange(len(word))
    kind = rng.randrange(5)
    if kind == 0:
        return word[:at] + rng.choice(pool) + word[at + 1 :]
    if kind == 1:
        return word[:at] + rng.choice(pool) + word[at:]
    if kind == 2 and len(word) > 1:
        return word[:at] + word[at + 1 :]
    if kind == 3 and at + 1 < len(word):
        return word[:at] + word[at + 1] + word[at] + word[at + 2 :]
    return word.upper()
