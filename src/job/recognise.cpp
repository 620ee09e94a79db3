/*
 * Tries the two log families first, then falls back to the waveform probe, whose result code is
 * passed on.
 */
#include "job/recognise.h"

#include <string>

#include "job/conversion_job.h"
#include "waveform/waveform.h"

InputKind RecogniseInput(const char* path) {
  InputKind kind;
  std::string output;
  // Only success matters here; the derived path is dropped.
  if (MakeOutputPath(output, path) == 0) {
    if (IsMeasureLogFile(path)) {
      kind.family = FAMILY_MEASURE_LOG;
      return kind;
    }
    if (IsSampleLogFile(path)) {
      kind.family = FAMILY_SAMPLE_LOG;
      return kind;
    }
  }
  kind.family = FAMILY_WAVEFORM;
  kind.code = ProbeWaveformLayout(path, kind.layout);
  return kind;
}
