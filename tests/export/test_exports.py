"""The exports end to end: tarnwick-convert writes every format from the
sample generator's files; numpy, scipy, pandas, Python's csv and json, GNU
Octave, h5py and h5dump read them back, and the values must equal what the capture model
streams (dumped by capture_dump) bit for bit (WAV: as 32-bit floats; the
tidy csv: within a thousandth of the sample interval and of the code's step,
a measurement log's values as the same 32-bit floats, each number with no
shorter one inside its tolerance)."""

import csv
import io
import json
import os
import shutil
import resource
import signal
import subprocess
from decimal import Decimal
from pathlib import Path

import h5py
import numpy as np
import pandas as pd
import pytest
import scipy.io
import scipy.io.wavfile

CONVERT = os.environ["TARNWICK_CONVERT"]
SAMPLEGEN = os.environ["TARNWICK_SAMPLEGEN"]
DUMP = os.environ["TARNWICK_CAPTURE_DUMP"]
HDF5_LAYOUT = os.environ.get("TARNWICK_HDF5_LAYOUT", "")
# More rows than the capture model's piece, so that pieces meet inside a file.
POINTS = 70000
SAMPLES = ["legacy.bin", "version2.bin", "version3.bin", "marked.bin", "measure.mlg", "samples.slg"]


@pytest.fixture(scope="session")
def samples(tmp_path_factory):
    folder = tmp_path_factory.mktemp("samples")
    subprocess.run([SAMPLEGEN, str(folder), str(POINTS)], check=True, stdout=subprocess.DEVNULL)
    return folder


class Model:
    """What the capture model says of one file: --info --json and the streamed columns."""

    def __init__(self, path, scratch):
        out = subprocess.run([CONVERT, "--info", "--json", str(path)], check=True, capture_output=True, text=True)
        self.info = json.loads(out.stdout)
        dump = scratch / ("dump_" + path.name)
        dump.mkdir(exist_ok=True)
        subprocess.run([DUMP, str(path), str(dump)], check=True)
        facts = json.loads((dump / "facts.json").read_text())["groups"]
        self.groups = []
        for g, group in enumerate(self.info["groups"]):
            times = np.fromfile(dump / f"{g}_time.f64", dtype="<f8")
            channels = []
            seen = []
            for c, channel in enumerate(group["channels"]):
                # A name the group has had already gets _2, _3 in the exports.
                unique, n = channel["name"], 2
                while unique in seen:
                    unique, n = f"{channel['name']}_{n}", n + 1
                seen.append(unique)
                fact = facts[g]["channels"][c]
                assert fact["name"] == unique
                values = np.fromfile(dump / f"{g}_{c}.f64", dtype="<f8")
                own = dump / f"{g}_{c}_time.f64"
                own_times = None
                if own.exists():
                    rows = channel["rows"]
                    own_times, values = np.fromfile(own, dtype="<f8")[:rows], values[:rows]
                channels.append({"name": channel["name"], "export": unique, "unit": channel.get("unit", ""), "values": values,
                                 "times": own_times, "interval": channel.get("sampleInterval", facts[g]["interval"]),
                                 "step": fact["step"], "single": fact["single"]})
            self.groups.append({"name": group["name"], "times": times, "channels": channels,
                                "interval": facts[g]["interval"]})


@pytest.fixture(scope="session")
def models(samples, tmp_path_factory):
    scratch = tmp_path_factory.mktemp("models")
    return {name: Model(samples / name, scratch) for name in SAMPLES}


def convert(samples, out, name, *flags, expect=0):
    out.mkdir(parents=True, exist_ok=True)
    result = subprocess.run([CONVERT, "--quiet", *flags, str(samples / name)], cwd=out, capture_output=True, text=True)
    assert result.returncode == expect, result.stderr
    assert not [p.name for p in out.iterdir() if p.name.startswith(".")], "a temporary file was left"
    return result


def stem(name):
    return name.rsplit(".", 1)[0]


def selected(model, channels, window):
    """Per group: (group, [channels]) as the selection and the window give them, with masks."""
    picked = []
    for group in model.groups:
        chosen = [c for c in group["channels"] if channels is None or c["export"] in channels]
        if chosen:
            picked.append((group, chosen))
    return picked


