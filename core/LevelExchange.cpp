/*
 * Passes level snapshots from one writer to any reader through a sequence lock: a reader keeps
 * only a copy taken between two equal, even counter readings.
 */
#include "core/LevelExchange.h"

namespace zv::xq::corvane::v1
{

LevelExchange::LevelExchange() noexcept
{
    publishSilence();
}

void LevelExchange::publish(const zv::corvane::v1::LevelSnapshot& levels) noexcept
{
    sequence.fetch_add(1, std::memory_order_relaxed);
    // Makes the odd count visible before any value is overwritten.
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i].store(levels.value(i), std::memory_order_relaxed);
    sequence.fetch_add(1, std::memory_order_release);
}

void LevelExchange::publishSilence() noexcept
{
    publish(zv::corvane::v1::LevelSnapshot{});
}

zv::corvane::v1::LevelSnapshot LevelExchange::read() const noexcept
{
    zv::corvane::v1::LevelSnapshot copy;
    for (;;)
    {
        const std::uint64_t before = sequence.load(std::memory_order_acquire);
        // An odd count means a write is under way, so spin until it ends.
        if (before % 2 != 0)
            continue;
        for (std::size_t i = 0; i < values.size(); ++i)
            copy.set_value(i, values[i].load(std::memory_order_relaxed));
        std::atomic_thread_fence(std::memory_order_acquire);
        // A changed count means a write overlapped the copy, so start again.
        if (sequence.load(std::memory_order_relaxed) == before)
            return copy;
    }
}

} // namespace zv::xq::corvane::v1
