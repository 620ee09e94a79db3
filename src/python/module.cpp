// The Python module `tarnwick`: the capture model read straight into numpy
// arrays, its facts as the JSON object of `tarnwick-convert --info --json`,
// and the conversion job. Files are read and converted on a worker thread
// with the GIL released, while the caller's thread answers Ctrl-C; the arrays
// are filled here, never one sample at a time through Python.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "capture/capture.h"
#include "capture/capture_json.h"
#include "export/export.h"
#include "export/export_plan.h"
#include "base/job_context.h"
#include "job/job_request.h"
#include "job/run_plan.h"
#include "base/result_code.h"
#include "base/status.h"
#include "options/export_settings.h"
#include "options/option_table.h"
#include "plot/picture_settings.h"
#include "plot/plot_file.h"
#include "platform/platform.h"
#include "python/capture_read.h"
#include "text/safe_text.h"
#include "python/many_source.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

// ---- Texts --------------------------------------------------------------

// A text read from a file (a name, a unit) or a message: str, with U+FFFD
// for the bytes that are not UTF-8, as the JSON and the pictures show them.
py::str TextOf(const std::string& text) { return py::str(safetext::ValidUtf8(text)); }

// A path or a file name as os.fsdecode gives it: the bytes that are not
// UTF-8 kept as surrogates, so that the str opens the same file.
py::str PathOf(const std::string& path) {
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// The bytes of a str the caller gave: UTF-8, the surrogates of
// os.fsdecode turned back into the bytes they stand for.
std::string BytesOf(const py::handle text) {
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (bytes == nullptr) {
    PyErr_Clear();  // a lone surrogate that stands for no byte
    bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "replace");
    if (bytes == nullptr) throw py::error_already_set();
  }
  const py::bytes owned = py::reinterpret_steal<py::bytes>(bytes);
  return owned.cast<std::string>();
}

// ---- Errors -------------------------------------------------------------

// tarnwick.Error, made once when the module is imported and kept for the
// life of the process.
PyObject* g_errorType = nullptr;

// Raises ValueError or TypeError with a message that may hold any bytes.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, TextOf(message).ptr());
  throw py::error_already_set();
}

// Raises tarnwick.Error for a result code: the message names the file and
// the code's text; .code, .text and .path carry them apart.
[[noreturn]] void RaiseResult(ResultCode code, const std::string& file, const std::string& detail = {}) {
  const std::string text = ResultCodeAnsiText(code);
  std::string message = file + ": " + text;
  if (!detail.empty()) message += " (" + detail + ")";
  py::object error = py::reinterpret_borrow<py::object>(g_errorType)(TextOf(message));
  error.attr("code") = code;
  error.attr("text") = text;
  error.attr("path") = PathOf(file);
  PyErr_SetObject(g_errorType, error.ptr());
  throw py::error_already_set();
}

// ---- Ctrl-C -------------------------------------------------------------

// How often the caller's thread looks for a signal while the work runs.
constexpr std::chrono::milliseconds kSignalPoll{100};

// Runs `work` on a thread of its own, in a job context with the call's own
// stop, while the caller's thread, without the GIL, looks for signals every
// tenth of a second. On KeyboardInterrupt (or whatever a signal handler
// raises) the stop is set, the work is waited for (a stopped job removes
// its temporaries) and the exception is raised. Called with the GIL held.
void RunAnsweringSignals(const std::function<void(const JobContext&)>& work) {
  JobStopFlag stop{false};
  const JobContext context{&stop, nullptr};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work(context);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    ended.notify_all();
  });
  const auto waitForEnd = [&](std::chrono::milliseconds longest) {
    const py::gil_scoped_release release;
    std::unique_lock<std::mutex> lock(mutex);
    return ended.wait_for(lock, longest, [&] { return done; });
  };
  while (!waitForEnd(kSignalPoll)) {
    if (PyErr_CheckSignals() == 0) continue;
    py::error_already_set interrupted;  // takes the raised exception
    stop.store(true);
    {
      const py::gil_scoped_release release;
      worker.join();
    }
    throw interrupted;
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

// Seconds given as a number (int, float, a numpy scalar); None for an open
// end. A bool is refused: True is no time.
std::optional<double> SecondsOf(const py::object& value, const char* name) {
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::bool_>(value) || py::isinstance(value, py::module_::import("numpy").attr("bool_"))) {
    Raise(PyExc_TypeError, std::string(name) + " takes seconds as a number, not a bool");
  }
  const double seconds = PyFloat_AsDouble(value.ptr());
  if (seconds == -1.0 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();  // TypeError: no number
    PyErr_Clear();
    Raise(PyExc_ValueError, std::string(name) + " is too large for seconds");
  }
  if (std::isnan(seconds)) Raise(PyExc_ValueError, std::string(name) + " is NaN");
  return seconds;
}

