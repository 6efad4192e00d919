// Real-to-complex transform on doubles in the packed CCS layout: N real values map to N/2 + 1
// complex bins, imaginary parts of bin 0 and bin N/2 zero. Backed by FFTW.
#pragma once

#include <complex>
#include <cstddef>
#include <new>
#include <vector>

namespace zv::corvane::v1
{

// Memory aligned for the transform's vector units: buffers from it are transformed where they
// lie, without a copy.
template <typename T>
struct FftAllocator
{
    using value_type = T;
    FftAllocator() = default;
    template <typename U>
    FftAllocator(const FftAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t) noexcept;
    template <typename U>
    bool operator==(const FftAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const FftAllocator<U>&) const noexcept
    {
        return false;
    }
};

using RealBuffer = std::vector<double, FftAllocator<double>>;
using SpectrumBuffer = std::vector<std::complex<double>, FftAllocator<std::complex<double>>>;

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
    template <typename A, typename B>
    bool forward(const std::vector<double, A>& input, std::vector<std::complex<double>, B>& output) noexcept
    {
        return forward_(input.data(), input.size(), output.data(), output.size());
    }
    template <typename A, typename B>
    bool inverse(const std::vector<std::complex<double>, A>& input, std::vector<double, B>& output) noexcept
    {
        return inverse_(input.data(), input.size(), output.data(), output.size(), false);
    }
    // As inverse, but free to overwrite the input, which spares a copy when it is aligned.
    template <typename A, typename B>
    bool inverse_consuming(std::vector<std::complex<double>, A>& input, std::vector<double, B>& output) noexcept
    {
        return inverse_(input.data(), input.size(), output.data(), output.size(), true);
    }
    // As inverse_consuming, without the final multiplication by inverse_scale(), for a caller
    // that folds the scale into its own next pass.
    template <typename A, typename B>
    bool inverse_consuming_unscaled(std::vector<std::complex<double>, A>& input,
                                    std::vector<double, B>& output) noexcept
    {
        return inverse_(input.data(), input.size(), output.data(), output.size(), true, false);
    }
    double inverse_scale() const noexcept { return inverse_scale_; }

private:
    bool forward_(const double* input, std::size_t input_size, std::complex<double>* output,
                  std::size_t output_size) noexcept;
    bool inverse_(const std::complex<double>* input, std::size_t input_size, double* output,
                  std::size_t output_size, bool consume, bool scale = true) noexcept;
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

extern template struct FftAllocator<double>;
extern template struct FftAllocator<std::complex<double>>;

} // namespace zv::corvane::v1
