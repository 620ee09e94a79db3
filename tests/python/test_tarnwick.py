"""The Python module against the command line: the same facts as
`--info --json`, the same rows as the classic CSV files, selection, errors,
pandas and the conversion job."""

import json
import os
import shutil
import pathlib
import re
import signal
import threading
import time

import numpy
import pytest

import tarnwick
from conftest import SAMPLES, classic_tables, cli_info, column, run_tool

# Classic cells carry 7 significant digits; fixed-point times 11 decimals.
RTOL, ATOL = 1e-6, 1e-11


@pytest.mark.parametrize("name", SAMPLES)
def test_info_is_the_command_lines_object(sample_dir, name):
    path = str(sample_dir / name)
    expected = cli_info(path)
    assert tarnwick.info(path) == expected
    assert tarnwick.info(pathlib.Path(path)) == expected
    assert tarnwick.read(path).info == expected


def classic_columns(header, rows, channels):
    """Channel index -> (times, values) of a classic table: one time column
    for all, or a time column before each channel (math of the version layouts)."""
    if header.count("Second") > 1:
        return {i: (column(rows, 2 * i), column(rows, 2 * i + 1)) for i in range(len(channels))}
    times = column(rows, 0)
    return {i: (times, column(rows, i + 1)) for i in range(len(channels))}


def assert_values_match(name, group_name, channel, model, classic):
    if group_name == "digital":
        assert model.dtype == numpy.uint8
        numpy.testing.assert_array_equal(model, classic)
        return
    assert model.dtype == numpy.float64
    # The legacy layout's analog rows scale the codes in the scale record's
    # stored unit and subtract the offset as stored: the model's volts plus
    # the offset are the same numbers over a power of 1000.
    if name == "legacy.bin" and group_name == "analog":
        offset = channel["offset"]
        big = numpy.argmax(numpy.abs(model + offset))
        scale = 1000.0 ** round(numpy.log10(abs((classic[big] + offset) / (model[big] + offset))) / 3)
        assert scale != 1.0
        model = (model + offset) * scale - offset
    numpy.testing.assert_allclose(model, classic, rtol=RTOL, atol=ATOL)


@pytest.mark.parametrize("name", SAMPLES)
def test_read_equals_the_classic_rows(sample_dir, tmp_path, name):
    path = sample_dir / name
    info = cli_info(path)
    capture = tarnwick.read(path)
    tables = classic_tables(path, tmp_path)
    assert list(capture.groups) == [group["name"] for group in info["groups"]]
    for group_info in info["groups"]:
        group = capture.groups[group_info["name"]]
        header, rows = tables[group_info["output"]]
        classic = classic_columns(header, rows, group_info["channels"])
        assert len(group.time) == len(rows)
        if "rows" in group_info:
            assert len(group.time) == group_info["rows"]
        assert group.sample_interval == group_info["sampleInterval"]
        assert group.first_time == group.time[0]
        for index, (key, values) in enumerate(group.channels.items()):
            times, expected = classic[index]
            assert len(values) == len(expected) == len(group.channel_times[key])
            numpy.testing.assert_allclose(group.channel_times[key], times, rtol=RTOL, atol=ATOL)
            assert_values_match(name, group.name, group_info["channels"][index], values, expected)


def test_math_channels_with_their_own_time_base(sample_dir):
    info = cli_info(sample_dir / "version2.bin")
    math = tarnwick.read(sample_dir / "version2.bin").groups["math"]
    f2 = info["groups"][1]["channels"][1]
    assert len(math.channels["F2"]) == f2["rows"] < len(math.time)
    times = math.channel_times["F2"]
    assert times[0] == math.first_time and times is not math.time
    numpy.testing.assert_allclose(numpy.diff(times), f2["sampleInterval"], rtol=1e-9)
    assert math.channel_times["F1"] is math.time


