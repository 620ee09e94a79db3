// The logger converters are not built yet: both families answer "Unknown file."
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"

void InitMeasureLogHeader(MeasureLogHeader& header) { header = {}; }
void InitSampleLogHeader(SampleLogHeader& header) { header = {}; }
ResultCode ConvertMeasureLog(const char*, MeasureLogHeader&, const char*) { return RC_UNKNOWN_FILE; }
ResultCode ConvertSampleLog(const char*, SampleLogHeader&, const char*) { return RC_UNKNOWN_FILE; }
