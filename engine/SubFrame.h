// Frequency (Hz), phase (radians) and linear amplitude (full scale 1.0) of one partial or sub.
#pragma once

namespace zv::corvane::v1
{

struct Candidate
{
    double frequency = 0.0;
    double phase = 0.0;
    double amplitude = 0.0;
};

struct SubFrame
{
    double frequency = 0.0;
    double phase = 0.0;
    double amplitude = 0.0;
};

} // namespace zv::corvane::v1
