#include "core/ParameterWriteBack.h"

#include <utility>

namespace zv::xq
{

struct ParameterWriteBack::Disposal : juce::MessageManager::MessageBase
{
    explicit Disposal(ParameterWriteBack* disposed_) : disposed(disposed_) {}
    // Delivered or not, the message is deleted on the message thread or with the message
    // manager: neither can overlap a tick.
    ~Disposal() override { delete disposed; }
    void messageCallback() override {}

    ParameterWriteBack* const disposed;
};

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
    // Otherwise the message thread deletes it (a message that cannot be posted is deleted at
    // once: there is no message loop left to tick).
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
        delete this;
    else
        (new Disposal(this))->post();
}

void ParameterWriteBack::timerCallback()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (writeBack != nullptr)
        writeBack();
}

} // namespace zv::xq