// ---- Paths --------------------------------------------------------------

// The job and the capture model take full paths, as the file dialog gives them.
std::string AbsolutePathText(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path.string() : absolute.string();
}

// ---- info ---------------------------------------------------------------

// The object of --info --json, its paths ("file", "outputs") as os.fsdecode
// gives them.
py::object InfoObject(const capture::CaptureInfo& info, const std::string& file) {
  const std::string text = capture::CaptureInfoJsonLine(info, file);
  py::object object = py::module_::import("json").attr("loads")(py::str(text));
  object["file"] = PathOf(file);
  py::list outputs;
  for (const std::string& output : info.outputs) outputs.append(PathOf(output));
  object["outputs"] = outputs;
  return object;
}

py::object Info(const fs::path& path) {
  const std::string absolute = AbsolutePathText(path);
  capture::CaptureInfo info;
  {
    py::gil_scoped_release release;
    info = capture::ReadCaptureInfo(absolute.c_str());
  }
  return InfoObject(info, path.string());
}

// ---- read ---------------------------------------------------------------

struct Group {
  std::string name;
  py::object time;           // float64 seconds
  py::dict channels;         // name -> float64 values or uint8 levels
  py::dict channelTimes;     // name -> the time array of that channel (`time` itself for most)
  py::dict units;            // name -> unit text
  double sampleInterval = 0;
  double firstTime = 0;
  py::object source;         // the file, as os.fsdecode gives it
};

struct Capture {
  py::object info;
  py::dict groups;
};

// The channel text of the exports ("CH1,CH3,D0-D7") from None, a string or
// an iterable of names.
std::string ChannelText(const py::object& channels) {
  if (channels.is_none()) return {};
  std::string text;
  if (py::isinstance<py::str>(channels)) {
    text = BytesOf(channels);
  } else {
    for (const py::handle name : channels) text += (text.empty() ? "" : ",") + BytesOf(py::str(name));
  }
  if (text.find_first_not_of(", ") == std::string::npos) Raise(PyExc_ValueError, "channels: no channel named");
  return text;
}

// A numpy array in the platform's buffer memory: large pages from a
// megabyte on, so that filling it costs a few page faults, not thousands.
struct Buffer {
  void* memory;
  std::size_t bytes;
};

template <typename T>
py::array LargeArray(std::uint64_t rows) {
  const std::size_t bytes = std::max<std::size_t>(static_cast<std::size_t>(rows) * sizeof(T), 1);
  auto buffer = std::make_unique<Buffer>(Buffer{platform::AllocateBuffer(bytes), bytes});
  auto* memory = static_cast<T*>(buffer->memory);
  const py::capsule owner(buffer.get(), [](void* pointer) {
    const std::unique_ptr<Buffer> owned(static_cast<Buffer*>(pointer));
    platform::FreeBuffer(owned->memory, owned->bytes);
  });
  buffer.release();
  return py::array_t<T>({static_cast<py::ssize_t>(rows)}, {static_cast<py::ssize_t>(sizeof(T))}, memory, owner);
}

// Arrays for the plan's arrays, their memory in `targets`; a channel's own
// time that equals its group's gets none (the group's time serves).
std::vector<py::object> MakeArrays(const exports::ExportPlan& plan, std::vector<void*>& targets) {
  std::vector<py::object> arrays(plan.arrays.size());
  targets.assign(plan.arrays.size(), nullptr);
  std::map<std::size_t, const exports::ExportArray*> groupTimes;
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    const exports::ExportArray& array = plan.arrays[i];
    if (array.isTime && !array.time.ownTimes) groupTimes[array.group] = &array;
    const bool sharesGroupTime =
        array.isTime && array.time.ownTimes && capture_read::SameTimes(array.time, groupTimes.at(array.group)->time);
    if (sharesGroupTime) continue;
    py::array made =
        array.isLevels ? LargeArray<std::uint8_t>(array.time.count) : LargeArray<double>(array.time.count);
    targets[i] = made.mutable_data();
    arrays[i] = std::move(made);
  }
  return arrays;
}

