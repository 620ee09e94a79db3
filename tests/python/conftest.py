"""Fixtures of the module's tests: the sample generator's files of every
family, the command line's view of them, and the classic CSV files it writes."""

import json
import os
import pathlib
import subprocess

import numpy
import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
BIN_DIR = pathlib.Path(os.environ.get("TARNWICK_BIN_DIR", REPO / "build" / "bin"))
SAMPLES = ["legacy.bin", "version2.bin", "version3.bin", "marked.bin", "measure.mlg", "samples.slg"]


def run_tool(name, *args, cwd=None, check=True):
    return subprocess.run([str(BIN_DIR / name), *map(str, args)], cwd=cwd, check=check, capture_output=True,
                          text=True)


@pytest.fixture(scope="session")
def sample_dir(tmp_path_factory):
    folder = tmp_path_factory.mktemp("samples")
    run_tool("tarnwick-samplegen", folder)
    return folder


def cli_info(path):
    """The object `tarnwick-convert --info --json` prints for one file."""
    result = run_tool("tarnwick-convert", "--info", "--json", path, check=False)
    return json.loads(result.stdout)


def classic_tables(path, folder):
    """Converts `path` with the command line into `folder` and reads each
    classic CSV file back: output name -> (column names, rows of cells)."""
    run_tool("tarnwick-convert", "-q", "-C", folder, path)
    tables = {}
    for output in cli_info(path)["outputs"]:
        lines = (pathlib.Path(folder) / output).read_text().splitlines()
        start = next(i for i, line in enumerate(lines) if line.startswith(("Second,", "Time,")))
        tables[output] = (lines[start].split(","), [line.split(",") for line in lines[start + 1:]])
    return tables


def column(rows, index):
    """One column of classic cells as float64; empty cells end it."""
    cells = [row[index] for row in rows if index < len(row) and row[index] != ""]
    return numpy.array(cells, dtype=numpy.float64)
