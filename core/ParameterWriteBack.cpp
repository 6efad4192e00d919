#include "core/ParameterWriteBack.h"

#include <utility>

namespace zv::xq
{

ParameterWriteBack::ParameterWriteBack(std::function<void()> writeBack_)
    : writeBack(std::move(writeBack_))
{
}

ParameterWriteBack::~ParameterWriteBack() = default;

ParameterWriteBack* ParameterWriteBack::start(std::function<void()> writeBack)
{
    auto* started = new ParameterWriteBack(std::move(writeBack));
    started->startTimer(intervalMs);
    return started;
}

void ParameterWriteBack::detach()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        writeBack = nullptr;
    }
    // On the message thread (or with none) no tick can be running: the object goes at once.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
        delete this;
}

void ParameterWriteBack::timerCallback()
{
    std::unique_lock<std::mutex> guard(lock);
    if (writeBack == nullptr)
    {
        guard.unlock();
        delete this;
        return;
    }
    writeBack();
}

} // namespace zv::xq
