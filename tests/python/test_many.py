"""xarray and Dask: Group.to_xarray against read()'s arrays; convert_many on
a LocalCluster of two worker processes against the command line's -j 2 over
the same inputs (files, bytes, codes); read_many against read()'s frames."""

import importlib.util
import re
import shutil
import subprocess
import sys

import numpy
import pytest

import tarnwick
from conftest import BIN_DIR

def installed(module):
    return pytest.mark.skipif(importlib.util.find_spec(module) is None, reason=f"{module} is not installed "
                              "(scripts/install-deps.sh test)")


needs_dask = installed("distributed")


def test_without_dask_the_error_names_the_debian_packages():
    code = ("import sys\nsys.modules['dask'] = None\nimport tarnwick\n"
            "for call in (lambda: tarnwick.read_many(['x']), lambda: tarnwick.convert_many(['x'], '.')):\n"
            "    try:\n        call()\n    except ImportError as error:\n        print(error)\n")
    lines = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout.splitlines()
    assert len(lines) == 2
    assert all("python3-dask python3-distributed" in line for line in lines)


@installed("xarray")
def test_to_xarray_holds_the_arrays_read(sample_dir):
    capture = tarnwick.read(sample_dir / "version3.bin")
    datasets = capture.to_xarray()
    assert list(datasets) == list(capture.groups)
    for name, group in capture.groups.items():
        dataset = datasets[name]
        assert dataset.attrs == {"group": name, "sample_interval": group.sample_interval,
                                 "first_time": group.first_time, "source_file": str(sample_dir / "version3.bin")}
        assert dataset["time"].attrs["units"] == "s"
        numpy.testing.assert_array_equal(dataset["time"].values, group.time)
        for channel, values in group.channels.items():
            variable = dataset[channel]
            own = group.channel_times[channel] is not group.time
            assert variable.dims == ((f"time_{channel}",) if own else ("time",))
            numpy.testing.assert_array_equal(variable.values, values)
            numpy.testing.assert_array_equal(variable[variable.dims[0]].values, group.channel_times[channel])
            assert variable.attrs == {"units": group.units[channel], "long_name": f"{name} {channel}"}
            assert variable.dtype == values.dtype
    assert datasets["math"]["F2"].dims == ("time_F2",)  # the math channel of another interval


@pytest.fixture(scope="module")
def client():
    import distributed
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as connected:
            yield connected


@pytest.fixture
def inputs(sample_dir, tmp_path):
    """Captures of every family, a file cut short, and two inputs of one name (a new format's outputs would collide)."""
    first, second = tmp_path / "a", tmp_path / "b"
    first.mkdir()
    second.mkdir()
    for name in ["legacy.bin", "version3.bin", "measure.mlg", "samples.slg"]:
        shutil.copy(sample_dir / name, first / name)
    (first / "broken.bin").write_bytes((sample_dir / "version2.bin").read_bytes()[:100])
    shutil.copy(sample_dir / "marked.bin", second / "legacy.bin")
    return [first / "legacy.bin", first / "broken.bin", first / "version3.bin", second / "legacy.bin",
            first / "measure.mlg", first / "samples.slg"]


def command_line_codes(inputs, out, *flags):
    """Each input's code as `tarnwick-convert --events -j 2` reports it ("3 finished 8")."""
    result = subprocess.run([BIN_DIR / "tarnwick-convert", "--events", "-j", "2", "-C", out, *flags, *inputs],
                            capture_output=True, text=True)
    codes = dict(re.findall(r"^(\d+) finished (\d+)$", result.stdout, re.M))
    return [int(codes[str(i + 1)]) for i in range(len(inputs))]


def folder_bytes(folder):
    return {path.name: path.read_bytes() for path in folder.iterdir()}


@needs_dask
@pytest.mark.parametrize("format, flags", [("classic", {}), ("npz", {}), ("csv", {"channels": "CH1,D0", "to": 0.0005})])
def test_convert_many_writes_what_the_command_line_writes(client, inputs, tmp_path, format, flags):
    if format == "classic":  # classic files of one name are appended to in turn: no second legacy.bin
        inputs = [path for path in inputs if path.parent.name == "a"]
    ours, theirs = tmp_path / "dask", tmp_path / "cli"
    ours.mkdir()
    theirs.mkdir()
    cli_flags = ["--format", format] + [arg for key, value in flags.items() for arg in (f"--{key}", str(value))]
    expected_codes = command_line_codes(inputs, theirs, *cli_flags)
    records = tarnwick.convert_many(inputs, ours, format=format, client=client, **flags)
    assert [record.code for record in records] == expected_codes
    assert 8 in expected_codes or format == "classic"
    assert any(code not in (0, 8) for code in expected_codes)  # the file cut short
    assert folder_bytes(ours) == folder_bytes(theirs)
    for record in records:
        assert all(path.startswith(str(ours)) for path in record.outputs)
        assert (record.code == 0) == bool(record.outputs) or format == "classic"
    assert sorted(path for record in records for path in record.outputs) == sorted(str(p) for p in ours.iterdir())


@needs_dask
def test_convert_many_refuses_before_any_task_and_runs_without_a_client(inputs, tmp_path):
    records = tarnwick.convert_many(inputs, tmp_path, format="npz")
    refused = records[3]
    assert refused.code == 8 and "is an output of" in refused.message and refused.outputs == []
    assert records[0].code == 0 and records[0].outputs == [str(tmp_path / "legacy.npz")]
    with pytest.raises(ValueError):
        tarnwick.convert_many(inputs, tmp_path, format="npz", max_rows=10)
    with pytest.raises(TypeError):
        tarnwick.convert_many(inputs, tmp_path, jobs=2)


@needs_dask
@pytest.mark.parametrize("group, channels, start, stop", [
    ("analog", None, None, None),
    ("digital", "D0,D3", -0.0002, 0.0004),
    ("math", None, None, None),
])
def test_read_many_equals_the_frames_read(client, sample_dir, group, channels, start, stop):
    import pandas
    paths = [str(sample_dir / name) for name in ["version3.bin", "version2.bin", "version3.bin"]]
    frame = tarnwick.read_many(paths, group=group, channels=channels, start=start, stop=stop)
    assert frame.npartitions == len(paths)
    expected = []
    for path in paths:
        part = tarnwick.read(path, channels=channels, start=start, stop=stop).groups[group].to_pandas()
        part["file"] = pandas.Categorical([path] * len(part), categories=list(dict.fromkeys(paths)))
        expected.append(part)
    expected = pandas.concat(expected)
    assert list(frame.columns) == list(expected.columns)
    assert dict(frame.dtypes) == dict(expected.dtypes)
    pandas.testing.assert_frame_equal(frame.compute(), expected)
    pandas.testing.assert_frame_equal(client.compute(frame).result(), expected)


@needs_dask
def test_read_many_of_a_log_and_a_group_that_is_not_there(sample_dir):
    frame = tarnwick.read_many([sample_dir / "measure.mlg"], group="traces")
    assert list(frame.columns) == list(tarnwick.read(sample_dir / "measure.mlg").groups["traces"].to_pandas().columns) + ["file"]
    with pytest.raises(KeyError):
        tarnwick.read_many([sample_dir / "measure.mlg"], group="analog")
