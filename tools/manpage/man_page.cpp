// Fills a manual page with what the programs know themselves, so that the
// pages, --help and the Options window describe each option once:
//
//   tarnwick-man-page TEMPLATE PAGE
//
// copies TEMPLATE to PAGE, replacing the comment line `.\" OPTION_TABLE` by
// one entry per option of the options table that the command line offers,
// `.\" OPTIONS_WINDOW` by one per row of the dialog's Options window, and
// `.\" RESULT_CODES` by the exit statuses 1-9 with their messages.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "base/result_code.h"
#include "options/option_table.h"
#include "text/number_text.h"

namespace {

// Roff text: backslashes escaped, a flag ("--max-rows") with minus signs
// and never hyphenated at a line's end, and a line that would read as a
// request kept as text.
std::string RoffText(std::string_view text) {
  std::string roff = text.starts_with('.') || text.starts_with('\'') ? "\\&" : "";
  bool inFlag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && !inFlag && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(')) {
      inFlag = true;
      roff += "\\%";
    }
    if (c == ' ') inFlag = false;
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-' && inFlag) {
      roff += "\\-";
    } else {
      roff += c;
    }
  }
  return roff;
}

// A flag as roff text: "--" and "max-rows" give "\\-\\-max\\-rows".
std::string FlagText(std::string_view dashes, std::string_view name) {
  std::string flag(dashes);
  flag += name;
  return RoffText(flag);
}

// One entry per option of the command line: its flags and help.
void WriteOptionEntries(std::ostream& page) {
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    if ((tableEntry.places & options::IN_COMMAND_LINE) == 0) continue;
    page << ".TP\n";
    if (!tableEntry.shortName.empty()) page << "\\fB" << FlagText("-", tableEntry.shortName) << "\\fR, ";
    page << "\\fB" << FlagText("--", tableEntry.name) << "\\fR";
    if (!tableEntry.valueName.empty()) page << " \\fI" << RoffText(tableEntry.valueName) << "\\fR";
    page << '\n' << RoffText(options::HelpWithDefault(tableEntry)) << ".\n";
  }
}

// One entry per row of the dialog's Options window: its label with the
// command line's flag of the same option, and its help.
void WriteWindowEntries(std::ostream& page) {
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    if ((tableEntry.places & options::IN_DIALOG) == 0) continue;
    page << ".TP\n\\fB" << RoffText(tableEntry.label) << "\\fR (" << FlagText("--", tableEntry.name) << ")\n"
         << RoffText(options::HelpWithDefault(tableEntry)) << ".\n";
  }
}

void WriteResultCodes(std::ostream& page) {
  for (ResultCode code = RC_PATH_ERROR; code <= RC_STOPPED; ++code) {
    page << ".TP\n.B " << numtext::IntText(code) << '\n' << RoffText(ResultCodeAnsiText(code)) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tarnwick-man-page TEMPLATE PAGE\n", stderr);
    return 2;
  }
  std::ifstream source(argv[1]);
  std::ofstream page(argv[2], std::ios::binary);
  if (!source || !page) {
    std::fprintf(stderr, "tarnwick-man-page: cannot read %s or write %s\n", argv[1], argv[2]);
    return 1;
  }
  for (std::string line; std::getline(source, line);) {
    if (line == R"(.\" OPTION_TABLE)") {
      WriteOptionEntries(page);
    } else if (line == R"(.\" OPTIONS_WINDOW)") {
      WriteWindowEntries(page);
    } else if (line == R"(.\" RESULT_CODES)") {
      WriteResultCodes(page);
    } else {
      page << line << '\n';
    }
  }
  return page.flush() ? 0 : 1;
}
