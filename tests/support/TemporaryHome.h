// Points HOME at a fresh temporary folder for the lifetime of a test, so that settings files,
// logs and presets land in real files that the test can read and throw away. XDG_DATA_HOME is
// unset meanwhile, so the user's data folder follows HOME too.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zv::test
{

// Sets (or with nullopt unsets) an environment variable until the end of the scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name_, const std::optional<std::string>& value) : name(name_)
    {
        if (const char* previousValue = std::getenv(name))
            previous = previousValue;
        set(value);
    }

    ~ScopedEnvironment() { set(previous); }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    const char* name;
    std::optional<std::string> previous;
};

class TemporaryHome
{
public:
    TemporaryHome() : folder(makeFolder()), home("HOME", folder.getFullPathName().toStdString()) {}

    ~TemporaryHome() { folder.deleteRecursively(); }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const juce::File& getFolder() const { return folder; }

private:
    static juce::File makeFolder()
    {
        auto created = juce::File::createTempFile("corvane-home");
        created.createDirectory();
        return created;
    }

    juce::File folder;
    ScopedEnvironment home;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", std::nullopt};
};

} // namespace zv::test