def test_digital_lines_are_levels(sample_dir):
    capture = tarnwick.read(sample_dir / "legacy.bin", channels=["D0", "D15"])
    digital = capture.groups["digital"]
    assert list(capture.groups) == ["digital"] and list(digital.channels) == ["D0", "D15"]
    for levels in digital.channels.values():
        assert levels.dtype == numpy.uint8 and set(numpy.unique(levels)) <= {0, 1}
    assert digital.units == {"D0": "", "D15": ""}
    assert any(levels.any() for levels in digital.channels.values())


SELECTIONS = [
    # file, channels, first row, last row (inclusive) of the window
    ("version2.bin", ["CH2"], 10, 20),
    ("version3.bin", "CH1,F2,D3", 100, 1999),
    ("marked.bin", ("CH4", "D9"), 0, 4999),
    ("legacy.bin", ["Math"], 4990, 4999),
    ("measure.mlg", ["CH3", "CH2"], 3, 7),
    ("version2.bin", "D0-D7", 0, 0),
    ("samples.slg", ["CH2"], 2400, 2600),
]


@pytest.mark.parametrize("name, channels, first, last", SELECTIONS)
def test_selection_by_channels_and_window(sample_dir, name, channels, first, last):
    path = sample_dir / name
    full = tarnwick.read(path)
    # The window runs between two row times of the first selected group.
    part_groups = tarnwick.read(path, channels=channels).groups
    first_group = full.groups[next(iter(part_groups))]
    start, stop = first_group.time[first], first_group.time[last]
    part = tarnwick.read(path, channels=channels, start=start, stop=stop)
    for group in part.groups.values():
        whole = full.groups[group.name]
        for key, values in group.channels.items():
            times = whole.channel_times[key]
            inside = (times >= start) & (times <= stop)
            numpy.testing.assert_array_equal(group.channel_times[key], times[inside])
            numpy.testing.assert_array_equal(values, whole.channels[key][inside])
    assert first_group.name in part.groups
    assert len(part.groups[first_group.name]) == last - first + 1
    assert [list(g.channels) for g in part.groups.values()] == [list(g.channels) for g in part_groups.values()]
    for group in part_groups.values():
        assert set(group.channels) <= set(full.groups[group.name].channels)


def test_a_window_without_samples_and_an_unknown_channel(sample_dir, tmp_path):
    """A window beside every sample fails as its conversion does: code 7 and the file's span; nothing written."""
    with pytest.raises(tarnwick.Error, match=r"the window 5 s\.\.6 s selects no sample; the file spans -?\d") as raised:
        tarnwick.read(sample_dir / "version2.bin", channels=["CH1"], start=5.0, stop=6.0)
    assert raised.value.code == 7
    with pytest.raises(tarnwick.Error, match="the window from 5 s on selects no sample") as raised:
        tarnwick.convert(sample_dir / "samples.slg", tmp_path, format="csv", from_=5)
    assert raised.value.code == 7 and list(tmp_path.iterdir()) == []
    with pytest.raises(ValueError, match="CH9"):
        tarnwick.read(sample_dir / "version2.bin", channels=["CH1", "CH9"])


def test_a_measurement_log(sample_dir):
    traces = tarnwick.read(sample_dir / "measure.mlg").groups["traces"]
    # Two traces measure CH1: the second is named as the exports name it.
    assert list(traces.channels) == ["CH1", "CH2", "CH1_2", "CH3"]
    assert traces.units["CH2"] == "Hz"
    numpy.testing.assert_allclose(numpy.diff(traces.time), 0.5)
    # A name takes the trace of that unique name alone.
    for channels, names in [(["CH1"], ["CH1"]), ("CH1_2", ["CH1_2"]), (["CH3", "ch1_2"], ["CH1_2", "CH3"])]:
        chosen = tarnwick.read(sample_dir / "measure.mlg", channels=channels).groups["traces"]
        assert list(chosen.channels) == names
        for name in names:
            numpy.testing.assert_array_equal(chosen.channels[name], traces.channels[name])


