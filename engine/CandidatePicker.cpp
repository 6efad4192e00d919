#include "CandidatePicker.h"

namespace zv::corvane::v1
{

bool CandidatePicker::score(ScoredCandidate&, const Candidate&, int) const noexcept
{
    return false;
}

} // namespace zv::corvane::v1