def in_window(times, window, interval):
    """A time within a millionth of the interval of an end lies inside."""
    lo, hi = window if window else (-np.inf, np.inf)
    slack = abs(interval) * 1e-6
    return (times >= lo - slack) & (times <= hi + slack)


def csv_tables(group, chosen, window):
    """The tables of a group: (tag, times, interval, [(channel, values)]), as the csv and wav formats split them."""
    own = [c for c in chosen if c["times"] is not None]
    if len(own) < len(chosen) or not own:
        m = in_window(group["times"], window, group["interval"])
        return [(group["name"], group["times"][m], group["interval"], [(c, c["values"][m]) for c in chosen])]
    intervals = {c["interval"] for c in own}
    if len(intervals) == 1:
        longest = max(own, key=lambda c: len(c["times"]))
        m = in_window(longest["times"], window, longest["interval"])
        padded = [np.concatenate([c["values"], np.full(len(longest["times"]) - len(c["values"]), np.nan)]) for c in own]
        return [(group["name"], longest["times"][m], longest["interval"], [(c, v[m]) for c, v in zip(own, padded)])]
    tables = []
    for c in own:
        m = in_window(c["times"], window, c["interval"])
        tables.append((group["name"] + "_" + c["export"], c["times"][m], c["interval"], [(c, c["values"][m])]))
    return tables


def header_name(channel):
    return f"{channel['export']} ({channel['unit']})" if channel["unit"] else channel["export"]


def read_csv(path, delimiter, decimal):
    raw = path.read_bytes()
    assert raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""), "lines end in CRLF"
    assert not any(line.endswith(delimiter.encode()) for line in raw.split(b"\r\n")), "no trailing separator"
    return pd.read_csv(io.BytesIO(raw), sep=delimiter, decimal=decimal, float_precision="round_trip")


def csv_texts(path, delimiter, decimal):
    """The cells' texts by column, as Python's csv module reads them, with the decimal mark a point."""
    with open(path, newline="", encoding="utf-8") as file:
        lines = list(csv.reader(file, delimiter=delimiter))
    columns = [[] for _ in lines[0]]
    for row in lines[1:]:
        for column, cell in zip(columns, row):
            column.append(cell.replace(decimal, "."))
    return columns


def significant_digits(text):
    digits = text.split("e")[0].replace("-", "").replace(".", "").strip("0")
    return len(digits)


def check_shortest(texts, values, tolerance):
    """Each text lies within the tolerance of its value, and no number of one
    decimal place fewer does (so none of fewer digits does)."""
    seen = set()
    for text, value in zip(texts, values):
        if (text, value) in seen or np.isnan(value):
            continue
        seen.add((text, value))
        exact, number = Decimal(float(value)), Decimal(text)
        assert abs(number - exact) <= Decimal(tolerance) * Decimal("1.000001"), (text, value, tolerance)
        if significant_digits(text) < 2:
            continue
        coarser = Decimal(1).scaleb(number.normalize().as_tuple().exponent + 1)
        nearest = exact.quantize(coarser)
        assert abs(nearest - exact) > Decimal(tolerance) * Decimal("0.999999"), (text, value, str(nearest))


def check_csv_cells(path, times, interval, columns, delimiter, decimal):
    """The times within a thousandth of the interval, the values as the model's channel knows them."""
    frame = read_csv(path, delimiter, decimal)
    texts = csv_texts(path, delimiter, decimal)
    time_tolerance = abs(interval) / 1000
    np.testing.assert_array_less(np.abs(frame.iloc[:, 0].to_numpy(dtype="f8") - times), time_tolerance * 1.000001 + 1e-300)
    every = slice(None, None, 7)  # the texts' check in Decimal arithmetic: every 7th row
    check_shortest(texts[0][every], times[every], time_tolerance)
    for k, (channel, values) in enumerate(columns):
        got = frame.iloc[:, k + 1].to_numpy(dtype="f8")
        assert np.array_equal(np.isnan(got), np.isnan(values)), channel["export"]
        got, values, cells = got[~np.isnan(values)], values[~np.isnan(values)], [t for t in texts[k + 1] if t]
        if channel["single"]:
            np.testing.assert_array_equal(got.astype(np.float32), values.astype(np.float32))
            for text, value in set(zip(cells, values)):
                assert significant_digits(text) == significant_digits(repr(np.float32(value)).split("(")[-1].rstrip(")")), text
        elif channel["step"]:
            tolerance = abs(channel["step"]) / 1000
            # The values are codes' steps apart.
            steps = np.diff(np.unique(values))
            assert len(steps) == 0 or np.min(steps) >= abs(channel["step"]) * 0.999999
            np.testing.assert_array_less(np.abs(got - values), tolerance * 1.000001)
            check_shortest(cells, values, tolerance)
        else:
            np.testing.assert_array_equal(got, values)


