// A JACK server of its own for one test: the dummy backend (no sound card), a name no other test
// uses, stopped when this object goes.
#pragma once

#include "tests/hosted/ChildProgram.h"

#include <memory>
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
    std::unique_ptr<ChildProgram> server;
    bool isReady = false;
    // The lock file held on the name's slot while the server runs, or -1.
    int slotLock = -1;
};

} // namespace zv::test
