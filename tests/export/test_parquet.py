"""The parquet format read by readers that are not ours: DuckDB (its npm
package @duckdb/node-api) and the pure-JavaScript hyparquet, both through
parquet_read.mjs, and pandas where it can read parquet (it needs pyarrow or
fastparquet, which Debian 12 lacks). Schema, rows, row groups, statistics,
the key-value metadata and every value must be the capture model's (dumped
by capture_dump), or the npz export's for the long files."""

import importlib.util
import json
import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

from test_exports import CONVERT, SAMPLEGEN, SAMPLES, convert, csv_tables, models, same_facts, samples, selected, stem

HERE = Path(__file__).parent
READERS = Path(os.environ.get("TARNWICK_PARQUET_READERS", HERE / "parquet-readers"))
# The readers' versions the tests were written against.
PACKAGES = ["@duckdb/node-api@1.5.6-r.1", "hyparquet@1.33.0"]
ROW_GROUP = 1048576
LOGS = ("measurement-log", "sample-log")

__all__ = ["models", "samples"]  # the fixtures of test_exports, used here


@pytest.fixture(scope="session")
def readers():
    if shutil.which("node") is None or shutil.which("npm") is None:
        pytest.skip("Node.js and npm are not installed (scripts/install-deps.sh test)")
    wanted = [p.rsplit("@", 1)[0] for p in PACKAGES]
    if not all((READERS / "node_modules" / name / "package.json").exists() for name in wanted):
        READERS.mkdir(parents=True, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", str(READERS), "--no-audit", "--no-fund", "--loglevel=error",
                        *PACKAGES], check=True, stdout=subprocess.DEVNULL)
    return READERS


def read_parquet(readers, files, scratch):
    """Per file, per reader: what it found (schema, rows, rowGroups, kv) and its columns as arrays."""
    scratch.mkdir(parents=True, exist_ok=True)
    subprocess.run(["node", str(HERE / "parquet_read.mjs"), str(readers), str(scratch), *map(str, files)], check=True)
    found = []
    for n in range(len(files)):
        per_reader = {}
        for reader in ("duckdb", "hyparquet"):
            meta = json.loads((scratch / f"{n}.{reader}.json").read_text())
            meta["columns"] = {}
            for column in meta["schema"]:
                dtype = "u1" if column["type"] == "BOOLEAN" else "<f8"
                meta["columns"][column["name"]] = np.fromfile(scratch / f"{n}.{reader}.{column['name']}.bin", dtype=dtype)
            per_reader[reader] = meta
        found.append(per_reader)
    return found


