#include "fftplan.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace varnolt::audio {

namespace {

// Only fftw_execute is thread-safe: planning, fftw_destroy_plan and fftw_malloc/free take turns under this lock.
std::mutex fftwLock;

}  // namespace

void RealFft::FreeArray::operator()(void* array) const {
    const std::lock_guard lock(fftwLock);
    fftw_free(array);
}

void RealFft::DestroyPlan::operator()(fftw_plan plan) const {
    const std::lock_guard lock(fftwLock);
    fftw_destroy_plan(plan);
}

RealFft::RealFft(int length) : length_(length) {
    {
        const std::lock_guard lock(fftwLock);
        input_.reset(fftw_alloc_real(static_cast<std::size_t>(length)));
        if (!input_) throw std::bad_alloc();
        output_.reset(fftw_alloc_complex(static_cast<std::size_t>(length) / 2 + 1));
        if (!output_) throw std::bad_alloc();
        // Estimating costs nothing up front; measuring would cost more than it saves here, and
        // could pick another plan, with other roundings, from one run to the next.
        plan_.reset(fftw_plan_dft_r2c_1d(length, input_.get(), output_.get(), FFTW_ESTIMATE));
        if (!plan_) throw std::bad_alloc();
    }
    std::fill(input_.get(), input_.get() + length, 0.0);
}

}  // namespace varnolt::audio
