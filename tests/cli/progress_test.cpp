#include "progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace varnolt::cli {
namespace {

using namespace std::chrono_literals;

// Done of 4 at a time on the clock, which reads 0 when the reporter is made.
struct Step {
    std::chrono::milliseconds when;
    std::int64_t done;
};
struct Updates {
    bool terminal;
    std::vector<Step> steps;
};

std::string Written(const Updates& run) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    std::chrono::milliseconds now{0};
    {
        Progress progress("working on %1: %2%", "a.wav", out.get(), run.terminal,
                          [&] { return std::chrono::steady_clock::time_point(now); });
        for (const Step& step : run.steps) {
            now = step.when;
            progress.Update(step.done, 4);
        }
    }
    std::rewind(out.get());
    std::string text;
    for (int c = std::fgetc(out.get()); c != EOF; c = std::fgetc(out.get())) text += static_cast<char>(c);
    return text;
}

TEST(Progress, ShowsOnlyOnATerminalAfterHalfASecondAndEndsItsLine) {
    struct Case {
        Updates run;
        std::string written;
    };
    const Case cases[] = {
        // Into a pipe or a file: never, however long it takes.
        {{false, {{1s, 1}, {2s, 2}, {3s, 3}, {4s, 4}}}, ""},
        // Done within half a second: nothing.
        {{true, {{100ms, 1}, {200ms, 2}, {300ms, 3}, {499ms, 4}}}, ""},
        // Shown from half a second on, rewritten in place, the line ended at 100 %.
        {{true, {{100ms, 1}, {500ms, 2}, {700ms, 3}, {900ms, 4}}},
         "\rworking on a.wav: 50%\rworking on a.wav: 75%\rworking on a.wav: 100%\n"},
        // Stopped short: the line is ended all the same, so the next starts clean; the
        // same percentage is not written twice.
        {{true, {{1s, 1}, {2s, 2}, {3s, 2}}}, "\rworking on a.wav: 25%\rworking on a.wav: 50%\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.run), c.written);
}

}  // namespace
}  // namespace varnolt::cli
