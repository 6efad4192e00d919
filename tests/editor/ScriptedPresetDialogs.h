// Stands in for the preset menu's popup menu, file choosers and question box: records what was
// asked and keeps each answer callback, so that a test answers when it likes (or never).
#pragma once

#include "editor/shell/PresetDialogs.h"

#include <gtest/gtest.h>

#include <memory>

namespace zv::test
{

class ScriptedPresetDialogs : public zv::xq::PresetDialogs
{
public:
    struct Record
    {
        int menusShown = 0;
        juce::PopupMenu shownMenu;
        std::function<void(int)> menuAnswer;

        juce::String chooserTitle;
        juce::File chooserLocation;
        juce::String chooserPattern;
        int chooserFlags = 0;
        std::function<void(const juce::File&)> chooserAnswer;

        juce::Array<juce::File> replaceQuestions;
        std::function<void(bool)> replaceAnswer;

        juce::Array<int> factoryQuestions;
        std::function<void(FactoryRestore)> factoryAnswer;

        juce::StringArray refusals;
    };

    // The record outlives the dialogs, which their owner deletes.
    std::shared_ptr<Record> record = std::make_shared<Record>();

    void showMenu(const juce::PopupMenu& menu, juce::Component&,
                  std::function<void(int)> done) override
    {
        ++record->menusShown;
        record->shownMenu = menu;
        record->menuAnswer = std::move(done);
    }

    void chooseFile(const juce::String& title, const juce::File& initialLocation,
                    const juce::String& pattern, int flags,
                    std::function<void(const juce::File&)> done) override
    {
        record->chooserTitle = title;
        record->chooserLocation = initialLocation;
        record->chooserPattern = pattern;
        record->chooserFlags = flags;
        record->chooserAnswer = std::move(done);
    }

    void confirmReplace(const juce::File& file, std::function<void(bool)> done) override
    {
        record->replaceQuestions.add(file);
        record->replaceAnswer = std::move(done);
    }

    void confirmFactoryRestore(int changedFiles, std::function<void(FactoryRestore)> done) override
    {
        record->factoryQuestions.add(changedFiles);
        record->factoryAnswer = std::move(done);
    }

    void explainRefusal(const juce::String& title, const juce::String& message) override
    {
        record->refusals.add(title + ": " + message);
    }
};

// Every answer is handed out once.
template <typename Callback, typename... Args> void answer(Callback& callback, Args&&... args)
{
    ASSERT_TRUE(callback != nullptr) << "nothing was asked";
    auto once = std::move(callback);
    callback = nullptr;
    once(std::forward<Args>(args)...);
}

} // namespace zv::test
