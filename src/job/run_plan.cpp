#include "job/run_plan.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "capture/recognise.h"
#include "export/export.h"
#include "platform/output_names.h"
#include "options/export_settings.h"
#include "platform/output_files.h"
#include "platform/platform.h"

namespace exports {

namespace {

// The final names of one input's outputs; empty when it cannot be planned.
std::vector<std::string> OutputNames(const std::string& input, const options::ExportSettings& settings,
                                     const std::string& picture) {
  if (settings.format != options::OutputFormat::Classic) {
    ResultCode code = RC_OK;
    std::string message;
    return ExportFileNames(input, settings, picture, code, message);
  }
  // Beside the classic files: the picture alone.
  if (picture.empty()) return {};
  return {names::WholeFileName(names::BaseName(input), picture)};
}

// The key two outputs share when they are one file: its path, in one case
// where the system ignores case.
std::string NameKey(std::string path) {
#ifdef _WIN32
  for (char& c : path) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
#endif
  return path;
}

// What the plan keeps while it goes through the inputs in order.
struct Planner {
  const std::vector<std::string>& inputs;
  const std::vector<std::string>& shown;
  std::map<platform::FileId, std::size_t> inputIds = {};  // each input file, and the first input that is it
  std::map<std::string, std::size_t> writerOf = {};       // an output's key, and the first input that writes it
  std::optional<std::set<std::string>> existing = {};     // the output folder's names, where a listing tells
  RunPlan plan = {};

  std::string NameOf(std::size_t i) const { return i < shown.size() ? shown[i] : inputs[i]; }

  // Fails input i when one of its outputs is one of the run's inputs.
  bool RefuseAnInputAsOutput(std::size_t i) {
    PlannedInput& planned = plan.inputs[i];
    for (const std::string& path : planned.outputs) {
      // Only a name the folder holds can be an input (one listing spares a look per output).
      if (existing && !existing->contains(path.substr(platform::LastFolderSeparator(path) + 1))) continue;
      const auto id = platform::IdentifyFile(path.c_str());
      const auto input = id ? inputIds.find(*id) : inputIds.end();
      if (input == inputIds.end()) continue;
      planned.code = RC_WRITE_FAILED;
      planned.message = path + " is " +
                        (input->second == i ? std::string("this input itself") : "the input " + NameOf(input->second)) +
                        ": an output never replaces an input; choose another output folder";
      return true;
    }
    return false;
  }

  // Frees the names input i claimed (a failed input writes nothing).
  void Unclaim(std::size_t i) {
    for (auto at = writerOf.begin(); at != writerOf.end();) at = at->second == i ? writerOf.erase(at) : std::next(at);
  }

  // A log's classic CSV (NAME.csv, replaced when it exists) that an earlier
  // input of the run writes too fails the later one, so that the first log's
  // rows are not lost. Planned by the name's extension; a header is read only
  // when two names meet, to tell that both inputs are logs.
  void ClaimLogCsv(std::size_t i, const std::string& folder) {
    const char* input = inputs[i].c_str();
    if (!HasFamilyExtension(input, ".mlg") && !HasFamilyExtension(input, ".slg")) return;
    const std::string name = names::LogCsvName(inputs[i]);
    if (name.empty()) return;
    const std::string path = names::InFolder(folder, name);
    const auto [first, isNew] = writerOf.try_emplace(NameKey(path), i);
    if (isNew || first->second == i || !IsLog(i)) return;
    if (!IsLog(first->second)) {
      first->second = i;
      return;
    }
    PlannedInput& planned = plan.inputs[i];
    planned.code = RC_WRITE_FAILED;
    planned.message = path + " is the CSV of " + NameOf(first->second) +
                      " as well, given before this file (a log's CSV is replaced, and its rows would be lost); "
                      "convert them into different output folders";
    Unclaim(i);
  }

  bool IsLog(std::size_t i) {
    const InputFamily family = RecogniseInput(inputs[i].c_str()).family;
    return family == FAMILY_MEASURE_LOG || family == FAMILY_SAMPLE_LOG;
  }

  // Claims the names of input i's outputs: a name claimed before fails it.
  void ClaimNames(std::size_t i) {
    PlannedInput& planned = plan.inputs[i];
    for (const std::string& path : planned.outputs) {
      const std::string key = NameKey(path);
      const auto [first, isNew] = writerOf.try_emplace(key, i);
      if (isNew || first->second == i) continue;
      planned.code = RC_WRITE_FAILED;
      planned.message = path + " is an output of " + NameOf(first->second) +
                        " as well, given before this file; convert them into different output folders";
      break;
    }
    // A failed input writes nothing: the names it claimed are free again.
    if (planned.code != RC_OK) Unclaim(i);
  }
};

}  // namespace

RunPlan PlanRun(const std::vector<std::string>& inputs, const std::string& outputFolder,
                const options::OptionValues& values, const std::vector<std::string>& shown) {
  Planner planner{inputs, shown};
  planner.plan.inputs.resize(inputs.size());
  options::ExportSettings settings;
  std::string error;
  const std::optional<std::string> folder = platform::OutputFolderOr(outputFolder);
  // Options that cannot be used, or no folder: every job fails alike on its own.
  if (!options::ResolveSettings(values, settings, error) || !folder) return planner.plan;
  const std::string picture = PictureExtension(settings);
  const bool classic = settings.format == options::OutputFormat::Classic;
  // Classic files alone: only the logs' CSVs are planned (trace files are appended to).
  const bool newFiles = !classic || !picture.empty();
  for (std::size_t i = 0; i < inputs.size() && newFiles; ++i) {
    if (const auto id = platform::IdentifyFile(inputs[i].c_str())) planner.inputIds.try_emplace(*id, i);
  }
  if (newFiles) planner.existing = platform::NamesInFolder(*folder);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (newFiles) {
      for (const std::string& name : OutputNames(inputs[i], settings, picture)) {
        planner.plan.inputs[i].outputs.push_back(names::InFolder(*folder, name));
      }
      if (!planner.RefuseAnInputAsOutput(i)) planner.ClaimNames(i);
    }
    if (classic && planner.plan.inputs[i].code == RC_OK) planner.ClaimLogCsv(i, *folder);
  }
  return planner.plan;
}

std::vector<std::string> SharedClassicFiles(const std::vector<JobResult>& results,
                                            const std::vector<std::string>& shown) {
  std::map<std::string, std::size_t> writerOf;
  std::map<std::string, bool> warned;
  std::vector<std::string> warnings;
  const auto nameOf = [&](std::size_t i) { return i < shown.size() ? shown[i] : std::to_string(i + 1); };
  for (std::size_t i = 0; i < results.size(); ++i) {
    for (const std::string& path : results[i].outputs) {
      const auto [first, isNew] = writerOf.try_emplace(NameKey(path), i);
      if (isNew || first->second == i || std::exchange(warned[first->first], true)) continue;
      warnings.push_back(path + " was written by " + nameOf(first->second) + " and then by " + nameOf(i) +
                         " (a capture's trace files are appended to, a log's CSV replaced)");
    }
  }
  return warnings;
}

}  // namespace exports