def sql(readers, *queries):
    out = subprocess.run(["node", str(HERE / "parquet_read.mjs"), str(readers), "--sql", *queries], check=True,
                         capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def statistic(value, boolean):
    if value is None:
        return None
    if boolean:
        return 1.0 if value in (True, "true") else 0.0
    return float(value)


def check_file(found, columns, gzip):
    """`columns`: [(name, values, unit)], time first; digital values as uint8."""
    rows = len(columns[0][1])
    for reader, meta in found.items():
        kinds = [("BOOLEAN" if values.dtype == np.uint8 else "DOUBLE") for _, values, _ in columns]
        assert meta["schema"] == [{"name": name, "type": kind, "repetition": "REQUIRED"}
                                  for (name, _, _), kind in zip(columns, kinds)], reader
        assert meta["rows"] == rows, reader
        assert [g["rows"] for g in meta["rowGroups"]] == \
            [min(ROW_GROUP, rows - first) for first in range(0, rows, ROW_GROUP)], reader
        for g, group in enumerate(meta["rowGroups"]):
            part = slice(g * ROW_GROUP, g * ROW_GROUP + group["rows"])
            for (name, values, _), kind, chunk in zip(columns, kinds, group["columns"]):
                assert chunk["name"] == name and chunk["nullCount"] == 0, (reader, name)
                assert chunk["compression"] == ("GZIP" if gzip else "UNCOMPRESSED"), (reader, name)
                known = values[part][~np.isnan(values[part].astype("f8"))]
                expected = (float(known.min()), float(known.max())) if len(known) else (None, None)
                got = (statistic(chunk["min"], kind == "BOOLEAN"), statistic(chunk["max"], kind == "BOOLEAN"))
                assert got == expected, (reader, name, g)
        assert json.loads(meta["kv"]["tarnwick.units"]) == {name: unit for name, _, unit in columns}, reader
        for name, values, _ in columns:
            assert meta["columns"][name].dtype == values.dtype, (reader, name)
            np.testing.assert_array_equal(meta["columns"][name], values, err_msg=f"{reader} {name}")


def expected_files(model, base, channels=None, window=None):
    """File name -> [(column, values, unit)] of the capture model's tables."""
    files = {}
    for group, chosen in selected(model, channels, window):
        for tag, times, _, columns in csv_tables(group, chosen, window):
            name = base + ".parquet" if model.info["family"] in LOGS else f"{base}_{tag}.parquet"
            digital = group["name"] == "digital"
            files[name] = [("time", times, "s")] + [
                (c["export"], v.astype(np.uint8) if digital else v, c["unit"]) for c, v in columns]
    return files


def check_parquet(readers, model, out, base, channels=None, window=None, gzip=False):
    files = expected_files(model, base, channels, window)
    assert sorted(p.name for p in out.iterdir()) == sorted(files)
    found = read_parquet(readers, [out / name for name in files], out.parent / (out.name + "-read"))
    for (name, columns), per_reader in zip(files.items(), found):
        check_file(per_reader, columns, gzip)
        for reader, meta in per_reader.items():
            info = json.loads(meta["kv"]["tarnwick.info"])
            assert same_facts(info, model.info, channels, window), (reader, name)
            assert sorted(info["outputs"]) == sorted(files)


@pytest.mark.parametrize("compression", ["none", "gzip"])
@pytest.mark.parametrize("name", SAMPLES)
def test_parquet_holds_the_models_values(readers, samples, models, tmp_path, name, compression):
    convert(samples, tmp_path / "out", name, "--format", "parquet", "--compression", compression)
    check_parquet(readers, models[name], tmp_path / "out", stem(name), gzip=compression == "gzip")


@pytest.mark.parametrize("name,channels,window", [
    ("legacy.bin", ["CH3", "D0", "D4"], (0.0005, 0.03)),
    ("version2.bin", ["CH2", "F2", "D3", "D7"], (-0.05, 0.01)),
    ("marked.bin", ["CH4", "D9"], (1e-4, 3e-4)),
    ("measure.mlg", ["CH1_2", "CH3"], (2.0, 100.0)),
    ("samples.slg", ["CH2"], (0.01, 0.05)),
])
def test_a_selection_and_a_window(readers, samples, models, tmp_path, name, channels, window):
    convert(samples, tmp_path / "out", name, "--format", "parquet", "--channels", ",".join(channels),
            "--from", repr(window[0]), "--to", repr(window[1]))
    check_parquet(readers, models[name], tmp_path / "out", stem(name), set(channels), window)


def npz_columns(path, group, unit):
    """[(column, values, unit)] of one group of the npz export, as its parquet file holds them."""
    with np.load(path) as archive:
        names = [n for n in archive.files if n.startswith(group + "_") and n != group + "_time"]
        return [("time", archive[group + "_time"], "s")] + [(n[len(group) + 1:], archive[n], unit) for n in names]


@pytest.mark.parametrize("workload,size,group,unit,flags", [
    # A capture of more rows than one row group holds.
    ("W1", 1100000, "analog", "V", []),
    # A sample log whose rows in the window fill more than one row group, gzip.
    ("W4", 500, "channels", None, ["--from", "0.1", "--to", "1.2", "--compression", "gzip"]),
])
def test_row_groups_of_a_long_file(readers, tmp_path, workload, size, group, unit, flags):
    path = tmp_path / ("long.slg" if workload == "W4" else "long.bin")
    subprocess.run([SAMPLEGEN, "workload", workload, str(size), str(path)], check=True, stdout=subprocess.DEVNULL)
    window = flags[:4] if "--from" in flags else []
    subprocess.run([CONVERT, "--quiet", "--format", "npz", *window, str(path)], cwd=tmp_path, check=True)
    out = tmp_path / "out"
    out.mkdir()
    subprocess.run([CONVERT, "--quiet", "--format", "parquet", *flags, str(path)], cwd=out, check=True)
    columns = npz_columns(tmp_path / "long.npz", group, unit)
    if unit is None:  # a sample log's channels in their own unit
        info = json.loads(subprocess.run([CONVERT, "--info", "--json", str(path)], check=True, capture_output=True,
                                         text=True).stdout)
        units = {c["name"]: c.get("unit", "") for c in info["channels"]}
        columns = [(n, v, "s" if n == "time" else units[n]) for n, v, _ in columns]
    assert len(columns[0][1]) > ROW_GROUP
    [file] = out.iterdir()
    assert file.name == ("long.parquet" if workload == "W4" else "long_analog.parquet")
    [found] = read_parquet(readers, [file], tmp_path / "read")
    check_file(found, columns, "gzip" in flags)


def test_a_time_window_over_a_folder_of_files_is_the_windowed_export(readers, samples, tmp_path):
    """DuckDB's WHERE time BETWEEN over a folder of files returns the rows --from and --to export."""
    lo, hi = 1.23456789e-4, 4.5678901e-4
    names = ["legacy.bin", "version2.bin", "version3.bin", "marked.bin"]
    for name in names:
        convert(samples, tmp_path / "lake", name, "--format", "parquet", "--channels", "CH1")
        convert(samples, tmp_path / "window", name, "--format", "parquet", "--channels", "CH1", "--from", repr(lo),
                "--to", repr(hi))
    query = "SELECT parse_filename(filename) AS file, time, CH1 FROM read_parquet('{}/*_analog.parquet', " \
            "filename=true) {} ORDER BY file, time"
    [lake, window] = sql(readers, query.format(tmp_path / "lake", f"WHERE time BETWEEN {lo!r} AND {hi!r}"),
                         query.format(tmp_path / "window", ""))
    assert len(lake) > 4 * 100
    assert {row["file"] for row in lake} == {stem(n) + "_analog.parquet" for n in names}
    assert lake == window


@pytest.mark.skipif(importlib.util.find_spec("pyarrow") is None and importlib.util.find_spec("fastparquet") is None,
                    reason="pandas reads parquet through pyarrow or fastparquet; neither is installed")
def test_pandas_reads_the_parquet_file(samples, models, tmp_path):
    import pandas as pd
    convert(samples, tmp_path, "version2.bin", "--format", "parquet", "--compression", "gzip")
    for name, columns in expected_files(models["version2.bin"], "version2").items():
        frame = pd.read_parquet(tmp_path / name)
        assert list(frame.columns) == [c for c, _, _ in columns]
        for column, values, _ in columns:
            np.testing.assert_array_equal(frame[column].to_numpy(dtype=values.dtype), values)
