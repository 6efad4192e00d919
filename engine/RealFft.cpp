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
    size_ = 0;
    order_ = 0;
}

bool RealFft::init(int order, int normalisation)
{
    release_();
    if (order < 1 || order > 30)
        return false;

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
    if (!valid())
    {
        release_();
        return false;
    }

    size_ = n;
    order_ = order;
    const double size = static_cast<double>(n);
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

bool RealFft::forward(const std::vector<double>& input,
                      std::vector<std::complex<double>>& output) noexcept
{
    if (!valid() || input.size() != size_ || output.size() != num_bins())
        return false;

    std::memcpy(real_buffer_, input.data(), size_ * sizeof(double));
    fftw_execute(static_cast<fftw_plan>(forward_plan_));

    const auto* bins = static_cast<const std::complex<double>*>(complex_buffer_);
    const std::size_t count = num_bins();
    if (forward_scale_ == 1.0)
        std::memcpy(static_cast<void*>(output.data()), bins, count * sizeof(std::complex<double>));
    else
        for (std::size_t k = 0; k < count; ++k)
            output[k] = bins[k] * forward_scale_;
    return true;
}

bool RealFft::inverse(const std::vector<std::complex<double>>& input,
                      std::vector<double>& output) noexcept
{
    if (!valid() || input.size() != num_bins() || output.size() != size_)
        return false;

    // The complex-to-real transform destroys its input: it works on a copy.
    std::memcpy(complex_buffer_, input.data(), num_bins() * sizeof(std::complex<double>));
    fftw_execute(static_cast<fftw_plan>(inverse_plan_));

    if (inverse_scale_ == 1.0)
        std::memcpy(output.data(), real_buffer_, size_ * sizeof(double));
    else
        for (std::size_t i = 0; i < size_; ++i)
            output[i] = real_buffer_[i] * inverse_scale_;
    return true;
}

} // namespace zv::corvane::v1
