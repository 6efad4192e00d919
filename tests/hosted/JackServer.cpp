#include "tests/hosted/JackServer.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace zv::test
{

namespace
{
bool acceptsClients(const std::string& name)
{
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(
        "corvane-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
        name.c_str());
    if (probe != nullptr)
        jack_client_close(probe);
    return probe != nullptr;
}
} // namespace

JackServer::JackServer(const std::string& logFile)
{
    // Until a server is up every attempt to reach it fails, and libjack would say so each time.
    jack_set_error_function([](const char*) {});

    // JACK keeps at most eight servers in its registry, and frees the entry of one that died
    // without ending cleanly only for a server of the same name: the names come from a small
    // pool. A name that a live server holds makes jackd end at once; the next one is tried.
    for (int slot = 0; slot < 8 && !isReady; ++slot)
    {
        nameSlot.emplace("jack-slot-" + std::to_string(slot), LockFile::Wait::no);
        if (!nameSlot->held())
            continue;
        serverName = "corvane-test-" + std::to_string(slot);
        ChildProgram::Options options;
        // Not realtime: test machines rarely grant it, and the dummy backend needs none.
        options.arguments = {"jackd",  "--no-realtime",
                             "--name", serverName,
                             "-d",     "dummy",
                             "-r",     std::to_string(sampleRate),
                             "-p",     std::to_string(periodSize)};
        options.outputFile = logFile;
        // A server stopped by SIGTERM takes itself out of the registry.
        options.deathSignal = SIGTERM;
        options.grace = std::chrono::milliseconds(10000);
        server = std::make_unique<ChildProgram>(options);
        if (!server->started())
            break;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server->running() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Ours only if it still runs after answering: a server of the same name would
            // answer while ours is on its way out.
            if (acceptsClients(serverName))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                isReady = server->running();
                break;
            }
        }
        if (!isReady)
        {
            server.reset();
            nameSlot.reset();
        }
    }
    jack_set_error_function([](const char* message)
                            { std::fprintf(stderr, "jack: %s\n", message); });
}

JackServer::~JackServer()
{
    server.reset();
}

} // namespace zv::test