// The groups of the plan's arrays, in the order of the capture's groups.
py::dict MakeGroups(const exports::ExportPlan& plan, const std::vector<py::object>& arrays) {
  std::map<std::size_t, Group> groups;
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    const exports::ExportArray& array = plan.arrays[i];
    const capture::GroupInfo& info = plan.info.groups[array.group];
    Group& group = groups[array.group];
    if (array.isTime && !array.time.ownTimes) {
      group.name = info.name;
      group.time = arrays[i];
      group.sampleInterval = info.sampleInterval;
      // The first row's time as the model computes it; the header's when no row is read.
      group.firstTime = array.time.count > 0 ? arrays[i].cast<py::array_t<double>>().at(0) : info.firstTime;
      continue;
    }
    const py::str name = TextOf(info.channels[array.channel].uniqueName);
    if (array.isTime) {
      group.channelTimes[name] = arrays[i] ? arrays[i] : group.time;
      continue;
    }
    group.channels[name] = arrays[i];
    group.channelTimes[name] = group.time;
    group.units[name] = TextOf(info.channels[array.channel].unit);
  }
  py::dict result;
  for (auto& [index, group] : groups) {
    group.source = PathOf(plan.inputPath);
    result[py::str(group.name)] = std::move(group);
  }
  return result;
}

Capture Read(const fs::path& path, const py::object& channels, const py::object& start, const py::object& stop) {
  const std::string file = path.string();
  exports::ExportPlan plan;
  plan.inputPath = AbsolutePathText(path);
  plan.settings.format = options::OutputFormat::Npz;
  plan.settings.channels = ChannelText(channels);
  plan.settings.from = SecondsOf(start, "start");
  plan.settings.to = SecondsOf(stop, "stop");

  capture::CaptureInfo facts;
  std::string message;
  ResultCode code = RC_OK;
  RunAnsweringSignals([&](const JobContext& context) {
    const ThreadJobContext own(context);
    // The facts before the plan counts a sample log's rows; the plan keeps the input open.
    plan.info = capture::ReadCaptureInfo(plan.inputPath.c_str(), plan.reader);
    facts = plan.info;
    code = exports::MakePlan(plan, message);
  });
  // A window beside the samples fails as the conversion of it does.
  if (code != RC_OK && plan.windowSelectsNothing) RaiseResult(code, file, message);
  // A selection that names no channel is the caller's mistake, not the file's.
  if (code != RC_OK && plan.info.code == RC_OK && !message.empty()) Raise(PyExc_ValueError, file + ": " + message);
  if (code != RC_OK) RaiseResult(code, file);

  std::vector<void*> targets;
  const std::vector<py::object> arrays = MakeArrays(plan, targets);
  RunAnsweringSignals([&](const JobContext& context) {
    const ThreadJobContext own(context);
    code = capture_read::FillArrays(plan, targets);
  });
  if (code != RC_OK) RaiseResult(code, file);
  return Capture{InfoObject(facts, file), MakeGroups(plan, arrays)};
}

// The tidy CSV's column names: "CH1 (V)", a digital line's bare name.
std::string ColumnName(const std::string& name, const std::string& unit) {
  return unit.empty() ? name : name + " (" + unit + ")";
}