def check_csv(model, out, base, channels=None, window=None, delimiter=",", decimal=".", max_rows=None):
    written = set(p.name for p in out.iterdir())
    expected_files = {base + "_info.json"}
    for group, chosen in selected(model, channels, window):
        for tag, times, interval, columns in csv_tables(group, chosen, window):
            parts = 1 if not max_rows or len(times) <= max_rows else -(-len(times) // max_rows)
            names = [f"{base}_{tag}.csv"] if parts == 1 else [f"{base}_{tag}_part{k + 1}.csv" for k in range(parts)]
            expected_files.update(names)
            first = 0
            for n in names:
                frame = read_csv(out / n, delimiter, decimal)
                assert list(frame.columns) == ["Time (s)"] + [header_name(c) for c, _ in columns]
                if max_rows:
                    assert len(frame) <= max_rows
                rows = slice(first, first + len(frame))
                check_csv_cells(out / n, times[rows], interval, [(c, v[rows]) for c, v in columns], delimiter, decimal)
                first += len(frame)
            assert first == len(times)
    assert written == expected_files
    info = json.loads((out / (base + "_info.json")).read_text(encoding="utf-8"))
    assert same_facts(info, model.info, channels, window)
    assert sorted(info["outputs"]) == sorted(expected_files)


def same_facts(written, info, channels=None, window=None):
    """The exports' facts are --info's for the channels exported (a sample log's rows counted), with the window."""
    expected = [(g, [c for c in g["channels"] if channels is None or c["name"] in channels]) for g in info["groups"]]
    expected = [(g, chosen) for g, chosen in expected if chosen]
    if [(g["name"], [c["name"] for c in chosen]) for g, chosen in expected] != \
            [(g["name"], [c["name"] for c in g["channels"]]) for g in written["groups"]]:
        return False
    for (model_group, _), group in zip(expected, written["groups"]):
        keys = ["firstTime", "sampleInterval"] + (["rows"] if window is None and "rows" in model_group else [])
        if any(group[k] != model_group[k] for k in keys):
            return False
    lo, hi = window if window else (None, None)
    return written["window"] == {"from": lo, "to": hi} and written["family"] == info["family"] and \
        written["code"] == info["code"]


def expected_binary(model, channels=None, window=None):
    """The arrays of the npz and MAT files by name."""
    result = {}
    for group, chosen in selected(model, channels, window):
        g = group["name"]
        def put(name, value):
            unique, n = name, 2
            while unique in result:
                unique, n = f"{name}_{n}", n + 1
            result[unique] = value
        put(g + "_time", group["times"][in_window(group["times"], window, group["interval"])])
        for c in chosen:
            times = c["times"] if c["times"] is not None else group["times"]
            m = in_window(times, window, c["interval"])
            put(f"{g}_{c['export']}", c["values"][m].astype(np.uint8) if g == "digital" else c["values"][m])
            if c["times"] is not None:
                put(f"{g}_{c['export']}_time", times[m])
    return result


def check_npz(model, path, channels=None, window=None):
    expected = expected_binary(model, channels, window)
    with np.load(path) as archive:  # allow_pickle stays False
        assert sorted(archive.files) == sorted(list(expected) + ["info"])
        for name, values in expected.items():
            assert archive[name].dtype == values.dtype, name
            np.testing.assert_array_equal(archive[name], values, err_msg=name)
        info = json.loads(str(archive["info"]))
    assert same_facts(info, model.info, channels, window)


def check_mat(model, path, channels=None, window=None):
    expected = expected_binary(model, channels, window)
    mat = scipy.io.loadmat(path)
    assert sorted(k for k in mat if not k.startswith("__")) == sorted(list(expected) + ["info"])
    for name, values in expected.items():
        assert mat[name].dtype == values.dtype, name
        np.testing.assert_array_equal(mat[name].reshape(-1), values, err_msg=name)
    assert same_facts(json.loads(str(mat["info"][0])), model.info, channels, window)


def h5dump_reads(path):
    """h5dump reads every object and value of the file without a word on stderr."""
    result = subprocess.run(["h5dump", str(path)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    assert result.returncode == 0 and result.stderr == b"", result.stderr.decode(errors="replace")


def check_hdf5(model, path, source, channels=None, window=None, gzip=False, facts=True):
    """The npz arrays as /GROUP/NAME datasets (the group's prefix dropped), each
    with its units, contiguous or deflated in chunks; each group's interval and
    first time; the root's facts and source."""
    expected = expected_binary(model, channels, window)
    units = {}
    for group, chosen in selected(model, channels, window):
        for c in chosen:
            units[f"{group['name']}_{c['export']}"] = c["unit"]
    with h5py.File(path, "r") as f:
        found = {}
        for g in f:
            for d in f[g]:
                found[f"{g}_{d}"] = f[g][d]
        assert sorted(found) == sorted(expected)
        for name, values in expected.items():
            dataset = found[name]
            assert dataset.dtype == values.dtype and dataset.shape == values.shape, name
            np.testing.assert_array_equal(dataset[()], values, err_msg=name)
            assert dataset.attrs["units"] == ("s" if name.endswith("_time") else units[name]), name
            assert dataset.compression == ("gzip" if gzip and len(values) else None), name
        for group, _ in selected(model, channels, window):
            attrs = f[group["name"]].attrs
            times = expected[group["name"] + "_time"]
            info_group = next(g for g in model.info["groups"] if g["name"] == group["name"])
            assert attrs["sample_interval"] == info_group["sampleInterval"]
            assert attrs["first_time"] == (times[0] if len(times) else info_group["firstTime"])
        assert f.attrs["source"] == source
        if facts:
            assert same_facts(json.loads(f.attrs["tarnwick_info"]), model.info, channels, window)
    h5dump_reads(path)


def check_wav(model, out, base, channels=None, window=None):
    expected_files = {base + "_info.json"}
    for group, chosen in selected(model, channels, window):
        if group["name"] not in ("analog", "math"):
            continue
        for tag, times, _, columns in csv_tables(group, chosen, window):
            name = f"{base}_{tag}.wav"
            expected_files.add(name)
            rate, data = scipy.io.wavfile.read(out / name)
            assert data.dtype == np.float32
            interval = columns[0][0]["times"] if columns[0][0]["times"] is not None else group["times"]
            if len(interval) > 1:
                assert rate == round(1 / abs(interval[1] - interval[0]))
            data = data.reshape(len(times), len(columns))
            for k, (_, values) in enumerate(columns):
                np.testing.assert_array_equal(data[:, k], values.astype(np.float32))
    assert set(p.name for p in out.iterdir()) == expected_files


@pytest.mark.parametrize("name", SAMPLES)
def test_every_format_holds_the_models_values(samples, models, tmp_path, name):
    model, base = models[name], stem(name)
    convert(samples, tmp_path / "csv", name, "--format", "csv")
    check_csv(model, tmp_path / "csv", base)
    convert(samples, tmp_path / "npz", name, "--format", "npz")
    check_npz(model, tmp_path / "npz" / (base + ".npz"))
    convert(samples, tmp_path / "mat", name, "--format", "mat")
    check_mat(model, tmp_path / "mat" / (base + ".mat"))
    convert(samples, tmp_path / "wav", name, "--format", "wav")
    check_wav(model, tmp_path / "wav", base)
    convert(samples, tmp_path / "hdf5", name, "--format", "hdf5")
    check_hdf5(model, tmp_path / "hdf5" / (base + ".h5"), name)
    convert(samples, tmp_path / "gzip", name, "--format", "hdf5", "--compression", "gzip")
    check_hdf5(model, tmp_path / "gzip" / (base + ".h5"), name, gzip=True)


# Selections with a window, a dialect and parts, per file.
CASES = [
    ("legacy.bin", ["CH3", "D0-D4"], (0.0005, 0.03), ";", ","),
    ("version2.bin", ["CH2", "F2", "D3-D7"], (-0.05, 0.01), "\t", ","),
    ("version3.bin", ["F1", "F2"], None, ";", "."),
    ("marked.bin", ["CH4", "D9"], (1e-4, 3e-4), ",", "."),
    ("measure.mlg", ["CH1_2", "CH3"], (2.0, 100.0), ";", ","),
    ("measure.mlg", ["CH1"], (0.5, 2.0), ",", "."),
    ("version2.bin", ["CH1", "D0-D7", "F1"], (0.0, 3e-6), ",", "."),
    ("samples.slg", ["CH2"], (0.01, 0.05), "\t", "."),
]


@pytest.mark.parametrize("name,channels,window,delimiter,decimal", CASES)
def test_selection_window_and_dialect(samples, models, tmp_path, name, channels, window, delimiter, decimal):
    model, base = models[name], stem(name)
    flags = ["--channels", ",".join(channels)]
    if window:
        flags += ["--from", repr(window[0]), "--to", repr(window[1])]
    dialect = ["--delimiter", "tab" if delimiter == "\t" else delimiter, "--decimal", decimal]  # csv only
    names = {c["export"] for g in model.groups for c in g["channels"]
             if any(c["export"] == s or (c["export"][:1] == s[:1] and "-" in s and
                    int(s.split("-")[0][1:]) <= int(c["export"][1:]) <= int(s.split("-")[1][1:])) for s in channels)}
    convert(samples, tmp_path / "csv", name, "--format", "csv", *flags, *dialect)
    check_csv(model, tmp_path / "csv", base, names, window, delimiter, decimal)
    convert(samples, tmp_path / "npz", name, "--format", "npz", *flags)
    check_npz(model, tmp_path / "npz" / (base + ".npz"), names, window)
    convert(samples, tmp_path / "mat", name, "--format", "mat", *flags)
    check_mat(model, tmp_path / "mat" / (base + ".mat"), names, window)
    gzip = delimiter == ";"  # half the cases compressed
    convert(samples, tmp_path / "hdf5", name, "--format", "hdf5", *flags, *(["--compression", "gzip"] if gzip else []))
    check_hdf5(model, tmp_path / "hdf5" / (base + ".h5"), name, names, window, gzip)


@pytest.mark.parametrize("name", ["version3.bin", "samples.slg"])
@pytest.mark.parametrize("gzip", [False, True])
def test_hdf5_data_past_4_gib_and_many_chunks(samples, models, tmp_path, name, gzip):
    """The data 5 GiB in (a hole) and in chunks of 16 rows: every address takes
    more than 32 bits, and a column's 4375 chunks take a B-tree of three
    levels (64 entries a node)."""
    subprocess.run([HDF5_LAYOUT, str(samples / name), str(tmp_path), str(5 << 30), "128", *(["gzip"] if gzip else [])],
                   check=True)
    path = tmp_path / (stem(name) + ".h5")
    assert path.stat().st_size > 5 << 30
    check_hdf5(models[name], path, name, gzip=gzip, facts=False)


@pytest.mark.parametrize("workload,size,suffix", [("W2", 300001, ".bin"), ("W4", 200, ".slg")])
@pytest.mark.parametrize("gzip", [False, True])
def test_hdf5_of_a_long_capture_equals_its_npz(tmp_path, workload, size, suffix, gzip):
    """Datasets of several pieces: a capture's each a whole chunk of 1 MiB
    deflated on the thread that read it, a sample log's gathered into chunks
    as they come."""
    path = tmp_path / ("long" + suffix)
    subprocess.run([SAMPLEGEN, "workload", workload, str(size), str(path)], check=True, stdout=subprocess.DEVNULL)
    convert(tmp_path, tmp_path, path.name, "--format", "npz")
    convert(tmp_path, tmp_path, path.name, "--format", "hdf5", *(["--compression", "gzip"] if gzip else []))
    with np.load(tmp_path / "long.npz") as archive, h5py.File(tmp_path / "long.h5", "r") as f:
        names = [n for n in archive.files if n != "info"]
        assert sorted(names) == sorted(f"{g}_{d}" for g in f for d in f[g])
        for name in names:
            group, _, dataset = name.partition("_")
            values = archive[name]
            assert len(values) * values.itemsize > 2 << 20 or group == "math", name
            stored = f[group][dataset]
            assert stored.dtype == values.dtype, name
            assert stored.chunks == ((min(len(values), (1 << 20) // values.itemsize),) if gzip else None), name
            np.testing.assert_array_equal(stored[()], values, err_msg=name)
    h5dump_reads(tmp_path / "long.h5")


def test_hdf5_of_a_window_without_rows(samples, tmp_path):
    """A window beside the samples fails the file, and no HDF5 file is left."""
    result = convert(samples, tmp_path, "version3.bin", "--format", "hdf5", "--compression", "gzip", "--from", "100",
                     "--to", "200", expect=7)
    assert "selects no sample" in result.stderr
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("name", ["version2.bin", "samples.slg"])
def test_parts_at_a_small_max_rows(samples, models, tmp_path, name):
    convert(samples, tmp_path, name, "--format", "csv", "--max-rows", "9999")
    check_csv(models[name], tmp_path, stem(name), max_rows=9999)


def test_the_legacy_layouts_values_are_volts(samples, models, tmp_path):
    convert(samples, tmp_path, "legacy.bin", "--format", "csv")
    frame = read_csv(tmp_path / "legacy_analog.csv", ",", ".")
    for channel in models["legacy.bin"].info["groups"][0]["channels"]:
        values = frame[f"{channel['name']} (V)"].to_numpy()
        # An 8-bit code lies at most 128 codes, 5.12 divisions, from the centre.
        assert np.all(np.abs(values + channel["offset"]) <= 5.12 * channel["scale"] + 1e-12)
        assert np.max(np.abs(values)) > 0.5 * channel["scale"]


def test_an_existing_output_is_replaced_only_with_overwrite(samples, tmp_path):
    (tmp_path / "marked_digital.csv").write_bytes(b"mine\r\n")
    result = convert(samples, tmp_path, "marked.bin", "--format", "csv", expect=8)
    assert "marked_digital.csv" in result.stderr and "--overwrite" in result.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["marked_digital.csv"]
    assert (tmp_path / "marked_digital.csv").read_bytes() == b"mine\r\n"
    convert(samples, tmp_path, "marked.bin", "--format", "csv", "--overwrite")
    assert (tmp_path / "marked_digital.csv").read_bytes().startswith(b"Time (s),D0,D1,D2,D9\r\n")


def _file_size_limit(limit):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def test_a_failed_write_leaves_no_file_under_a_final_name(samples, tmp_path):
    # The process may write no file beyond 100 bytes: the first data file fails.
    for fmt, name in [("csv", "version2_analog.csv"), ("npz", "version2.npz"), ("mat", "version2.mat"),
                      ("wav", "version2_analog.wav"), ("parquet", "version2_analog.parquet"),
                      ("hdf5", "version2.h5")]:
        out = tmp_path / fmt
        out.mkdir()
        result = subprocess.run([CONVERT, "--quiet", "--format", fmt, str(samples / "version2.bin")], cwd=out,
                                capture_output=True, text=True, preexec_fn=_file_size_limit(100))
        assert result.returncode == 8, (fmt, result.stderr)
        assert name in result.stderr and "File too large" in result.stderr, result.stderr
        assert list(out.iterdir()) == []


def test_a_file_cut_short_leaves_no_file_under_a_final_name(samples, tmp_path):
    data = (samples / "version3.bin").read_bytes()
    cut = tmp_path / "cut.bin"
    cut.write_bytes(data[: len(data) - 1000])
    for fmt in ["csv", "npz", "mat", "wav", "parquet", "hdf5"]:
        result = subprocess.run([CONVERT, "--quiet", "--format", fmt, str(cut)], cwd=tmp_path, capture_output=True)
        assert result.returncode == 5, fmt
        assert sorted(p.name for p in tmp_path.iterdir()) == ["cut.bin"]


@pytest.mark.parametrize("flags,words", [
    (["--format", "csv", "--decimal", ","], ["--decimal", "--delimiter"]),
    (["--format", "csv", "--from", "soon"], ["--from"]),
    (["--format", "csv", "--max-rows", "0"], ["--max-rows"]),
    (["--format", "npz", "--delimiter", ";"], ["--delimiter does not apply to --format npz"]),
    (["--format", "npz", "--compression", "gzip"], ["--compression does not apply to --format npz"]),
    (["--format", "parquet", "--compression", "zip"], ["--compression", "zip"]),
    (["--format", "hdf5", "--compression", "zip"], ["--compression", "zip", "none,gzip"]),
    (["--channels", "CH1"], ["--channels does not apply to --format classic"]),
])
def test_options_that_cannot_be_used_are_refused(samples, tmp_path, flags, words):
    result = subprocess.run([CONVERT, *flags, str(samples / "legacy.bin")], cwd=tmp_path, capture_output=True,
                            text=True)
    assert result.returncode == 2
    assert all(w in result.stderr for w in words), result.stderr
    assert not list(tmp_path.iterdir())


def test_a_channel_the_file_lacks_is_named(samples, tmp_path):
    result = convert(samples, tmp_path, "marked.bin", "--format", "npz", "--channels", "CH1,F3", expect=7)
    assert "F3" in result.stderr and "CH4" in result.stderr
    assert not list(tmp_path.iterdir())


@pytest.mark.parametrize("name", ["legacy.bin", "version2.bin", "version3.bin", "samples.slg"])
def test_a_window_finds_the_samples_at_its_ends(samples, tmp_path, name):
    """Ends typed as sample times take those samples in every group of that interval."""
    for lo, hi in [("0.0005", "0.0005"), ("0", "3e-6")]:
        out = tmp_path / hi
        convert(samples, out, name, "--format", "csv", "--from", lo, "--to", hi)
        for path in out.glob("*.csv"):
            times = csv_texts(path, ",", ".")[0]
            interval = Decimal("2e-6") if path.name.endswith("_F2.csv") else Decimal("1e-6")
            expected = [Decimal(lo) + k * interval for k in range(int((Decimal(hi) - Decimal(lo)) / interval) + 1)]
            assert [Decimal(t) for t in times] == expected, path.name


def test_a_second_trace_of_a_source_is_chosen_by_its_unique_name(samples, tmp_path):
    convert(samples, tmp_path, "measure.mlg", "--format", "csv", "--channels", "CH1_2")
    assert (tmp_path / "measure_traces.csv").read_bytes().startswith(b"Time (s),CH1_2 (V)\r\n")
    convert(samples, tmp_path, "measure.mlg", "--format", "csv", "--channels", "CH1", "--overwrite")
    assert (tmp_path / "measure_traces.csv").read_bytes().startswith(b"Time (s),CH1 (V)\r\n")


def test_the_defaults_write_the_classic_files(samples, tmp_path):
    convert(samples, tmp_path, "version2.bin")
    assert sorted(p.name for p in tmp_path.iterdir()) == [
        "version2_Analog_Trace.csv", "version2_Digital_Trace.csv", "version2_Math_Trace.csv"]


@pytest.mark.skipif(shutil.which("octave-cli") is None, reason="GNU Octave is not installed")
def test_octave_loads_the_mat_file(samples, models, tmp_path):
    convert(samples, tmp_path, "version3.bin", "--format", "mat", "--channels", "CH1,F2,D0")
    script = ("load('version3.mat'); printf('%d %d %d\\n', rows(analog_CH1), rows(math_F2), class(digital_D0)(1)=='u');"
              "printf('%.17g %.17g\\n', analog_CH1(2), math_F2_time(3)); printf('%s\\n', info(1:1));")
    out = subprocess.run(["octave-cli", "--no-gui", "--quiet", "--eval", script], cwd=tmp_path, check=True,
                         capture_output=True, text=True).stdout.split()
    model = models["version3.bin"]
    ch1 = model.groups[0]["channels"][0]["values"]
    f2 = model.groups[1]["channels"][1]
    assert out[:3] == [str(len(ch1)), str(len(f2["values"])), "1"]
    assert float(out[3]) == ch1[1] and float(out[4]) == f2["times"][2]
    assert out[5] == "{"
