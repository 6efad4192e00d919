/*
 * Wraps FFTW plans and scratch buffers for a real transform of length 2^order. init frees whatever
 * was held, allocates both buffers, plans both directions under a process-wide mutex and sets the
 * scale factors. release_ undoes all of that, on init's failure paths and in the destructor.
 * forward_ and inverse_ first check validity and sizes. They then run the plan directly on the
 * caller's arrays when those share the planned buffers' alignment, or otherwise copy through the
 * planned buffers. FftAllocator hands out FFTW-aligned memory so that vectors can take the direct
 * path.
 */
#include "RealFft.h"

#include <cmath>
#include <cstring>
#include <fftw3.h>
#include <mutex>

namespace zv::corvane::v1
{
namespace
{
// FFTW's planner is not thread-safe, and two engines may be built on two threads at once.
std::mutex& planner_mutex()
{
    // A function-local static, constructed on first use, so it exists whichever engine plans
    // first.
    static std::mutex m;
    return m;
}
} // namespace

RealFft::~RealFft()
{
    release_();
}

void RealFft::release_() noexcept
{
    // Plan destruction is serialised with planning; when there are no plans the lock is skipped.
    if (forward_plan_ != nullptr || inverse_plan_ != nullptr)
    {
        std::lock_guard<std::mutex> lock(planner_mutex());
        if (forward_plan_ != nullptr)
            fftw_destroy_plan(static_cast<fftw_plan>(forward_plan_));
        if (inverse_plan_ != nullptr)
            fftw_destroy_plan(static_cast<fftw_plan>(inverse_plan_));
    }
    forward_plan_ = nullptr;
    inverse_plan_ = nullptr;
    fftw_free(real_buffer_);
    fftw_free(complex_buffer_);
    real_buffer_ = nullptr;
    complex_buffer_ = nullptr;
    // Zeroing size_ and order_ makes a released object report size 0 and fail every size check.
    size_ = 0;
    order_ = 0;
}

bool RealFft::init(int order, int normalisation)
{
    release_();
    // The length is passed to FFTW as an int, which 2^30 still fits.
    if (order < 1 || order > 30)
        return false;

    // Example: order 10 gives 1024 reals and 513 complex bins.
    const std::size_t n = std::size_t{1} << order;
    real_buffer_ = fftw_alloc_real(n);
    complex_buffer_ = fftw_alloc_complex(n / 2 + 1);
    if (real_buffer_ == nullptr || complex_buffer_ == nullptr)
    {
        release_();
        return false;
    }
    std::memset(real_buffer_, 0, n * sizeof(double));
    std::memset(complex_buffer_, 0, (n / 2 + 1) * sizeof(fftw_complex));

    {
        // Estimated plans: planning may run on the audio thread when the engine is rebuilt.
        std::lock_guard<std::mutex> lock(planner_mutex());
        auto* bins = static_cast<fftw_complex*>(complex_buffer_);
        forward_plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n), real_buffer_, bins, FFTW_ESTIMATE);
        inverse_plan_ = fftw_plan_dft_c2r_1d(static_cast<int>(n), bins, real_buffer_, FFTW_ESTIMATE);
    }
    // FFTW returns a null plan on failure, and both plans must exist for valid() to hold.
    if (!valid())
    {
        release_();
        return false;
    }

    // size_ and order_ are set only after both plans exist, so a failed init leaves them 0.
    size_ = n;
    order_ = order;
    const double size = static_cast<double>(n);
    // Example, N = 1024: case 1 leaves forward unscaled and divides the inverse by 1024. The
    // default multiplies both directions by 1/32, so a round trip is again scaled by 1/1024.
    switch (normalisation)
    {
    case 1:
        forward_scale_ = 1.0;
        inverse_scale_ = 1.0 / size;
        break;
    case 2:
        forward_scale_ = 1.0 / size;
        inverse_scale_ = 1.0;
        break;
    default:
        forward_scale_ = 1.0 / std::sqrt(size);
        inverse_scale_ = forward_scale_;
        break;
    }
    return true;
}

