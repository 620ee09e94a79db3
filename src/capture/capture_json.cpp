/*
 * Turns a CaptureInfo into an ordered JSON object and that object into text. CaptureInfoJson
 * builds the tree from the small helpers, then repairs its strings in one pass at the end;
 * JsonText does the dump and the last escaping. Keys come out in the order they are assigned, so
 * moving an assignment changes the output. Facts that do not apply are mostly left out rather than
 * written as null.
 */
#include "capture/capture_json.h"

#include "capture/capture_text.h"
#include "text/safe_text.h"

namespace capture {

namespace {

using json = nlohmann::ordered_json;

// Gives the fixed word for a warning's kind. A kind added to the enum needs a case here, else it
// comes out as an empty string.
const char* WarningKindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::TooManyRows: return "too-many-rows";
    case WarningKind::PastTheEnd: return "past-the-end";
    case WarningKind::NothingToWrite: return "nothing-to-write";
  }
  return "";
}

json ChannelJson(const ChannelInfo& channel) {
  json object{{"name", ShownName(channel)}};
  // A scaled channel gets its unit even when that is empty, so scale and offset never appear
  // without the key; an unscaled one without a unit, such as a digital line, has no key.
  if (!channel.unit.empty() || channel.scaled) object["unit"] = channel.unit;
  if (channel.scaled) {
    object["scale"] = channel.voltsPerDivision;
    object["offset"] = channel.offset;
  }
  if (channel.ownTimeBase) {
    object["rows"] = channel.rows;
    object["firstTime"] = channel.firstTime;
    object["sampleInterval"] = channel.sampleInterval;
  }
  if (!channel.measureType.empty() || !channel.measureSource.empty()) {
    object["measureType"] = channel.measureType;
    object["measureSource"] = channel.measureSource;
  }
  return object;
}

json GroupJson(const GroupInfo& group) {
  json object{{"name", group.name}};
  // Until the rows of a sample log are counted the key is absent, so a reader cannot take the
  // initial 0 for a count.
  if (group.rowsKnown) object["rows"] = group.rows;
  object["firstTime"] = group.firstTime;
  object["sampleInterval"] = group.sampleInterval;
  // Set as an array first, so that a group without channels gives [] and not null.
  object["channels"] = json::array();
  for (const ChannelInfo& channel : group.channels) object["channels"].push_back(ChannelJson(channel));
  object["output"] = group.output;
  return object;
}

// A log's channels in short: name and unit.
json LogChannelsJson(const CaptureInfo& info) {
  json channels = json::array();
  for (const GroupInfo& group : info.groups) {
    for (const ChannelInfo& channel : group.channels) channels.push_back({{"name", ShownName(channel)}, {"unit", channel.unit}});
  }
  return channels;
}

void AddLogFacts(const CaptureInfo& info, json& object) {
  // Without groups none of the log keys are written, not even model or serial.
  if (info.groups.empty()) return;
  object["channels"] = LogChannelsJson(info);
  if (info.family == FAMILY_MEASURE_LOG) {
    object["records"] = info.log.records;
    object["interval"] = info.log.intervalSeconds;
    object["startTime"] = IsoDateText(info.log.startTime);
    object["stopTime"] = IsoDateText(info.log.stopTime);
  } else {
    object["frames"] = info.log.frames;
    object["sampleRate"] = info.log.sampleRate;
    object["points"] = info.log.pointCount;
    object["startTime"] = IsoDateText(info.log.startTime);
  }
  object["model"] = info.log.modelNumber;
  object["serial"] = info.log.serialNumber;
  object["software"] = info.log.softwareVersion;
  object["fileVersion"] = info.log.fileVersion;
}

// Every text of the object as well-formed UTF-8: a header's bytes and a path
// in another code page are replaced rather than refused.
void MakeTextsValid(json& value) {
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    if (!safetext::IsValidUtf8(text)) text = safetext::ValidUtf8(text);
  } else if (value.is_structured()) {
    for (json& item : value) MakeTextsValid(item);
  }
}

}  // namespace

nlohmann::ordered_json CaptureInfoJson(const CaptureInfo& info, const std::string& file) {
  json object{{"file", file},
              {"family", FamilyName(info.family)},
              {"code", info.code},
              {"message", ResultCodeAnsiText(info.code)}};
  if (info.family == FAMILY_WAVEFORM) object["layout"] = LayoutName(info.layout);
  if (info.family == FAMILY_MEASURE_LOG || info.family == FAMILY_SAMPLE_LOG) AddLogFacts(info, object);
  object["groups"] = json::array();
  for (const GroupInfo& group : info.groups) object["groups"].push_back(GroupJson(group));
  object["outputs"] = info.outputs;
  object["warnings"] = json::array();
  for (const Warning& warning : info.warnings) {
    object["warnings"].push_back(
        {{"kind", WarningKindName(warning.kind)}, {"group", warning.group}, {"message", WarningText(warning, info)}});
  }
  // Must come after the last text is added and before any dump: the library's dump throws on a
  // string that is not valid UTF-8. Only values are visited, as the keys are literals here.
  MakeTextsValid(object);
  return object;
}

std::string CaptureInfoJsonLine(const CaptureInfo& info, const std::string& file) {
  return JsonText(CaptureInfoJson(info, file), -1);
}

std::string JsonText(const nlohmann::ordered_json& object, int indent) {
  // The dump escapes the controls below 0x20; DEL and the C1 controls can
  // stand only within its strings.
  return safetext::EscapeControls(object.dump(indent), safetext::Controls::DeleteAndC1, "\\u00");
}

}  // namespace capture
