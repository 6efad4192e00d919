// A JACK server of its own for one test: the dummy backend (no sound card), a name no other test
// uses, stopped when this object goes.
#pragma once

#include "tests/hosted/ChildProgram.h"
#include "tests/hosted/LockFile.h"

#include <memory>
#include <optional>
#include <string>

namespace zv::test
{

class JackServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int periodSize = 512;

    // Waits until the server takes clients (a few seconds at most).
    explicit JackServer(const std::string& logFile);
    ~JackServer();

    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool ready() const { return isReady; }
    const std::string& name() const { return serverName; }

private:
    std::string serverName;
    // The name's slot, held while the server runs: a second jackd of a name in use may take a
    // while to end on a loaded machine, and a test could meanwhile take the other's server.
    std::optional<LockFile> nameSlot;
    std::unique_ptr<ChildProgram> server;
    bool isReady = false;
};

} // namespace zv::test
