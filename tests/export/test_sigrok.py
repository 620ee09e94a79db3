"""The sigrok session files read back by sigrok-cli: --show must tell the
channels, the samplerate and the counts; -O csv the digital lines exactly as
the capture model streams them; -O wav the analog channels as the model's
values in float32, bit for bit. (libsigrok 0.5.2's csv output shifts and
swaps analog columns that arrive in packets of one channel each, as every
session file's do, so its analog columns are not compared.) Every waveform
layout and both logs, and selections with a window."""

import re
import shutil
import subprocess

import numpy as np
import pytest
import scipy.io.wavfile

from test_exports import SAMPLES, convert, csv_tables, models, samples, stem  # noqa: F401 (fixtures)

SIGROK = shutil.which("sigrok-cli")
pytestmark = pytest.mark.skipif(SIGROK is None, reason="sigrok-cli is not installed (scripts/install-deps.sh test)")


def sigrok(*args):
    result = subprocess.run([SIGROK, *map(str, args)], capture_output=True, text=True)
    assert result.returncode == 0 and "sr: " not in result.stderr, result.stderr
    return result.stdout


def session_files(model, channels, window):
    """(file name, rows, interval, logic [(channel, values)], analog [...]) as the sigrok format splits the tables."""
    files = []
    for group in model.groups:
        chosen = [c for c in group["channels"] if channels is None or c["export"] in channels]
        if not chosen:
            continue
        for tag, times, interval, columns in csv_tables(group, chosen, window):
            logic = group["name"] == "digital"
            if files and files[0]["rows"] == len(times) and files[0]["interval"] == interval:
                target = files[0]
            else:
                target = {"tag": tag, "rows": len(times), "interval": interval, "logic": [], "analog": []}
                files.append(target)
            target["logic" if logic else "analog"].extend(columns)
    return files


def read_csv(path):
    """The rows of sigrok's csv output: its data lines, past the comments and the line of units."""
    lines = [line for line in path.read_text().splitlines() if line and not line.startswith(";") and ": " not in line]
    return np.array([[float(v) for v in line.split(",")] for line in lines[1:]], dtype=np.float64).reshape(len(lines) - 1, -1)


def check_session(path, expected, scratch):
    shown = sigrok("-i", path, "--show")
    rate = round(1 / abs(expected["interval"])) if expected["interval"] else 1
    assert f"Samplerate: {max(rate, 1)}" in shown
    names = re.findall(r"^- (\S+): (logic|analog)$", shown, re.M)
    assert names == [(c["export"], "logic") for c, _ in expected["logic"]] + [
        (c["export"], "analog") for c, _ in expected["analog"]]
    if expected["logic"]:
        assert f"Logic sample count: {expected['rows']}" in shown
    if expected["analog"]:
        assert f"Analog sample count: {expected['rows']}" in shown
    if expected["rows"] == 0:
        return

    table = read_csv_output(path, scratch)
    assert table.shape == (expected["rows"], len(expected["logic"]) + len(expected["analog"]))
    for k, (channel, values) in enumerate(expected["logic"]):
        np.testing.assert_array_equal(table[:, k], values, err_msg=channel["export"])

    if expected["analog"]:
        wav = scratch / (path.stem + ".wav")
        sigrok("-i", path, "-O", "wav", "-o", wav)
        _, data = scipy.io.wavfile.read(wav)
        data = data.reshape(len(data), -1)
        for k, (channel, values) in enumerate(expected["analog"]):
            np.testing.assert_array_equal(data[: expected["rows"], k], values.astype(np.float32),
                                          err_msg=channel["export"])


def read_csv_output(path, scratch):
    out = scratch / (path.stem + ".csv")
    sigrok("-i", path, "-O", "csv", "-o", out)
    return read_csv(out)


CASES = [(name, [], None, None) for name in SAMPLES] + [
    ("version3.bin", ["--channels", "CH2,F2,D3,D7", "--from", "-0.0002", "--to", "0.0003"], {"CH2", "F2", "D3", "D7"},
     (-0.0002, 0.0003)),
    ("samples.slg", ["--channels", "CH2"], {"CH2"}, None),
]


@pytest.mark.filterwarnings("ignore::scipy.io.wavfile.WavFileWarning")
@pytest.mark.parametrize("name,flags,channels,window", CASES)
def test_sigrok_cli_reads_what_the_model_streams(samples, models, tmp_path, name, flags, channels, window):
    convert(samples, tmp_path, name, "--format", "sigrok", *flags)
    expected = session_files(models[name], channels, window)
    base = stem(name)
    names = [f"{base}.sr"] + [f"{base}_{f['tag']}.sr" for f in expected[1:]]
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(names)
    scratch = tmp_path / "read"
    scratch.mkdir()
    for file_name, session in zip(names, expected):
        check_session(tmp_path / file_name, session, scratch)
