/*
 * Writes developer text to one process-wide stream, at first stdout, flushing after each write; a
 * null stream discards it.
 */
#include "base/diagnostics.h"

#include <atomic>

namespace {
std::atomic<std::FILE*> g_diagnosticStream{stdout};
}

void SetDiagnosticStream(std::FILE* stream) { g_diagnosticStream.store(stream); }

void Diagnostic(std::string_view text) {
  std::FILE* stream = g_diagnosticStream.load();
  if (stream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
