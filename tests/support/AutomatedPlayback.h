// The host's audio thread for the tests that race it: blocks of silence through the processor,
// each after a host's automation moved the given parameters (every block, each to another place
// in its range), until the end of the scope.
#pragma once

#include "core/CorvaneProcessor.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zv::test
{

class AutomatedPlayback
{
public:
    // pause: how long the thread rests after each block; none plays as fast as it runs.
    AutomatedPlayback(zv::xq::corvane::v1::CorvaneProcessor& processor, std::vector<int> keys,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(0))
        : thread(
              [this, &processor, keys, pause]
              {
                  juce::AudioBuffer<float> buffer(2, 256);
                  juce::MidiBuffer midi;
                  for (int n = 0; playing; ++n)
                  {
                      buffer.clear();
                      for (std::size_t i = 0; i < keys.size(); ++i)
                          processor.parameterMap.at(keys[i])->setValueNotifyingHost(
                              static_cast<float>((n + 37 * static_cast<int>(i)) % 100) / 100.0f);
                      processor.processBlock(buffer, midi);
                      if (pause.count() > 0)
                          std::this_thread::sleep_for(pause);
                  }
              })
    {
    }

    ~AutomatedPlayback()
    {
        playing = false;
        thread.join();
    }

    AutomatedPlayback(const AutomatedPlayback&) = delete;
    AutomatedPlayback& operator=(const AutomatedPlayback&) = delete;

private:
    std::atomic<bool> playing{true};
    std::thread thread;
};

} // namespace zv::test
