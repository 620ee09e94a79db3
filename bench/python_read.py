#!/usr/bin/python3
"""Times tarnwick.read of W1 (version 2, four 8-bit analog channels) against
numpy.load of an .npy holding the same arrays and against numpy.loadtxt and
pandas.read_csv of the classic CSV, all from the page cache; medians.
With --cpu, tarnwick.read and numpy.load alone, with the processor time
each spends (user and system), idle and while another process writes large
files (fresh memory costs the system most then).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_read.py [--points N] [--runs N] [--dir DIR] [--cpu]
"""

import argparse
import os
import pathlib
import resource
import statistics
import subprocess
import sys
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


def cpu_rounds(works, runs):
    """name -> (median wall, median user, median system) seconds of `runs` calls after a warm one."""
    results = {}
    for name, work in works.items():
        work()
        rows = []
        for _ in range(runs):
            before, start = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
            work()
            after, end = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
            rows.append((end - start, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime))
        results[name] = tuple(statistics.median(r[k] for r in rows) for k in range(3))
    return results


def large_writer(folder):
    """Another process writing 1 GiB files into `folder`, one after another, until it is killed."""
    script = ("import os, sys\nblock = b'\\0' * (8 << 20)\npath = sys.argv[1]\nwhile True:\n"
              "    with open(path, 'wb') as f:\n        for _ in range(128): f.write(block)\n    os.remove(path)\n")
    return subprocess.Popen([sys.executable, "-c", script, str(folder / "writer.tmp")])


def print_cpu(works, runs, folder):
    for load in ("idle", "while another process writes large files"):
        writer = large_writer(folder) if load != "idle" else None
        try:
            if writer:
                time.sleep(2)
            results = cpu_rounds(works, runs)
        finally:
            if writer:
                writer.kill()
                writer.wait()
                (folder / "writer.tmp").unlink(missing_ok=True)
        print(f"{load}:")
        for name, (wall, user, system) in results.items():
            print(f"  {name:24} median wall {wall:6.2f} s  user {user:5.2f} s  system {system:5.2f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=2000000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--text-runs", type=int, default=None, help="runs of loadtxt and read_csv (default: --runs)")
    parser.add_argument("--dir", type=pathlib.Path, default=REPO / "build" / "bench-python")
    parser.add_argument("--bin-dir", type=pathlib.Path, default=REPO / "build" / "bin")
    parser.add_argument("--cpu", action="store_true", help="read and numpy.load alone, with user and system time")
    args = parser.parse_args()
    text_runs = args.text_runs or args.runs

    args.dir.mkdir(parents=True, exist_ok=True)
    capture_path = args.dir / "W1.bin"
    subprocess.run([str(args.bin_dir / "tarnwick-samplegen"), "workload", "W1", str(args.points), str(capture_path)],
                   check=True, stdout=subprocess.DEVNULL)
    analog = tarnwick.read(capture_path).groups["analog"]
    channels = len(analog.channels)
    npy_path = args.dir / "W1.npy"
    numpy.save(npy_path, numpy.stack([analog.time, *analog.channels.values()]))
    del analog

    def read():
        tarnwick.read(capture_path)

    def load_npy():
        numpy.load(npy_path)

    if args.cpu:
        print(f"W1: {args.points} points, {channels} channels, .npy {os.path.getsize(npy_path) / 2**20:.0f} MiB")
        print_cpu({"tarnwick.read": read, "numpy.load (.npy)": load_npy}, args.runs, args.dir)
        return
    csv_path = args.dir / "W1_Analog_Trace.csv"
    csv_path.unlink(missing_ok=True)
    subprocess.run([str(args.bin_dir / "tarnwick-convert"), "-q", "-C", str(args.dir), str(capture_path)], check=True)
    header_lines = next(i for i, line in enumerate(open(csv_path)) if line.startswith("Second,"))

    def loadtxt():
        numpy.loadtxt(csv_path, delimiter=",", skiprows=header_lines + 1)

    def read_csv():
        import pandas
        pandas.read_csv(csv_path, skiprows=header_lines)

    print(f"W1: {args.points} points, {channels} channels; "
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