// One frame per time array, the channels that share it as columns; frames
// of several time bases joined on the union of their times.
py::object ToPandas(const Group& group) {
  const py::module_ pandas = py::module_::import("pandas");
  std::vector<std::pair<py::object, py::dict>> bases;
  for (const auto [key, values] : group.channels) {
    const py::object time = group.channelTimes[key];
    auto base = std::find_if(bases.begin(), bases.end(), [&](const auto& b) { return b.first.is(time); });
    if (base == bases.end()) base = bases.insert(bases.end(), {time, py::dict()});
    base->second[py::str(ColumnName(key.cast<std::string>(), group.units[key].cast<std::string>()))] = values;
  }
  py::list frames;
  for (const auto& [time, columns] : bases) {
    const py::object index = pandas.attr("Index")(time, py::arg("name") = "Time (s)");
    frames.append(pandas.attr("DataFrame")(columns, py::arg("index") = index));
  }
  if (frames.empty()) {
    return pandas.attr("DataFrame")(py::arg("index") = pandas.attr("Index")(group.time, py::arg("name") = "Time (s)"));
  }
  if (frames.size() == 1) return frames[0];
  return pandas.attr("concat")(frames, py::arg("axis") = 1).attr("sort_index")();
}

// An xarray.Dataset: the coordinate `time` (seconds), one variable per
// channel, a channel with its own time base on its own coordinate (time_F2).
py::object ToXarray(const Group& group) {
  using namespace pybind11::literals;
  const py::module_ xarray = py::module_::import("xarray");
  const auto timeAttributes = [] { return py::dict("units"_a = "s", "long_name"_a = "time"); };
  py::dict coordinates;
  coordinates["time"] = py::make_tuple("time", group.time, timeAttributes());
  py::dict variables;
  for (const auto [key, values] : group.channels) {
    const std::string name = key.cast<std::string>();
    const py::object time = group.channelTimes[key];
    const std::string dimension = time.is(group.time) ? "time" : "time_" + name;
    if (dimension != "time") coordinates[py::str(dimension)] = py::make_tuple(dimension, time, timeAttributes());
    const std::string unit = group.units[key].cast<std::string>();
    variables[key] = py::make_tuple(dimension, values,
                                    py::dict("units"_a = unit, "long_name"_a = group.name + " " + name));
  }
  const py::dict attributes("group"_a = group.name, "sample_interval"_a = group.sampleInterval,
                            "first_time"_a = group.firstTime, "source_file"_a = group.source);
  return xarray.attr("Dataset")(variables, "coords"_a = coordinates, "attrs"_a = attributes);
}

std::string GroupRepr(const Group& group) {
  std::string text = "<tarnwick.Group '" + group.name + "':";
  for (const auto [key, values] : group.channels) text += " " + key.cast<std::string>();
  return text + "; " + std::to_string(py::len(group.time)) + " rows>";
}

// ---- convert ------------------------------------------------------------

// One job at a time: two calls into one folder would otherwise append to the
// same classic files at once. A call whose stop is set while it waits for its
// turn writes nothing.
std::timed_mutex g_jobMutex;

// What an option that is no flag takes, for the refusal of a bool.
std::string WhatItTakes(const options::OptionSpec& tableEntry) {
  if (tableEntry.kind == options::OptionKind::Choice) {
    std::string text = "one of:";
    for (const std::string_view choice : tableEntry.choices) text += " " + std::string(choice);
    return text;
  }
  return tableEntry.valueName == "N" || tableEntry.valueName == "T" ? "a number" : "text";
}

// An option's value as the options table takes it: flags as "1" or "0",
// lists joined with commas, everything else as Python prints it. A bool
// for an option that is no flag is refused (max_rows=True is no count).
std::string OptionText(const py::handle value, const options::OptionSpec& tableEntry) {
  const bool isBool =
      py::isinstance<py::bool_>(value) || py::isinstance(value, py::module_::import("numpy").attr("bool_"));
  if (isBool && tableEntry.kind != options::OptionKind::Flag) {
    Raise(PyExc_TypeError, "convert(): " + options::OptionCalled(tableEntry.name, options::OptionWording::Python) +
                               " takes " + WhatItTakes(tableEntry) + ", not a bool");
  }
  if (isBool) return PyObject_IsTrue(value.ptr()) == 1 ? "1" : "0";
  if (py::isinstance<py::str>(value)) return BytesOf(value);
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    std::string text;
    for (const py::handle item : value) text += (text.empty() ? "" : ",") + BytesOf(py::str(item));
    return text;
  }
  return BytesOf(py::str(value));
}

