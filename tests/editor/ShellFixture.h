// The editor as the host gets it from createEditor, with helpers to run the message loop and to
// close the editor as a host does.
#pragma once

#include "editor/shell/PluginEditor.h"
#include "tests/editor/EditorFixture.h"

#include <functional>
#include <memory>

namespace zv::test
{

class ShellFixture : public EditorFixture
{
protected:
    ~ShellFixture() override { juce::ModifierKeys::currentModifiers = {}; }

    std::unique_ptr<zv::xq::PluginEditor> openEditor()
    {
        auto* editor = dynamic_cast<zv::xq::PluginEditor*>(processor.createEditor());
        EXPECT_NE(editor, nullptr);
        return std::unique_ptr<zv::xq::PluginEditor>(editor);
    }

    // The all-users settings file the shell and the update check use.
    juce::PropertiesFile& settings()
    {
        return processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers);
    }

    // Runs the message loop until the condition holds or the time is up.
    static bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
        while (!condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        return true;
    }
};

} // namespace zv::test