@pytest.mark.parametrize("name", ["legacy.bin", "version2.bin", "version3.bin", "samples.slg"])
def test_a_window_finds_the_samples_at_its_ends(sample_dir, name):
    """start and stop typed as sample times take those samples, in every group of that interval alike."""
    full = tarnwick.read(sample_dir / name)
    at = tarnwick.read(sample_dir / name, start=0.0005, stop=0.0005)
    span = tarnwick.read(sample_dir / name, start=0.0, stop=3e-6)
    for group in at.groups.values():
        for key in group.channels:
            interval = round(float(numpy.diff(full.groups[group.name].channel_times[key][:2])[0]), 12)
            numpy.testing.assert_allclose(group.channel_times[key], [0.0005], rtol=0, atol=interval / 1000)
            rows = span.groups[group.name].channel_times[key]
            numpy.testing.assert_allclose(rows, numpy.arange(len(rows)) * interval, rtol=0, atol=interval / 1000)
            assert len(rows) == int(3e-6 / interval + 1e-6) + 1


def cut_copy(source, folder, keep):
    target = folder / ("cut_" + source.name)
    target.write_bytes(source.read_bytes()[:keep])
    return target


def test_errors_carry_the_command_lines_code(sample_dir, tmp_path):
    unknown = tmp_path / "noise.bin"
    unknown.write_bytes(bytes(range(256)) * 4)
    cases = [tmp_path / "missing.bin", unknown, cut_copy(sample_dir / "version2.bin", tmp_path, 1000),
             cut_copy(sample_dir / "measure.mlg", tmp_path, 300)]
    for path in cases:
        code = cli_info(path)["code"]
        assert code != 0, path
        with pytest.raises(tarnwick.Error) as raised:
            tarnwick.read(path)
        error = raised.value
        assert isinstance(error, OSError)
        assert error.code == code and error.path == str(path)
        assert error.text == cli_info(path)["message"] and error.text in str(error)


def test_to_pandas(sample_dir):
    pandas = pytest.importorskip("pandas")
    capture = tarnwick.read(sample_dir / "marked.bin")
    frame = capture.groups["analog"].to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == ["CH1 (V)", "CH2 (V)", "CH4 (V)"] and frame.index.name == "Time (s)"
    numpy.testing.assert_array_equal(frame.index.to_numpy(), capture.groups["analog"].time)
    numpy.testing.assert_array_equal(frame["CH2 (V)"].to_numpy(), capture.groups["analog"].channels["CH2"])
    assert list(capture.groups["digital"].to_pandas().columns) == ["D0", "D1", "D2", "D9"]
    # F2's rows lie on every other time of F1: one index, NaN where F2 has none.
    math = tarnwick.read(sample_dir / "version2.bin").groups["math"]
    joined = math.to_pandas()
    assert list(joined.columns) == ["F1 (V)", "F2 (V)"]
    assert joined["F1 (V)"].notna().sum() == len(math.channels["F1"])
    assert joined["F2 (V)"].notna().sum() == len(math.channels["F2"])
    assert joined.index.is_monotonic_increasing


def test_convert_into_a_folder(sample_dir, tmp_path):
    for name in ["version2.bin", "samples.slg"]:
        expected_folder = tmp_path / ("cli_" + name)
        expected_folder.mkdir()
        run_tool("tarnwick-convert", "-q", "-C", expected_folder, sample_dir / name)
        out = tmp_path / ("module_" + name)
        out.mkdir()
        before = os.getcwd()
        files = tarnwick.convert(sample_dir / name, out)
        assert os.getcwd() == before
        assert files == [str(out / output) for output in cli_info(sample_dir / name)["outputs"]]
        for file in files:
            assert pathlib.Path(file).read_bytes() == (expected_folder / pathlib.Path(file).name).read_bytes()


