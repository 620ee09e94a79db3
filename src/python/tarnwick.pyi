"""Instrument captures (oscilloscope waveforms, measurement logs, sample logs)
read straight into numpy arrays, in volts and seconds, by Tarnwick's capture
model."""

import os
from typing import Any, Iterable, NamedTuple, Optional, Union

import numpy
import numpy.typing
import pandas

# Any path os.fspath gives: str (with the surrogates of os.fsdecode) or bytes.
_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class Error(OSError):
    """A file that cannot be read or converted."""

    code: int
    """The result code, 1-8, as the command line's exit status."""
    text: str
    """The code's message ("Failed to open binary file.")."""
    path: str
    """The file, as given."""

class Group:
    """The rows of one group of a capture: "analog", "digital", "math", or a
    log's "traces" or "channels"."""

    @property
    def name(self) -> str: ...
    @property
    def time(self) -> numpy.typing.NDArray[numpy.float64]:
        """Seconds of the group's rows, as the capture model computes them."""
    @property
    def channels(self) -> dict[str, numpy.ndarray]:
        """Channel name -> values: float64 volts (a log channel: its own
        unit), uint8 0/1 for digital lines. Names as info() shows them; a
        name the group has had already gets "_2", "_3" (a measurement log may
        measure CH1 twice: "CH1", "CH1_2"), as in the exports."""
    @property
    def channel_times(self) -> dict[str, numpy.typing.NDArray[numpy.float64]]:
        """Channel name -> its time array: `time` itself, or the channel's
        own (math channels whose interval differs from the group's)."""
    @property
    def units(self) -> dict[str, str]:
        """Channel name -> unit text ("V"; "" for digital lines)."""
    @property
    def sample_interval(self) -> float:
        """Seconds between two rows."""
    @property
    def first_time(self) -> float:
        """Seconds of the first row read."""
    def to_pandas(self) -> pandas.DataFrame:
        """A DataFrame indexed by time ("Time (s)"), one column per channel
        named as in the tidy CSV ("CH1 (V)", "D0"); channels with a time base
        of their own are joined on the union of the times."""
    @property
    def source(self) -> str:
        """The file read (its full path)."""
    def to_xarray(self) -> Any:
        """An xarray.Dataset: the coordinate "time" (seconds, units "s"), one
        variable per channel (attributes units and long_name), a channel with
        a time base of its own on its own coordinate ("time_F2"); attributes
        group, sample_interval, first_time and source_file."""
    def __len__(self) -> int: ...

class Capture:
    """A capture read by read()."""

    @property
    def info(self) -> dict[str, Any]:
        """The object of `tarnwick-convert --info --json` for the file."""
    @property
    def groups(self) -> dict[str, Group]:
        """Group name -> Group, in the order a conversion writes them."""
    def __getitem__(self, name: str) -> Group: ...
    def to_xarray(self) -> dict[str, Any]:
        """Group name -> Group.to_xarray()."""

def info(path: _Path) -> dict[str, Any]:
    """The facts of a capture from its headers: the object
    `tarnwick-convert --info --json` prints. Its "code" and "message" tell
    whether the file can be converted; nothing is raised."""

def read(
    path: _Path,
    channels: Optional[Union[str, Iterable[str]]] = None,
    start: Optional[float] = None,
    stop: Optional[float] = None,
) -> Capture:
    """Reads a capture into numpy arrays.

    channels: names as the exports give them (a second trace of CH1 is CH1_2)
    and ranges of numbered names, as a list or one string ("CH1,CH3,D0-D7");
    None for all. start, stop: seconds, inclusive (a sample within a
    millionth of the interval of an end too); None for open ends.
    Raises Error (with .code) for a file that cannot be read or a window
    that selects no sample of it (code 7), ValueError for a channel that is
    not there, TypeError for a start or stop that is no number (a bool);
    Ctrl-C stops the reading and raises KeyboardInterrupt.

    Names and units read from the file are str with U+FFFD for bytes that
    are not UTF-8; paths (info's "file" and "outputs") are str as
    os.fsdecode gives them."""

def convert(path: _Path, out_dir: _Path = ".", format: str = "classic", **options: Any) -> list[str]:
    """Converts a capture with the conversion job into out_dir and returns
    the paths of the files written. Options are the command line's, with
    "_" for "-" and from_ for --from (max_rows=100000, overwrite=True,
    channels="CH1,D0-D7", from_=0.001, to=0.002), and the picture's
    plot="png" and plot_size="1600x900" (format="none" with plot: the picture
    alone). The paths returned are str as os.fsdecode gives them. Raises
    Error (with .code) when the job fails (code 7 for a window that selects
    no sample), ValueError for an option that cannot be used or does not
    apply to the format, TypeError for an unknown option, one about many
    files (jobs, recurse) or a bool for an option that is no flag
    (max_rows=True). Ctrl-C stops the job (an export leaves none of its
    files) and raises KeyboardInterrupt."""

class ConvertRecord(NamedTuple):
    """What became of one file of convert_many."""

    code: int
    """The result code; 0: converted."""
    message: str
    """What the code alone cannot say (the file that exists); empty when it says it all."""
    outputs: list[str]
    """The paths of the files the job wrote."""

def convert_many(
    paths: Iterable[_Path], out_dir: _Path = ".", format: str = "classic", client: Any = None, **options: Any
) -> list[ConvertRecord]:
    """Converts each file as one Dask task, on the workers of `client` (a
    distributed.Client), else on Dask's default scheduler; returns each
    file's record in the order of `paths`. A failing file does not stop the
    others. Options as convert(); outputs two files would share are refused
    (code 8) before any task starts, as the command line refuses them.
    Raises ImportError naming the Debian packages when Dask is missing."""

def read_many(
    paths: Iterable[_Path],
    group: str = "analog",
    channels: Optional[Union[str, Iterable[str]]] = None,
    start: Optional[float] = None,
    stop: Optional[float] = None,
) -> Any:
    """A dask.dataframe.DataFrame, one partition per file, each as
    Group.to_pandas() gives it, with the categorical column `file`; its
    columns from the first file's headers. Raises ImportError naming the
    Debian packages when Dask is missing."""
