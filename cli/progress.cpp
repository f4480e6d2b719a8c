#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "translation.h"

namespace varnolt::cli {

namespace {

// Work done sooner needs no progress; a line that flashed by would only be noise.
constexpr auto kQuietFor = std::chrono::milliseconds(500);

}  // namespace

Progress::Progress(const char* format, std::string name)
    : Progress(format, std::move(name), stderr, ::isatty(STDERR_FILENO) == 1, &std::chrono::steady_clock::now) {}

Progress::Progress(const char* format, std::string name, std::FILE* out, bool terminal, Clock clock)
    : format_(format),
      name_(std::move(name)),
      out_(out),
      terminal_(terminal),
      clock_(std::move(clock)),
      start_(terminal_ ? clock_() : std::chrono::steady_clock::time_point{}) {}

Progress::~Progress() {
    if (lineOpen_) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
}

void Progress::Update(std::int64_t done, std::int64_t total) {
    if (!terminal_ || total <= 0 || lastShown_ == 100) return;
    if (!late_) {
        if (clock_() - start_ < kQuietFor) return;
        late_ = true;
    }
    const int percent = static_cast<int>(100 * std::min(done, total) / total);
    if (percent == lastShown_) return;
    lastShown_ = percent;
    const std::string line = Format(format_, {name_, std::to_string(percent)});
    std::fprintf(out_, "\r%s", line.c_str());
    lineOpen_ = percent < 100;
    if (!lineOpen_) std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace varnolt::cli
