// What the fuzz targets share. Each process works in a private scratch
// folder, which is its current directory while an input runs (the waveform
// converter writes its trace files there); between inputs libFuzzer works in
// the folder it was started in, so relative corpus and artifact paths keep
// their meaning. After every input the folder is emptied, so the
// converters' appended outputs never grow across inputs, and the input is
// checked against the converters' contract: a known result code, progress
// within 0 to 100, and no file left open.
//
// The library also defines LLVMFuzzerInitialize, which makes the scratch
// folder (under $TARNWICK_FUZZ_SCRATCH, else /dev/shm when it exists, else the
// system's temporary folder), enters it, silences the converters' diagnostics
// and installs the progress check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result_code.h"

namespace fuzzing {

// The full path of `name` in the scratch folder.
std::string ScratchPath(const char* name);

// Enters the scratch folder and stores `size` bytes of `data` there as
// `name`; returns the file's full path.
std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size);

// Reports a broken contract ("fuzz contract broken: WHAT (VALUE)") and aborts.
[[noreturn]] void BreakContract(const char* what, long value);

// Checks the result and the open files, empties the scratch folder and
// returns to the starting folder. Aborts (a finding) when the contract is
// broken.
void FinishInput(ResultCode code);

}  // namespace fuzzing
