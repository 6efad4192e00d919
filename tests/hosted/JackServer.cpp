#include "tests/hosted/JackServer.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace zv::test
{

JackServer::JackServer(const std::string& logFile)
{
    static std::atomic<int> count{0};
    serverName = "corvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);

    ChildProgram::Options options;
    // Not realtime: test machines rarely grant it, and the dummy backend needs none.
    options.arguments = {"jackd", "--no-realtime", "--name", serverName, "-d", "dummy",
                         "-r", std::to_string(sampleRate), "-p", std::to_string(periodSize)};
    options.outputFile = logFile;
    server = std::make_unique<ChildProgram>(options);
    if (!server->started())
        return;

    // Until the server is up every attempt fails, and libjack would say so on every one.
    jack_set_error_function([](const char*) {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!isReady && server->running() && std::chrono::steady_clock::now() < deadline)
    {
        jack_status_t status{};
        if (jack_client_t* probe = jack_client_open(
                "corvane-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                &status, serverName.c_str()))
        {
            jack_client_close(probe);
            isReady = true;
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    jack_set_error_function([](const char* message) { std::fprintf(stderr, "jack: %s\n", message); });
}

JackServer::~JackServer()
{
    server.reset();
}

} // namespace zv::test
