#!/usr/bin/python3
"""Times tarnwick.read of W1 (version 2, four 8-bit analog channels) against
numpy.load of an .npy holding the same arrays and against numpy.loadtxt and
pandas.read_csv of the classic CSV, all from the page cache; medians.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_read.py [--points N] [--runs N] [--dir DIR]
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import time

import numpy

import tarnwick

REPO = pathlib.Path(__file__).resolve().parents[1]


def timed_rounds(works, runs):
    """Runs each work once to warm the page cache and the allocator, then
    `runs` rounds of all in turn (so that each sees the same machine);
    name -> (median, min, max) seconds."""
    times = {name: [] for name in works}
    for round_ in range(runs + 1):
        for name, work in works.items():
            start = time.perf_counter()
            work()
            if round_ > 0:
                times[name].append(time.perf_counter() - start)
    return {name: (statistics.median(t), min(t), max(t)) for name, t in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=2000000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--text-runs", type=int, default=None, help="runs of loadtxt and read_csv (default: --runs)")
    parser.add_argument("--dir", type=pathlib.Path, default=REPO / "build" / "bench-python")
    parser.add_argument("--bin-dir", type=pathlib.Path, default=REPO / "build" / "bin")
    args = parser.parse_args()
    text_runs = args.text_runs or args.runs

    args.dir.mkdir(parents=True, exist_ok=True)
    capture_path = args.dir / "W1.bin"
    subprocess.run([str(args.bin_dir / "tarnwick-samplegen"), "workload", "W1", str(args.points), str(capture_path)],
                   check=True, stdout=subprocess.DEVNULL)
    csv_path = args.dir / "W1_Analog_Trace.csv"
    csv_path.unlink(missing_ok=True)
    subprocess.run([str(args.bin_dir / "tarnwick-convert"), "-q", "-C", str(args.dir), str(capture_path)], check=True)

    analog = tarnwick.read(capture_path).groups["analog"]
    arrays = numpy.stack([analog.time, *analog.channels.values()])
    npy_path = args.dir / "W1.npy"
    numpy.save(npy_path, arrays)
    header_lines = next(i for i, line in enumerate(open(csv_path)) if line.startswith("Second,"))

    def read():
        tarnwick.read(capture_path)

    def load_npy():
        numpy.load(npy_path)

    def loadtxt():
        numpy.loadtxt(csv_path, delimiter=",", skiprows=header_lines + 1)

    def read_csv():
        import pandas
        pandas.read_csv(csv_path, skiprows=header_lines)

    print(f"W1: {args.points} points, {len(analog.channels)} channels; "
          f"capture {os.path.getsize(capture_path) / 2**20:.1f} MiB, .npy {os.path.getsize(npy_path) / 2**20:.1f} MiB, "
          f"classic CSV {os.path.getsize(csv_path) / 2**20:.1f} MiB")
    results = timed_rounds({"tarnwick.read": read, "numpy.load (.npy)": load_npy}, args.runs)
    results.update(timed_rounds({"numpy.loadtxt (CSV)": loadtxt, "pandas.read_csv (CSV)": read_csv}, text_runs))
    for name, (median, low, high) in results.items():
        print(f"{name:24} median {median * 1000:9.1f} ms  (min {low * 1000:.1f}, max {high * 1000:.1f})")
    ours = results["tarnwick.read"][0]
    print(f"tarnwick.read / numpy.load:      {ours / results['numpy.load (.npy)'][0]:.2f}")
    print(f"numpy.loadtxt / tarnwick.read:   {results['numpy.loadtxt (CSV)'][0] / ours:.1f}")
    print(f"pandas.read_csv / tarnwick.read: {results['pandas.read_csv (CSV)'][0] / ours:.1f}")


if __name__ == "__main__":
    main()