options::OptionValues JobOptions(const std::string& format, const py::kwargs& given) {
  options::OptionValues values{{"format", format}};
  for (const auto [key, value] : given) {
    // from_=, max_rows=: Python's spelling of --from and --max-rows.
    const std::string keyword = BytesOf(key);
    std::string name = keyword;
    if (name.ends_with('_')) name.pop_back();
    std::replace(name.begin(), name.end(), '_', '-');
    const options::OptionSpec* tableEntry = options::FindOption(name);
    if (tableEntry == nullptr || name == "format") {
      Raise(PyExc_TypeError, "convert() got an unknown option '" + keyword + "'");
    }
    if (tableEntry->manyFiles) {
      Raise(PyExc_TypeError,
            "convert() takes no '" + keyword + "': it converts one file (a loop or a pool of threads converts many)");
    }
    values[name] = OptionText(value, *tableEntry);
  }
  for (const auto& [name, value] : values) {
    const options::OptionSpec& tableEntry = *options::FindOption(name);
    if (options::IsAcceptedValue(tableEntry, value)) continue;
    std::string message = "convert(): " + name + " cannot be '" + value + "'";
    if (!tableEntry.choices.empty()) {
      message += "; it is one of:";
      for (const std::string_view choice : tableEntry.choices) message += " " + std::string(choice);
    }
    Raise(PyExc_ValueError, message);
  }
  return values;
}

struct JobOutcome {
  ResultCode code = RC_OK;
  std::vector<std::string> paths;  // the files written, in the output folder
  std::string problem;             // what went wrong beyond the code (the job's message)
};

// Counts nothing: the Python caller waits for the job's end alone.
class IgnoredStatus : public ConversionStatusSink {
 public:
  void Post(std::int32_t, std::int32_t) override {}
};

// Runs one conversion job on `input` into `folder` on the calling thread, in
// `context`; its files are those the job reports written.
JobOutcome ConvertInFolder(const std::string& input, const fs::path& folder, const options::OptionValues& values,
                           const JobContext& context) {
  JobOutcome outcome;
  std::unique_lock<std::timed_mutex> turn(g_jobMutex, std::defer_lock);
  while (!turn.try_lock_for(std::chrono::milliseconds(10))) {
    if (StopSet(context)) {
      outcome.code = RC_STOPPED;
      return outcome;
    }
  }
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    outcome.code = RC_PATH_ERROR;
    outcome.problem = "no folder " + folder.string();
    return outcome;
  }
  IgnoredStatus status;
  JobRequest request{input, folder.string(), values};
  request.wording = options::OptionWording::Python;
  request.drawPicture = plot::PictureDrawerFor(values);
  request.context = context;
  JobResult result = RunJob(request, status);
  outcome.code = result.code;
  outcome.problem = std::move(result.message);
  outcome.paths = std::move(result.outputs);
  return outcome;
}

// The options of a run, checked as convert() checks them.
options::OptionValues CheckedOptions(const std::string& format, const py::kwargs& given) {
  constexpr options::OptionWording kWording = options::OptionWording::Python;
  const options::OptionValues values = JobOptions(format, given);
  options::ExportSettings settings;
  options::PictureSettings picture;
  std::string message;
  if (!options::ResolveSettings(values, settings, message, kWording) ||
      !options::ResolvePicture(settings, picture, message, kWording)) {
    Raise(PyExc_ValueError, "convert(): " + message);
  }
  return values;
}

py::list Convert(const fs::path& path, const fs::path& outDir, const std::string& format, const py::kwargs& given) {
  const options::OptionValues values = CheckedOptions(format, given);
  const std::string file = path.string();
  const std::string absolute = AbsolutePathText(path);
  JobOutcome outcome;
  RunAnsweringSignals(
      [&](const JobContext& context) { outcome = ConvertInFolder(absolute, outDir, values, context); });
  if (outcome.code != RC_OK) RaiseResult(outcome.code, file, outcome.problem);
  py::list files;
  for (const std::string& written : outcome.paths) files.append(PathOf(written));
  return files;
}

// The run's plan (job/run_plan.h) for convert_many: each input's (code,
// message); a code other than 0 keeps the input from running.
py::list PlanMany(const std::vector<std::string>& inputs, const std::vector<std::string>& shown,
                  const fs::path& outDir, const std::string& format, const py::kwargs& given) {
  const options::OptionValues values = CheckedOptions(format, given);
  exports::RunPlan plan;
  {
    py::gil_scoped_release release;
    plan = exports::PlanRun(inputs, outDir.string(), values, shown);
  }
  py::list result;
  for (const exports::PlannedInput& input : plan.inputs) result.append(py::make_tuple(input.code, input.message));
  return result;
}