def test_convert_failures(sample_dir, tmp_path):
    with pytest.raises(tarnwick.Error) as raised:
        tarnwick.convert(tmp_path / "missing.bin", tmp_path)
    assert raised.value.code == 4
    with pytest.raises(tarnwick.Error) as raised:
        tarnwick.convert(sample_dir / "legacy.bin", tmp_path / "no-such-folder")
    assert raised.value.code == 1
    with pytest.raises(TypeError, match="colour"):
        tarnwick.convert(sample_dir / "legacy.bin", tmp_path, colour="red")
    with pytest.raises(ValueError, match="delimiter"):
        tarnwick.convert(sample_dir / "legacy.bin", tmp_path, format="csv", delimiter="|")
    assert list(tmp_path.iterdir()) == []


def test_converts_from_several_threads_at_once(sample_dir, tmp_path):
    folders = [tmp_path / str(i) for i in range(4)]
    results = {}

    def convert(folder):
        folder.mkdir()
        results[folder] = tarnwick.convert(sample_dir / "marked.bin", folder)

    threads = [threading.Thread(target=convert, args=(folder,)) for folder in folders]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for folder in folders:
        assert [pathlib.Path(f).parent for f in results[folder]] == [folder, folder]
        first = (folders[0] / "marked_Analog_Trace.csv").read_bytes()
        assert (folder / "marked_Analog_Trace.csv").read_bytes() == first


def test_convert_to_an_export_format(sample_dir, tmp_path):
    path = sample_dir / "version2.bin"
    files = tarnwick.convert(path, tmp_path, format="npz", channels=["CH2", "F2"])
    assert files == [str(tmp_path / "version2.npz")]
    capture = tarnwick.read(path, channels="CH2,F2")
    with numpy.load(files[0]) as archive:
        numpy.testing.assert_array_equal(archive["analog_time"], capture.groups["analog"].time)
        numpy.testing.assert_array_equal(archive["analog_CH2"], capture.groups["analog"].channels["CH2"])
        numpy.testing.assert_array_equal(archive["math_F2"], capture.groups["math"].channels["F2"])
        numpy.testing.assert_array_equal(archive["math_F2_time"], capture.groups["math"].channel_times["F2"])
    # An existing output is replaced only when asked; the job's message says how.
    with pytest.raises(tarnwick.Error, match="overwrite") as raised:
        tarnwick.convert(path, tmp_path, format="npz")
    assert raised.value.code == 8
    assert tarnwick.convert(path, tmp_path, format="npz", overwrite=True) == files
    parts = tarnwick.convert(sample_dir / "marked.bin", tmp_path, format="csv", max_rows=2000, channels="CH1",
                             from_=-1.0, to=1.0)
    assert sorted(pathlib.Path(p).name for p in parts) == [
        "marked_analog_part1.csv", "marked_analog_part2.csv", "marked_analog_part3.csv", "marked_info.json"]


def test_convert_to_parquet_compressed(sample_dir, tmp_path):
    files = tarnwick.convert(sample_dir / "measure.mlg", tmp_path, format="parquet", compression="gzip")
    assert files == [str(tmp_path / "measure.parquet")]
    data = pathlib.Path(files[0]).read_bytes()
    footer = data[-8 - int.from_bytes(data[-8:-4], "little"):-8]
    assert data[:4] == data[-4:] == b"PAR1" and b"tarnwick.units" in footer
    # The pages are gzip members (codec GZIP in the footer): each starts with gzip's magic.
    assert data.count(b"\x1f\x8b\x08") >= 5


