// Every name a conversion gives a file, in one place: the classic trace
// files and log CSVs, the exports' files and parts, NAME_info.json, the
// pictures, and the temporary names the new formats are written under.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace names {

// NAME of "FOLDER/NAME.ext": the file name without its last extension (a
// name that is all extension, ".bin", stays as it is).
std::string BaseName(std::string_view path);

// The folder and a file name joined by the platform's separator.
std::string InFolder(const std::string& folder, const std::string& name);

// The temporary name a file is written under, beside its final name, with a
// random part that no other run shares: ".run_analog.csv.tw<16 hex digits>.part".
// NAME is cut (at a character's start) so that the temporary's name fits
// wherever the final name fits (255 bytes).
std::string TemporaryName(const std::string& name, std::uint64_t random);
// Whether a file name (no folder) has a temporary's pattern.
bool IsTemporaryName(std::string_view name);

// Whether `name` (a file name, no folder) is one that an export of an input
// whose base name is `base` writes: NAME_info.json, NAME.npz/.mat/picture,
// NAME_<tag>.csv/.wav and NAME_<tag>_partN.csv (a tag of letters, digits and
// '_'), never a classic file. What --overwrite may take away as an earlier
// export's leftover.
bool IsExportFileName(const std::string& base, std::string_view name);

// Classic trace files: NAME_Analog_Trace.csv, NAME_Digital_Trace.csv, NAME_Math_Trace.csv.
inline constexpr const char* kAnalogTraceSuffix = "_Analog_Trace.csv";
inline constexpr const char* kDigitalTraceSuffix = "_Digital_Trace.csv";
inline constexpr const char* kMathTraceSuffix = "_Math_Trace.csv";
std::string ClassicTraceName(const std::string& base, const char* suffix);

// A log's classic CSV: the input's file name with its last extension
// replaced by ".csv" ("a.b.mlg" gives "a.b.csv"); empty when the name has no dot.
std::string LogCsvName(std::string_view path);

// NAME_tag.ext: a table of an export ("run_analog.csv", "run_math_F2.wav").
std::string TableFileName(const std::string& base, const std::string& tag, std::string_view extension);
// NAME_tag_partN.ext: one part of a table split by rows.
std::string PartFileName(const std::string& base, const std::string& tag, std::uint64_t part,
                         std::string_view extension);
// NAME.ext: a whole-capture file (an archive, a picture).
std::string WholeFileName(const std::string& base, std::string_view extension);
// NAME_info.json.
std::string InfoFileName(const std::string& base);

}  // namespace names

// The logger output path: the current directory, the folder separator and the
// input's file name with its last extension replaced by ".csv".
// Returns 0 when `out` holds it, 1 when none can be derived (no separator, a
// file name without a dot, or a current directory that cannot be read).
int MakeOutputPath(std::string& out, const char* in);
// The same in `folder` (empty: the current directory).
int MakeOutputPath(std::string& out, const char* in, const std::string& folder);