// One input converted as a job of a run: (code, message, outputs), nothing raised for the file.
py::tuple ConvertRecord(const std::string& input, const fs::path& outDir, const std::string& format,
                        const py::kwargs& given) {
  const options::OptionValues values = CheckedOptions(format, given);
  JobOutcome outcome;
  RunAnsweringSignals(
      [&](const JobContext& context) { outcome = ConvertInFolder(input, outDir, values, context); });
  py::list outputs;
  for (const std::string& written : outcome.paths) outputs.append(PathOf(written));
  return py::make_tuple(static_cast<int>(outcome.code), TextOf(outcome.problem), outputs);
}

// The columns to_pandas() gives one group of a file, from its headers: a
// list of (channel, column, dtype); KeyError when the selection leaves the
// group out.
py::list GroupColumns(const fs::path& path, const std::string& groupName, const py::object& channels) {
  const std::string file = path.string();
  exports::ExportPlan plan;
  plan.inputPath = AbsolutePathText(path);
  plan.settings.format = options::OutputFormat::Npz;
  plan.settings.channels = ChannelText(channels);
  std::string message;
  ResultCode code = RC_OK;
  {
    py::gil_scoped_release release;
    code = exports::MakePlan(plan, message);
  }
  if (code != RC_OK && plan.info.code == RC_OK && !message.empty()) Raise(PyExc_ValueError, file + ": " + message);
  if (code != RC_OK) RaiseResult(code, file);
  py::list columns;
  bool found = false;
  for (const exports::ExportArray& array : plan.arrays) {
    const capture::GroupInfo& group = plan.info.groups[array.group];
    if (group.name != groupName) continue;
    found = true;
    if (array.isTime) continue;
    const capture::ChannelInfo& channel = group.channels[array.channel];
    columns.append(py::make_tuple(TextOf(channel.uniqueName), TextOf(ColumnName(channel.uniqueName, channel.unit)),
                                  array.isLevels ? "uint8" : "float64"));
  }
  if (!found) Raise(PyExc_KeyError, file + ": no group '" + groupName + "' in the channels read");
  return columns;
}

}  // namespace

