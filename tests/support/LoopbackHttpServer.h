// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed replies by path, one connection at a
// time, "Connection: close" on every reply.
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

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    std::map<std::string, Reply> routes;
    std::map<std::string, int> counts;
    std::thread thread;
};

} // namespace zv::test
