/*
 * Escapes a line, ends it and flushes it, so that it shows at once.
 */
#include "cli/terminal.h"

#include <string>

#include "text/safe_text.h"

void PrintLine(std::FILE* stream, std::string_view line) {
  const std::string shown = safetext::TerminalText(line) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stream);
  std::fflush(stream);
}
