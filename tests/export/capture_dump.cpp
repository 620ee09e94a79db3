// capture_dump FILE DIR: writes what the capture model streams for FILE as
// raw little-endian doubles, one file per column, for the end-to-end tests
// of the exports to compare with: G_time.f64 (the group's times), G_C.f64
// (channel C's values, every row of the group) and G_C_time.f64 (a channel's
// own times), with G and C the indexes of --info --json's groups and channels;
// and facts.json: per group its interval and per channel its unique name,
// code step and whether its values are single-precision.
#include <cstdio>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "text/number_text.h"

namespace {

bool Append(const std::string& path, std::span<const double> values) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return false;
  const bool written = std::fwrite(values.data(), sizeof(double), values.size(), file) == values.size();
  return std::fclose(file) == 0 && written;
}

std::string FactsJson(const capture::CaptureInfo& info) {
  std::string json = "{\"groups\": [";
  for (const capture::GroupInfo& group : info.groups) {
    json += &group == &info.groups.front() ? "{" : ", {";
    json += "\"interval\": ";
    numtext::AppendShortest(json, group.sampleInterval);
    json += ", \"channels\": [";
    for (const capture::ChannelInfo& channel : group.channels) {
      json += &channel == &group.channels.front() ? "{" : ", {";
      json += "\"name\": \"" + channel.uniqueName + "\", \"step\": ";
      numtext::AppendShortest(json, channel.codeStep);
      json += std::string(", \"single\": ") + (channel.singlePrecision ? "true" : "false") + "}";
    }
    json += "]}";
  }
  return json + "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: capture_dump FILE DIR\n", stderr);
    return 2;
  }
  capture::CaptureInfo info = capture::ReadCaptureInfo(argv[1]);
  if (info.code != RC_OK) return 1;
  const std::string dir = argv[2];
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    if (capture::CountGroupRows(argv[1], info, g) != RC_OK) return 1;
    const std::string group = dir + "/" + std::to_string(g);
    std::remove((group + "_time.f64").c_str());
    for (std::size_t c = 0; c < info.groups[g].channels.size(); ++c) {
      std::remove((group + "_" + std::to_string(c) + ".f64").c_str());
      std::remove((group + "_" + std::to_string(c) + "_time.f64").c_str());
    }
    capture::SampleRequest request;
    request.group = g;
    bool ok = true;
    const ResultCode code = capture::StreamSamples(argv[1], info, request, [&](const capture::SamplePiece& piece) {
      ok = ok && Append(group + "_time.f64", piece.times);
      for (const capture::ChannelColumn& column : piece.columns) {
        const std::string name = group + "_" + std::to_string(column.channel);
        ok = ok && Append(name + ".f64", column.values);
        if (info.groups[g].channels[column.channel].ownTimeBase) ok = ok && Append(name + "_time.f64", column.times);
      }
      return ok;
    });
    if (code != RC_OK || !ok) return 1;
  }
  std::FILE* file = std::fopen((dir + "/facts.json").c_str(), "wb");
  if (file == nullptr) return 1;
  const std::string json = FactsJson(info);
  const bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
