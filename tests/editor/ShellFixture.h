// The editor as the host gets it from createEditor, with helpers to run the message loop and to
// close the editor as a host does.
#pragma once

#include "editor/shell/PluginEditor.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/MessageLoop.h"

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

    static bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
    {
        return zv::test::pumpUntil(condition, timeoutMs);
    }
    static bool runPostedMessages(int timeoutMs = 60000)
    {
        return zv::test::runPostedMessages(timeoutMs);
    }
};

} // namespace zv::test