PYBIND11_MODULE(tarnwick, module) {
  module.doc() =
      "Instrument captures (oscilloscope waveforms, measurement logs, sample logs) read straight into numpy\n"
      "arrays, in volts and seconds, by Tarnwick's capture model.\n\n"
      "    import tarnwick\n"
      "    capture = tarnwick.read(\"scope.bin\")\n"
      "    capture.groups[\"analog\"].channels[\"CH1\"]   # numpy.ndarray of volts\n";
  py::module_::import("numpy");

  g_errorType = PyErr_NewExceptionWithDoc(
      "tarnwick.Error",
      "A file that cannot be read or converted. .code is the result code (1-8, as the command line's exit\n"
      "status), .text its message (\"Failed to open binary file.\"), .path the file.",
      PyExc_OSError, nullptr);
  if (g_errorType == nullptr) throw py::error_already_set();
  module.add_object("Error", py::reinterpret_borrow<py::object>(g_errorType));

  py::class_<Group>(module, "Group",
                    "The rows of one group of a capture: \"analog\", \"digital\", \"math\", or a log's \"traces\" or "
                    "\"channels\".")
      .def_readonly("name", &Group::name, "The group's name.")
      .def_readonly("time", &Group::time, "float64 seconds of the group's rows, as the capture model computes them.")
      .def_readonly("channels", &Group::channels,
                    "Channel name -> numpy array: float64 volts (a log channel: its own unit), uint8 0/1 for "
                    "digital lines. A name the group has had already gets \"_2\", \"_3\" (\"CH1_2\").")
      .def_readonly("channel_times", &Group::channelTimes,
                    "Channel name -> its time array: `time` itself, or the channel's own (math channels whose "
                    "interval differs).")
      .def_readonly("units", &Group::units, "Channel name -> unit text (\"V\"; \"\" for digital lines).")
      .def_readonly("sample_interval", &Group::sampleInterval, "Seconds between two rows.")
      .def_readonly("first_time", &Group::firstTime, "Seconds of the first row read.")
      .def("to_pandas", &ToPandas,
           "A pandas.DataFrame indexed by time (\"Time (s)\"), one column per channel named as in the tidy CSV "
           "(\"CH1 (V)\", \"D0\"); channels with a time base of their own are joined on the union of the times.")
      .def_readonly("source", &Group::source, "The file read.")
      .def("to_xarray", &ToXarray,
           "An xarray.Dataset: the coordinate time (seconds, units \"s\"), one variable per channel (attributes "
           "units and long_name), a channel with a time base of its own on its own coordinate (time_F2); the "
           "attributes group, sample_interval, first_time and source_file.")
      .def("__len__", [](const Group& group) { return py::len(group.time); })
      .def("__repr__", &GroupRepr);

  py::class_<Capture>(module, "Capture", "A capture read by tarnwick.read().")
      .def_readonly("info", &Capture::info, "The object of `tarnwick-convert --info --json` for the file.")
      .def_readonly("groups", &Capture::groups, "Group name -> Group, in the order a conversion writes them.")
      .def("__getitem__", [](const Capture& capture, const py::str& name) { return capture.groups[name]; })
      .def(
          "to_xarray",
          [](const Capture& capture) {
            py::dict datasets;
            for (const auto [name, group] : capture.groups) datasets[name] = ToXarray(group.cast<const Group&>());
            return datasets;
          },
          "Group name -> xarray.Dataset (Group.to_xarray()).")
      .def("__repr__", [](const Capture& capture) {
        std::string text = "<tarnwick.Capture";
        for (const auto [name, group] : capture.groups) text += " " + GroupRepr(group.cast<const Group&>());
        return text + ">";
      });

  module.def("info", &Info, py::arg("path"),
             "The facts of a capture from its headers, as a dict: the object `tarnwick-convert --info --json` "
             "prints (its \"code\" and \"message\" tell whether the file can be converted).");
  module.def("read", &Read, py::arg("path"), py::arg("channels") = py::none(), py::arg("start") = py::none(),
             py::arg("stop") = py::none(),
             "Reads a capture into numpy arrays. channels: names as the exports give them (a second trace of "
             "CH1 is CH1_2) and ranges of numbered names (a list, or one string \"CH1,CH3,D0-D7\"); None for "
             "all. start, stop: seconds, inclusive (a sample within a millionth of the interval of an end "
             "too); None for open. Raises tarnwick.Error "
             "with .code for a file that cannot be read or a window that selects no sample of it (code 7), "
             "ValueError for a channel that is not there, TypeError for a start or stop that is no number; Ctrl-C "
             "stops the reading and raises KeyboardInterrupt.");
  module.def("convert", &Convert, py::arg("path"), py::arg("out_dir") = ".", py::arg("format") = "classic",
             "Converts a capture with the conversion job into out_dir and returns the paths of the files written. "
             "Options as the command line's, \"_\" for \"-\" and from_ for --from (max_rows=100000, overwrite=True, "
             "channels=\"CH1,D0-D7\", from_=0.001, to=0.002, plot=\"png\", plot_size=\"1600x900\"; "
             "format=\"none\", plot=\"png\": the picture alone). Raises tarnwick.Error with "
             ".code when the job fails, ValueError for an option's bad value or one that does not apply to the "
             "format, TypeError for an unknown option, one about many files (jobs, recurse) or a bool for an "
             "option that is no flag (max_rows=True). Ctrl-C stops the job (an export leaves none of its files) "
             "and raises KeyboardInterrupt.");
  module.def("_plan_many", &PlanMany, py::arg("inputs"), py::arg("shown"), py::arg("out_dir"), py::arg("format"));
  module.def("_convert_record", &ConvertRecord, py::arg("path"), py::arg("out_dir"), py::arg("format"));
  module.def("_group_columns", &GroupColumns, py::arg("path"), py::arg("group"), py::arg("channels") = py::none());
  // convert_many and read_many (Dask), written in Python, run in the module's namespace.
  py::exec(kManySource, module.attr("__dict__"));
}
