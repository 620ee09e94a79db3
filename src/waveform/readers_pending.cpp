// The readers of layout versions 2 and 3 and of the marked layout are not
// built yet: their captures answer "Unknown file."
#include "waveform/waveform.h"

ResultCode ReadWaveformV2(const char*, ConversionOptions&) { return RC_UNKNOWN_FILE; }
ResultCode ReadWaveformV3(const char*, ConversionOptions&) { return RC_UNKNOWN_FILE; }
ResultCode ReadMarkedWaveform(const char*, ConversionOptions&) { return RC_UNKNOWN_FILE; }
