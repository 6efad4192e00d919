// Points HOME at a fresh temporary folder for the lifetime of a test, so that settings files and
// logs land in real files that the test can read and throw away.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zv::test
{

class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* previous = std::getenv("HOME"))
            previousHome = previous;
        folder = juce::File::createTempFile("corvane-home");
        folder.createDirectory();
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previousHome)
            ::setenv("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        folder.deleteRecursively();
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const juce::File& getFolder() const { return folder; }

private:
    std::optional<std::string> previousHome;
    juce::File folder;
};

} // namespace zv::test
