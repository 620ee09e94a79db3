// Straightforward logger writers: one printf-style call per number into a
// growing string, written chunk by chunk as the converters read their input.
// They set the bytes and the progress the fast logger writers must match.
#pragma once

#include <cstdio>

#include "base/result_code.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"

ResultCode ReferenceWriteMeasureLogCsv(const MeasureLogHeader& header, std::FILE* out, std::FILE* in);
ResultCode ReferenceWriteSampleLogCsv(const SampleLogHeader& header, std::FILE* out, std::FILE* in);

// Whole conversions: the product's file opening and header readers, then the
// writers above.
ResultCode ReferenceConvertMeasureLog(const char* in, const char* out);
ResultCode ReferenceConvertSampleLog(const char* in, const char* out);