def test_convert_to_hdf5_with_the_tables_options(sample_dir, tmp_path):
    """format="hdf5" and compression= come from the tables: the file holds read()'s arrays."""
    import h5py
    path = sample_dir / "version2.bin"
    files = tarnwick.convert(path, tmp_path, format="hdf5", compression="gzip", channels="CH2,F2,D3")
    assert files == [str(tmp_path / "version2.h5")]
    capture = tarnwick.read(path, channels="CH2,F2,D3")
    with h5py.File(files[0], "r") as f:
        assert sorted(f) == ["analog", "digital", "math"]
        numpy.testing.assert_array_equal(f["analog/time"][()], capture.groups["analog"].time)
        numpy.testing.assert_array_equal(f["analog/CH2"][()], capture.groups["analog"].channels["CH2"])
        numpy.testing.assert_array_equal(f["math/F2_time"][()], capture.groups["math"].channel_times["F2"])
        assert f["digital/D3"].dtype == numpy.uint8 and f["digital/D3"].compression == "gzip"
        numpy.testing.assert_array_equal(f["digital/D3"][()], capture.groups["digital"].channels["D3"])
    with pytest.raises(ValueError, match=re.escape('compression= does not apply to format="npz"')):
        tarnwick.convert(path, tmp_path, format="npz", compression="gzip")


def test_convert_lists_the_files_the_job_wrote_whatever_their_names(sample_dir, tmp_path):
    hidden = tmp_path / ".hidden.bin"
    shutil.copyfile(sample_dir / "version2.bin", hidden)
    out = tmp_path / "out"
    out.mkdir()
    files = tarnwick.convert(hidden, out, format="npz")
    assert files == [str(out / ".hidden.npz")]
    with numpy.load(files[0]) as archive:
        assert json.loads(str(archive["info"]))["outputs"] == [".hidden.npz"]
    csv = tarnwick.convert(hidden, out, format="csv", channels="CH1")
    assert csv == [str(out / ".hidden_analog.csv"), str(out / ".hidden_info.json")]
    info = json.loads((out / ".hidden_info.json").read_text())
    assert [group["name"] for group in info["groups"]] == ["analog"]
    assert [channel["name"] for channel in info["groups"][0]["channels"]] == ["CH1"]


def test_a_long_capture_read_in_two_halves_equals_the_npz_export(tmp_path):
    # From 262144 rows on, each half of a group is read on a thread of its own.
    path = tmp_path / "long.bin"
    run_tool("tarnwick-samplegen", "workload", "W2", 300001, path)
    capture = tarnwick.read(path)
    [npz] = tarnwick.convert(path, tmp_path, format="npz")
    with numpy.load(npz) as archive:
        names = [name for name in archive.files if name != "info"]
        assert len(names) > 4
        for name in names:
            group, _, channel = name.partition("_")
            read = capture.groups[group]
            if channel == "time":
                expected = read.time
            elif channel.endswith("_time"):
                expected = read.channel_times[channel[:-len("_time")]]
            else:
                expected = read.channels[channel]
            assert len(expected) > 262144 or group == "math"
            numpy.testing.assert_array_equal(archive[name], expected, err_msg=name)


def test_convert_refuses_options_without_meaning(sample_dir, tmp_path):
    path = sample_dir / "legacy.bin"
    refused = [
        (ValueError, dict(channels="CH1"), 'channels= does not apply to format="classic"'),
        (ValueError, dict(overwrite=True), 'overwrite= does not apply to format="classic"'),
        (ValueError, dict(format="npz", max_rows=10), 'max_rows= does not apply to format="npz"'),
        (ValueError, dict(format="npz", compression="gzip"), 'compression= does not apply to format="npz"'),
        (ValueError, dict(format="csv", max_rows=10, excel=True), "excel= and max_rows= contradict"),
        (ValueError, dict(format="none"), 'format="none" needs plot='),
        (ValueError, dict(plot_size="800x600"), "plot_size= needs plot="),
        (ValueError, dict(plot="png", plot_size="9x9"), "plot_size= takes WIDTHxHEIGHT"),
        (TypeError, dict(jobs=4), "jobs"),
        (TypeError, dict(recurse=True), "recurse"),
    ]
    for error, options, message in refused:
        with pytest.raises(error, match=re.escape(message)):
            tarnwick.convert(path, tmp_path, **options)
    assert list(tmp_path.iterdir()) == []