bool RealFft::forward_(const double* input, std::size_t input_size, std::complex<double>* output,
                       std::size_t output_size) noexcept
{
    if (!valid() || input_size != size_ || output_size != num_bins())
        return false;

    const auto plan = static_cast<fftw_plan>(forward_plan_);
    auto* bins = reinterpret_cast<fftw_complex*>(output);
    // FFTW's new-array execute functions need arrays with the same alignment as those the plan was
    // made for.
    const int aligned = fftw_alignment_of(real_buffer_);
    if (fftw_alignment_of(const_cast<double*>(input)) == aligned
        && fftw_alignment_of(reinterpret_cast<double*>(bins)) == aligned)
    {
        // The plan keeps its input intact, so it may run on the caller's buffers directly.
        fftw_execute_dft_r2c(plan, const_cast<double*>(input), bins);
        // Normalisation 1 leaves the forward result unscaled, so the loop is skipped.
        if (forward_scale_ != 1.0)
            for (std::size_t k = 0; k < output_size; ++k)
                output[k] *= forward_scale_;
        return true;
    }

    // Otherwise the input is copied into the planned buffer, the plan runs there, and the scaled
    // bins are copied out.
    std::memcpy(real_buffer_, input, size_ * sizeof(double));
    fftw_execute(plan);
    const auto* computed = static_cast<const std::complex<double>*>(complex_buffer_);
    for (std::size_t k = 0; k < output_size; ++k)
        output[k] = computed[k] * forward_scale_;
    return true;
}

bool RealFft::inverse_(const std::complex<double>* input, std::size_t input_size, double* output,
                       std::size_t output_size, bool consume, bool scale) noexcept
{
    if (!valid() || input_size != num_bins() || output_size != size_)
        return false;

    const auto plan = static_cast<fftw_plan>(inverse_plan_);
    const int aligned = fftw_alignment_of(real_buffer_);
    auto* bins = reinterpret_cast<fftw_complex*>(const_cast<std::complex<double>*>(input));
    // Without consume the caller's spectrum must survive, so aligned arrays also take the copy
    // path.
    if (consume && fftw_alignment_of(reinterpret_cast<double*>(bins)) == aligned
        && fftw_alignment_of(output) == aligned)
    {
        // The complex-to-real transform overwrites its input, which the caller gave up.
        fftw_execute_dft_c2r(plan, bins, output);
        if (scale && inverse_scale_ != 1.0)
            for (std::size_t i = 0; i < output_size; ++i)
                output[i] *= inverse_scale_;
        return true;
    }

    std::memcpy(complex_buffer_, input, num_bins() * sizeof(std::complex<double>));
    fftw_execute(plan);
    // A factor of 1 leaves the scale to a caller that applies it in its own next pass.
    const double factor = scale ? inverse_scale_ : 1.0;
    for (std::size_t i = 0; i < output_size; ++i)
        output[i] = real_buffer_[i] * factor;
    return true;
}

template <typename T>
T* FftAllocator<T>::allocate(std::size_t n)
{
    // Rejects counts whose byte size would overflow std::size_t, before calling fftw_malloc.
    if (n > static_cast<std::size_t>(-1) / sizeof(T))
        throw std::bad_alloc();
    if (void* p = fftw_malloc(n * sizeof(T)))
        return static_cast<T*>(p);
    throw std::bad_alloc();
}

template <typename T>
void FftAllocator<T>::deallocate(T* p, std::size_t) noexcept
{
    fftw_free(p);
}

// Explicit instantiations for the element types of RealBuffer and SpectrumBuffer, matching the
// header's extern templates.
template struct FftAllocator<double>;
template struct FftAllocator<std::complex<double>>;

} // namespace zv::corvane::v1
