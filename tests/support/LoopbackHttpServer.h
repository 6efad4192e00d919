// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed replies by path, one connection at a
// time, "Connection: close" on every reply. A reply may keep the client waiting: silent for a
// while, or its body a byte at a time (either ends early when the client hangs up or the server
// stops).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zv::test
{

class LoopbackHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Without a length the body ends when the connection closes.
        bool sendContentLength = true;
        // Nothing at all is sent for this long after the request.
        int silentMs = 0;
        // The body goes out one byte per interval.
        int byteIntervalMs = 0;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void route(const std::string& path, Reply reply);
    std::string url(const std::string& path) const;
    int requestCount(const std::string& path) const;
    int getPort() const { return port; }

    // A port on 127.0.0.1 that refuses connections (bound once, then released).
    static int closedPort();

private:
    void serve();
    void answer(int connection);
    // Waits; false as soon as the server stops or the client hangs up.
    bool pause(int milliseconds, int connection) const;

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    std::map<std::string, Reply> routes;
    std::map<std::string, int> counts;
    std::thread thread;
};

} // namespace zv::test
