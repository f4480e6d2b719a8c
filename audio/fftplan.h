// A real-to-complex FFTW transform of one length, with the arrays it reads and writes.
#pragma once

#include <fftw3.h>

#include <memory>

namespace varnolt::audio {

// Owns the input, the output and the plan; throws std::bad_alloc when FFTW cannot provide
// one of them. The input starts zeroed, so samples written short of Length() are padding.
class RealFft {
public:
    explicit RealFft(int length);
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int Length() const { return length_; }
    // Length() samples.
    double* Input() { return input_.get(); }
    // Length() / 2 + 1 bins, from 0 Hz up to half the sample rate.
    const fftw_complex* Output() const { return output_.get(); }
    void Execute() { fftw_execute(plan_.get()); }

private:
    struct FreeArray {
        void operator()(void* array) const;
    };
    struct DestroyPlan {
        void operator()(fftw_plan plan) const;
    };
    int length_;
    // Declared before the plan, so they outlive it.
    std::unique_ptr<double, FreeArray> input_;
    std::unique_ptr<fftw_complex, FreeArray> output_;
    std::unique_ptr<fftw_plan_s, DestroyPlan> plan_;
};

}  // namespace varnolt::audio
