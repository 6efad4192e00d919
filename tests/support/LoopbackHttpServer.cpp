/*
 * Serves canned HTTP replies on 127.0.0.1. The constructor binds a listening socket to a port the
 * kernel picks, then starts a thread running serve, which accepts one connection at a time and
 * hands it to answer. answer reads the request head, counts its path and copies the matching Reply
 * under the mutex it shares with route and requestCount, then writes the reply, optionally delayed
 * or trickled through pause. The destructor sets stopping before joining, and both serve's loop
 * and pause check that flag.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zv::test
{
namespace
{
int bindLoopback(int& port)
{
    const int socketHandle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketHandle < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads back which one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(socketHandle);
        throw std::runtime_error("bind failed");
    }
    port = ntohs(address.sin_port);
    return socketHandle;
}

void sendAll(int connection, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size())
    {
        const auto count = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return; // the client may hang up early on purpose
        sent += static_cast<std::size_t>(count);
    }
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    listener = bindLoopback(port);
    if (::listen(listener, 16) != 0)
    {
        ::close(listener);
        throw std::runtime_error("listen failed");
    }
    // The thread starts last, once listener and port hold their final values, because serve reads
    // listener.
    thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag must be set before join, or serve would keep polling and join would never return.
    stopping = true;
    thread.join();
    ::close(listener);
}

int LoopbackHttpServer::closedPort()
{
    int port = 0;
    ::close(bindLoopback(port));
    return port;
}

void LoopbackHttpServer::route(const std::string& path, Reply reply)
{
    const std::lock_guard<std::mutex> guard(lock);
    routes[path] = std::move(reply);
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

int LoopbackHttpServer::requestCount(const std::string& path) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = counts.find(path);
    return found == counts.end() ? 0 : found->second;
}

void LoopbackHttpServer::serve()
{
    while (!stopping)
    {
        pollfd waiting{listener, POLLIN, 0};
        // The 50 ms poll timeout makes the loop recheck stopping even when no client ever
        // connects.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        ::close(connection);
    }
}

void LoopbackHttpServer::answer(int connection)
{
    // With a 5 s receive timeout, a client that never finishes its head makes recv fail instead of
    // blocking the serving thread.
    timeval timeout{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

    std::string request;
    char chunk[4096];
    // Reading stops at the blank line that ends the head, or after at least 64 KiB; a request body
    // is never read.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536)
    {
        const auto count = ::recv(connection, chunk, sizeof(chunk), 0);
        if (count <= 0)
            return;
        request.append(chunk, static_cast<std::size_t>(count));
    }

    // "GET /path HTTP/1.1"
    const auto pathStart = request.find(' ') + 1;
    // For "GET /a?b HTTP/1.1" the path is "/a?b": the text between the first two spaces, query
    // included, so routes must match the full target.
    const auto path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);

    Reply reply;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The path is counted before routing, so requests for unrouted paths show up in
        // requestCount too.
        ++counts[path];
        if (const auto found = routes.find(path); found != routes.end())
            reply = found->second;
        else
            reply = Reply{404, "Not Found", {}, "not found", true};
    }

    // If the client hangs up or the server stops during the silence, the connection closes without
    // any reply.
    if (!pause(reply.silentMs, connection))
        return;

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    head += "Server: corvane-test\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.sendContentLength)
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // For a body "abc" with byteIntervalMs 10, the head goes out at once and each byte follows
    // after its own 10 ms wait, about 30 ms in all.
    if (reply.byteIntervalMs <= 0)
    {
        sendAll(connection, head + reply.body);
    }
    else
    {
        sendAll(connection, head);
        for (const char byte : reply.body)
            if (!pause(reply.byteIntervalMs, connection) ||
                ::send(connection, &byte, 1, MSG_NOSIGNAL) != 1)
                return;
    }
    ::shutdown(connection, SHUT_WR);
}

bool LoopbackHttpServer::pause(int milliseconds, int connection) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        char byte = 0;
        // With MSG_PEEK and MSG_DONTWAIT, recv returns 0 only after the peer's orderly close and
        // leaves any pending data unread; -1 with nothing pending counts as still connected. Even
        // 0 ms makes one check.
        if (stopping || ::recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace zv::test