def test_convert_draws_the_picture_as_the_command_line_does(sample_dir, tmp_path):
    path = sample_dir / "version2.bin"
    cli = tmp_path / "cli"
    cli.mkdir()
    run_tool("tarnwick-convert", "-q", "-C", cli, "--format", "none", "--plot", "png", "--plot-size", "640x480",
             "--channels", "CH1", path)
    module = tmp_path / "module"
    module.mkdir()
    files = tarnwick.convert(path, module, format="none", plot="png", plot_size="640x480", channels="CH1")
    assert files == [str(module / "version2.png")]
    picture = pathlib.Path(files[0]).read_bytes()
    assert picture[:8] == b"\x89PNG\r\n\x1a\n"
    assert int.from_bytes(picture[16:20], "big") == 640 and int.from_bytes(picture[20:24], "big") == 480
    assert picture == (cli / "version2.png").read_bytes()
    # Beside the data, after them.
    both = tarnwick.convert(path, module, format="npz", plot="png", overwrite=True)
    assert both == [str(module / "version2.npz"), str(module / "version2.png")]


# Rows of the capture that Ctrl-C interrupts: its csv export and its reading
# take well over a second.
BIG_ROWS = 6000000


@pytest.fixture(scope="module")
def big_capture(tmp_path_factory):
    path = tmp_path_factory.mktemp("big") / "big.bin"
    run_tool("tarnwick-samplegen", "workload", "W2", BIG_ROWS, path)
    return path


def seconds_to_interrupt(call, delay=0.2):
    """Runs call() and sends this process SIGINT `delay` seconds in: the
    seconds from the signal to the KeyboardInterrupt out of call(), or None
    when call() ended first (the signal is then taken here)."""
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(delay, interrupt)
    timer.start()
    try:
        call()
    except KeyboardInterrupt:
        answered = time.monotonic() - sent[0]
        timer.join()
        return answered
    try:
        timer.join()
        time.sleep(1)
    except KeyboardInterrupt:
        pass
    return None


@pytest.mark.parametrize("call", ["convert", "read"])
def test_ctrl_c_ends_the_call_within_half_a_second(big_capture, sample_dir, tmp_path, call):
    out = tmp_path / "out"
    out.mkdir()
    work = {
        "convert": lambda: tarnwick.convert(big_capture, out, format="csv"),
        "read": lambda: tarnwick.read(big_capture),
    }[call]
    answered = seconds_to_interrupt(work)
    assert answered is not None, "the call ended before the signal came"
    assert answered < 0.5
    # Neither a file of the call nor a temporary of one is left.
    assert list(out.iterdir()) == []
    # The stop was that call's own: the next one runs to its end.
    assert tarnwick.convert(sample_dir / "legacy.bin", out, format="npz") == [str(out / "legacy.npz")]


@pytest.fixture(scope="session")
def odd_texts(tmp_path_factory):
    """A measurement log and a sample log whose texts hold escape sequences and bytes that are not UTF-8."""
    folder = tmp_path_factory.mktemp("texts")
    run_tool("tarnwick-samplegen", "texts", folder)
    return folder


def test_names_that_are_not_utf8_are_str_with_replacements(odd_texts, tmp_path):
    log = tarnwick.read(odd_texts / "odd-texts.mlg")
    traces = log.groups["traces"]
    assert list(traces.channels) == ["C\x1b[2J", "CH\ufffd"]
    assert traces.units == {"C\x1b[2J": "V\ufffd", "CH\ufffd": "\x1b[31m"}
    assert log.info["model"] == "\x1b]0;owned\x07TW" and log.info["serial"] == "S\ufffd\ufffd"
    assert list(traces.to_pandas().columns) == ["C\x1b[2J (V\ufffd)", "CH\ufffd (\x1b[31m)"]
    assert "CH\ufffd" in repr(log)
    # A name as the module gives it selects its channel.
    chosen = tarnwick.read(odd_texts / "odd-texts.mlg", channels=["CH\ufffd"]).groups["traces"]
    numpy.testing.assert_array_equal(chosen.channels["CH\ufffd"], traces.channels["CH\ufffd"])
    with pytest.raises(ValueError, match="CH\ufffd"):
        tarnwick.read(odd_texts / "odd-texts.mlg", channels="CH9")
    samples = tarnwick.read(odd_texts / "odd-texts.slg").groups["channels"]
    assert list(samples.units.values()) == ["V\x1b[2J", "\ufffd\ufffd"]
    assert tarnwick.info(odd_texts / "odd-texts.slg")["channels"][1]["unit"] == "\ufffd\ufffd"
    files = tarnwick.convert(odd_texts / "odd-texts.mlg", tmp_path, format="none", plot="png")
    assert files == [str(tmp_path / "odd-texts.png")]
    assert pathlib.Path(files[0]).read_bytes()[1:4] == b"PNG"


