#include "pulledsound.h"

#include <utility>

namespace varnolt::audio {

namespace {

// Unwinds a renderer whose sound nobody pulls any more.
struct Stopped {};

}  // namespace

PulledSound::PulledSound(Renderer render)
    : thread_([this, render = std::move(render)] {
          std::exception_ptr failure;
          try {
              render([this](std::span<const double> block) { Hand(block); });
          } catch (const Stopped&) {
          } catch (...) {
              failure = std::current_exception();
          }
          const std::lock_guard lock(mutex_);
          failure_ = failure;
          ended_ = true;
          changed_.notify_all();
      }) {}

PulledSound::~PulledSound() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

void PulledSound::Hand(std::span<const double> block) {
    if (block.empty()) return;
    std::unique_lock lock(mutex_);
    if (stopped_) throw Stopped{};
    block_ = block;
    posted_ = true;
    changed_.notify_all();
    // The block stays the renderer's to reuse only once the puller is done with it.
    changed_.wait(lock, [this] { return !posted_ || stopped_; });
    if (stopped_) throw Stopped{};
}

std::span<const double> PulledSound::Next() {
    std::unique_lock lock(mutex_);
    if (held_) {
        // Done with the block taken last time.
        held_ = false;
        posted_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return posted_ || ended_; });
    if (posted_) {
        held_ = true;
        return block_;
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return {};
}

}  // namespace varnolt::audio
