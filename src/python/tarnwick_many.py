# Many files at once on Dask: convert_many (one task per file) and read_many
# (one partition per file). Run in the namespace of the module `tarnwick`, so
# that the tasks' functions pickle by name and every worker imports them.
import collections as _collections
import os as _os

ConvertRecord = _collections.namedtuple("ConvertRecord", ["code", "message", "outputs"])
ConvertRecord.__module__ = __name__
ConvertRecord.__doc__ = ("What became of one file of convert_many: its result code (0: converted), the job's "
                         "message (what the code alone cannot say; empty when it says it all) and the paths "
                         "of the files it wrote.")

_DASK_PACKAGES = "python3-dask python3-distributed"


def _import_dask(caller, module="dask"):
    try:
        return __import__(module, fromlist=["_"])
    except ImportError as error:
        raise ImportError(f"tarnwick.{caller} needs Dask: install the Debian packages {_DASK_PACKAGES} "
                          f"(apt install {_DASK_PACKAGES})") from error


def _convert_task(path, out_dir, format, options):
    return ConvertRecord(*_convert_record(path, out_dir, format, **options))


def convert_many(paths, out_dir=".", format="classic", client=None, **options):
    """Converts each file as one Dask task, on the workers of `client` (a
    distributed.Client), else on Dask's default scheduler, and returns, in
    the order of `paths`, each file's ConvertRecord(code, message, outputs).
    A failing file does not stop the others. Options as convert(); outputs
    two files would share, or an output that is one of the inputs, are
    refused before any task starts (that file's record has code 8), as the
    command line refuses them."""
    dask = _import_dask("convert_many")
    shown = [_os.fspath(path) for path in paths]
    inputs = [_os.path.abspath(path) for path in shown]
    folder = _os.path.abspath(_os.fspath(out_dir))
    planned = _plan_many(inputs, shown, folder, format, **options)
    records = [ConvertRecord(code, message, []) if code else None for code, message in planned]
    runs = [i for i, record in enumerate(records) if record is None]
    if client is not None:
        futures = [client.submit(_convert_task, inputs[i], folder, format, options, pure=False) for i in runs]
        results = client.gather(futures)
    else:
        delayed = dask.delayed(_convert_task, pure=False)
        results = dask.compute(*[delayed(inputs[i], folder, format, options) for i in runs])
    for i, record in zip(runs, results):
        records[i] = ConvertRecord(*record)
    return records


def _read_partition(path, group, channels, start, stop, categories):
    import pandas
    frame = read(path, channels=channels, start=start, stop=stop).groups[group].to_pandas()
    frame["file"] = pandas.Categorical([path] * len(frame), categories=categories)
    return frame


def read_many(paths, group="analog", channels=None, start=None, stop=None):
    """A dask.dataframe.DataFrame of one group of many captures, one partition
    per file, each as Group.to_pandas() gives it (indexed by time, one
    column per channel) with the categorical column `file` (the paths as
    given). The columns come
    from the first file's headers (no samples are read until computed);
    channels, start and stop as read()."""
    dask = _import_dask("read_many")
    dataframe = _import_dask("read_many", "dask.dataframe")
    import pandas
    files = [_os.fspath(path) for path in paths]
    if not files:
        raise ValueError("read_many(): no files")
    columns = _group_columns(files[0], group, channels)
    names = [channel for channel, _, _ in columns]
    index = pandas.Index([], dtype="float64", name="Time (s)")
    meta = pandas.DataFrame({column: pandas.Series([], dtype=dtype, index=index) for _, column, dtype in columns},
                            index=index)
    categories = list(dict.fromkeys(files))
    meta["file"] = pandas.Categorical([], categories=categories)
    part = dask.delayed(_read_partition, pure=True)
    parts = [part(path, group, names, start, stop, categories) for path in files]
    return dataframe.from_delayed(parts, meta=meta, verify_meta=False)
