// Sample logs (".slg", magic "SPLG").
#pragma once

#include "job/result_code.h"

struct SampleLogHeader {
  int unused = 0;  // filled in with the sample-log converter
};

void InitSampleLogHeader(SampleLogHeader& header);
ResultCode ConvertSampleLog(const char* in, SampleLogHeader& header, const char* out);
