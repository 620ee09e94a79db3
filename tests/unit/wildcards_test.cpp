// The wildcards the Windows command line expands itself.
#include "cli/wildcards.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using testing_support::ScratchDirectory;

// Checks the matcher on its own with a table of patterns and names, then the expansion that lists
// real files in a folder.
TEST(Wildcards, MatchStarsAndQuestionMarksInEitherCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A question mark takes exactly one character, so "s?ope.*" refuses "sope.bin". "*.*" matches
  // even a name without a dot, though "*.b" still needs its dot.
  const Case cases[] = {
      {"*.bin", "scope.bin", true},   {"*.bin", "SCOPE.BIN", true},  {"*.bin", "scope.bin.csv", false},
      {"s?ope.*", "scope.bin", true}, {"s?ope.*", "sope.bin", false}, {"*", "", true},
      {"a*b*c", "aXbYbZc", true},     {"a*b*c", "aXbYbZ", false},     {"run??.mlg", "run01.MLG", true},
      {"*.*", "noext", true},     {"*.b", "noext", false},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(Wildcards, ExpandToTheSortedFilesOfTheFolder) {
  ScratchDirectory dir;
  for (const char* name : {"b.bin", "A.bin", "c.BIN", "notes.txt"}) testing_support::WriteFileText(name, "x");
  // A folder whose name fits "*.bin": the expected list leaves it out, as only files count.
  std::filesystem::create_directory("folder.bin");
  std::filesystem::create_directory("sub");
  testing_support::WriteFileText("sub/z1.bin", "x");
  const std::string sep(1, platform::kFolderSeparator);
  EXPECT_EQ(cli::ExpandWildcards("*.bin"), (std::vector<std::string>{"A.bin", "b.bin", "c.BIN"}));
  // The folder part of the pattern stays in front of each name found.
  EXPECT_EQ(cli::ExpandWildcards("sub" + sep + "z?.bin"), (std::vector<std::string>{"sub" + sep + "z1.bin"}));
  // A pattern that matches nothing comes back unchanged, not as an empty list.
  EXPECT_EQ(cli::ExpandWildcards("*.none"), (std::vector<std::string>{"*.none"}));
  EXPECT_EQ(cli::ExpandWildcards("b.bin"), (std::vector<std::string>{"b.bin"}));
}

}  // namespace
