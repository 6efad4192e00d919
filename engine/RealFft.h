// Real-to-complex transform on doubles in the packed CCS layout: N real values map to N/2 + 1
// complex bins, imaginary parts of bin 0 and bin N/2 zero. Backed by FFTW.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace zv::corvane::v1
{

class RealFft
{
public:
    // Normalisation 1: forward unscaled, inverse divided by N. 2: forward divided by N, inverse
    // unscaled. Anything else: both divided by sqrt(N).
    RealFft() = default;
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // Drops what was held and plans a transform of length 2^order. Plans are made once, here,
    // never per frame.
    bool init(int order, int normalisation);

    bool valid() const noexcept { return forward_plan_ != nullptr && inverse_plan_ != nullptr; }
    int order() const noexcept { return order_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t num_bins() const noexcept { return size_ / 2 + 1; }

    // Fail (without touching the output) when not initialised or when the sizes are not
    // 2^order real values and 2^(order-1) + 1 bins.
    bool forward(const std::vector<double>& input, std::vector<std::complex<double>>& output) noexcept;
    bool inverse(const std::vector<std::complex<double>>& input, std::vector<double>& output) noexcept;

private:
    void release_() noexcept;

    double* real_buffer_ = nullptr;
    void* complex_buffer_ = nullptr;
    void* forward_plan_ = nullptr;
    void* inverse_plan_ = nullptr;
    double forward_scale_ = 1.0;
    double inverse_scale_ = 1.0;
    std::size_t size_ = 0;
    int order_ = 0;
};

} // namespace zv::corvane::v1
