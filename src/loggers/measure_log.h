// Measurement logs (".mlg", magic "MSLG").
#pragma once

#include "job/result_code.h"

struct MeasureLogHeader {
  int unused = 0;  // filled in with the measurement-log converter
};

void InitMeasureLogHeader(MeasureLogHeader& header);
ResultCode ConvertMeasureLog(const char* in, MeasureLogHeader& header, const char* out);