def test_paths_that_are_not_utf8(sample_dir, tmp_path):
    """Any path os.fspath gives is taken; paths come back as os.fsdecode gives them."""
    path = tmp_path / os.fsdecode(b"v\xff\x1b.bin")
    shutil.copy(sample_dir / "version2.bin", path)
    for given in [path, str(path), os.fsencode(path)]:
        assert tarnwick.info(given)["file"] == str(path)
        capture = tarnwick.read(given, channels="CH1")
        assert capture.info["file"] == str(path) and list(capture.groups) == ["analog"]
    out = tmp_path / os.fsdecode(b"out\xfe")
    out.mkdir()
    files = tarnwick.convert(os.fsencode(path), os.fsencode(out), format="csv", plot="png")
    assert [pathlib.Path(f).name for f in files] == [
        os.fsdecode(b"v\xff\x1b" + end)
        for end in [b"_analog.csv", b"_math_F1.csv", b"_math_F2.csv", b"_digital.csv", b"_info.json", b".png"]]
    assert all(isinstance(f, str) and pathlib.Path(f).parent == out and os.path.getsize(f) > 0 for f in files)
    classic = tarnwick.convert(path, out)
    assert [pathlib.Path(f).name for f in classic] == [
        os.fsdecode(b"v\xff\x1b_" + kind + b"_Trace.csv") for kind in [b"Analog", b"Math", b"Digital"]]
    assert classic == [str(out / pathlib.Path(f).name) for f in classic]
    assert tarnwick.info(path)["outputs"] == [pathlib.Path(f).name for f in classic]
    cut = tmp_path / os.fsdecode(b"cut\xff.bin")
    cut.write_bytes(path.read_bytes()[:1000])
    with pytest.raises(tarnwick.Error) as raised:
        tarnwick.read(os.fsencode(cut))
    assert raised.value.path == str(cut) and "cut\ufffd.bin: " in str(raised.value)


def test_a_bool_is_no_number(sample_dir, tmp_path):
    for options in [dict(max_rows=True), dict(from_=True), dict(to=numpy.bool_(False)), dict(channels=True),
                    dict(plot=True)]:
        with pytest.raises(TypeError, match="not a bool"):
            tarnwick.convert(sample_dir / "legacy.bin", tmp_path, format="csv", **options)
    for window in [dict(start=True), dict(stop=numpy.bool_(True)), dict(start="0")]:
        with pytest.raises(TypeError):
            tarnwick.read(sample_dir / "legacy.bin", **window)
    with pytest.raises(ValueError, match="too large"):
        tarnwick.read(sample_dir / "legacy.bin", start=10 ** 400)
    assert list(tmp_path.iterdir()) == []
    # Flags take bools; numbers of any kind are numbers.
    files = tarnwick.convert(sample_dir / "legacy.bin", tmp_path, format="csv", overwrite=numpy.bool_(True),
                             max_rows=numpy.int64(100), from_=numpy.float64(0))
    assert files and all(os.path.getsize(f) > 0 for f in files)
    assert len(tarnwick.read(sample_dir / "legacy.bin", start=numpy.float64(0), stop=0).groups["analog"]) == 1
