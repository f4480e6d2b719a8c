// How far a long piece of work is, on stderr when it is a terminal: nothing for the first
// half second, then one line rewritten in place, ended when the work is.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace varnolt::cli {

using ProgressFunction = std::function<void(std::int64_t done, std::int64_t total)>;

class Progress {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // format is the line as Format takes it: %1 the name, %2 the percentage. The half
    // second counts from here.
    Progress(const char* format, std::string name);
    // Into out, shown only if terminal, the time read from clock (for tests).
    Progress(const char* format, std::string name, std::FILE* out, bool terminal, Clock clock);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // A line left open (the work stopped short) is ended, so the next starts clean.
    ~Progress();

    void Update(std::int64_t done, std::int64_t total);
    // Update, for the library functions that take a callback.
    ProgressFunction Callback() {
        return [this](std::int64_t done, std::int64_t total) { Update(done, total); };
    }

private:
    const char* format_;
    std::string name_;
    std::FILE* out_;
    bool terminal_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    bool late_ = false;  // the half second has passed
    bool lineOpen_ = false;
    int lastShown_ = -1;
};

}  // namespace varnolt::cli
