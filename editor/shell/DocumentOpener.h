// Opens a document with the desktop's programs and tells when none of them took it: JUCE's own
// call starts a shell in the background and never learns whether a program was found.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zv::xq
{

class DocumentOpener : private juce::Thread
{
public:
    // The programs JUCE tries on Linux, in its order.
    static juce::StringArray defaultOpeners();

    explicit DocumentOpener(juce::StringArray openers = defaultOpeners());
    // Stops waiting; a program already started keeps running.
    ~DocumentOpener() override;

    // Tries the openers in turn, each with the document as its only argument, on a thread of
    // its own. failed runs on the message thread when none could be started or each ended with
    // an error. A request while one is being tried is dropped.
    void open(const juce::String& document, std::function<void()> failed);
    bool isTrying() const { return isThreadRunning(); }

    // The programs tried, in order: a name looked up in PATH or a full path.
    juce::StringArray openers;
    // An opener still running after this long has taken the document: some run the viewer and
    // only end with it.
    int takenAfterMs = 10000;

private:
    void run() override;
    // False when it could not be started or ended with an error; true when it succeeded, is
    // still running past takenAfterMs, or its end cannot be known.
    bool tryOpener(const juce::String& program);

    juce::String document;
    std::function<void()> failed;

    JUCE_DECLARE_NON_COPYABLE(DocumentOpener)
};

} // namespace zv::xq
