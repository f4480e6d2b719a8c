// A sound that a renderer hands to a sink a block at a time, pulled instead, a block at a
// time: the renderer runs on a thread of its own, so that several sounds are measured
// side by side against one reading of a recording, none of them ever in memory whole.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "fmvoice.h"

namespace varnolt::audio {

class PulledSound {
public:
    using Renderer = std::function<void(const msx::SampleSink& sink)>;

    // Starts render on its own thread; it waits in the sink until each block is taken.
    explicit PulledSound(Renderer render);
    // Stops a renderer not pulled to its end and waits for its thread.
    ~PulledSound();
    PulledSound(const PulledSound&) = delete;
    PulledSound& operator=(const PulledSound&) = delete;

    // The next block (never empty), valid until the next call; empty once the sound has
    // ended. Rethrows what the renderer threw.
    std::span<const double> Next();

private:
    void Hand(std::span<const double> block);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::span<const double> block_;
    bool posted_ = false;   // block_ is handed over and not yet given back
    bool held_ = false;     // the puller has taken block_
    bool ended_ = false;    // the renderer returned or threw
    bool stopped_ = false;  // the puller is gone
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace varnolt::audio
