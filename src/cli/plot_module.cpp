/*
 * Passes a picture request to the code that draws it. On Windows the call goes straight to
 * plot::DrawPlotFile; elsewhere the first request loads a shared library found relative to the
 * running program, and its entry point takes the request as a plain struct. The outcome of that
 * load, good or bad, is kept for the life of the process and reused by later requests.
 */
#include "cli/plot_module.h"

#ifdef _WIN32

ResultCode DrawPlotFileOnDemand(const char* inputPath, const std::string& picturePath, plot::PlotFormat format,
                                plot::PlotSize size, const plot::PlotSelection& selection, std::string& message) {
  return plot::DrawPlotFile(inputPath, picturePath, format, size, selection, &message);
}

#else

#include <dlfcn.h>

#include <array>
#include <filesystem>

#include "plot/plot_module_abi.h"

namespace {

// lib/tarnwick/ beside the program's folder: the same in the build and in
// an installation (/usr/bin and /usr/lib/tarnwick).
std::string ModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return TARNWICK_PLOT_MODULE;
  return (program.parent_path().parent_path() / "lib" / "tarnwick" / TARNWICK_PLOT_MODULE).string();
}

struct LoadedModule {
  TarnwickWritePlotFile write = nullptr;
  std::string error;
};

const LoadedModule& Module() {
  // Initialising a function's static is thread-safe, so jobs that draw their first pictures
  // together load the module once; a failure is kept too and not tried again. The handle is never
  // closed, which keeps `write` valid.
  static const LoadedModule loaded = [] {
    LoadedModule module;
    const std::string path = ModulePath();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      module.write = reinterpret_cast<TarnwickWritePlotFile>(dlsym(handle, TARNWICK_PLOT_ENTRY));
    }
    if (module.write == nullptr) {
      // Covers both failures: with a null handle dlsym is skipped, so the text is still dlopen's.
      // It is read once, since reading clears it.
      const char* reason = dlerror();
      module.error = "cannot load the picture module " + path + (reason != nullptr ? std::string(": ") + reason : "");
    }
    return module;
  }();
  return loaded;
}

}  // namespace

ResultCode DrawPlotFileOnDemand(const char* inputPath, const std::string& picturePath, plot::PlotFormat format,
                                plot::PlotSize size, const plot::PlotSelection& selection, std::string& message) {
  const LoadedModule& module = Module();
  if (module.write == nullptr) {
    message = module.error;
    return RC_WRITE_FAILED;
  }
  // Zeroed, so `message` comes out empty if the module writes no text.
  std::array<char, 4096> text{};
  // The struct borrows its strings and `text`, which must outlive the call. 0 can be a real bound,
  // so a flag of 1 or 0 says whether each bound was given.
  const TarnwickPlotRequest request{inputPath,
                                    picturePath.c_str(),
                                    static_cast<int>(format),
                                    size.width,
                                    size.height,
                                    selection.channels.c_str(),
                                    selection.from.has_value() ? 1 : 0,
                                    selection.to.has_value() ? 1 : 0,
                                    selection.from.value_or(0),
                                    selection.to.value_or(0),
                                    text.data(),
                                    text.size()};
  const ResultCode code = module.write(&request);
  message = text.data();
  return code;
}

#endif
