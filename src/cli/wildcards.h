// The wildcards of a Windows command line: there the shell hands `*.bin` to
// the program as it was typed, and Windows tools expand it themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Whether `name` matches `pattern`, where '*' stands for any run of
// characters and '?' for one; letters match in either case, as Windows names
// do, and a last ".*" also matches a name without a dot ("*.*" is every file).
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// `argument` (UTF-8) with wildcards in its last part replaced by the files of
// its folder that match, sorted by name without regard to case; an argument
// without wildcards, or whose pattern matches no file, stays as it is (and
// fails as a name that cannot be opened).
std::vector<std::string> ExpandWildcards(const std::string& argument);

}  // namespace cli
