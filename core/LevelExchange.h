// Hands the engine's level readings from the audio thread to the editor: a sequence lock over
// 102 atomic floats. The writer never waits; a reader retries only while a write is under way,
// and never sees a record made of two writes.
#pragma once

#include "engine/LevelSnapshot.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zv::xq::corvane::v1
{

class LevelExchange
{
public:
    LevelExchange() noexcept;

    // Audio thread (or whoever replaces the engine, with no block running).
    void publish(const zv::corvane::v1::LevelSnapshot& levels) noexcept;
    // All minus infinity: no engine, or a new one with no reading yet.
    void publishSilence() noexcept;

    // Any thread.
    zv::corvane::v1::LevelSnapshot read() const noexcept;

private:
    std::atomic<std::uint64_t> sequence{0}; // odd while a write is in progress
    std::array<std::atomic<float>, zv::corvane::v1::LevelSnapshot::num_values> values;
};

} // namespace zv::xq::corvane::v1
