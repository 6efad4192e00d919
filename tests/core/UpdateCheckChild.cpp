// A host process that quits while an update check runs, as a user quitting the host with the
// window just opened would: starts the check on its thread, waits, then ends the process and says
// when it began to end (the steady clock, shared by every process on the machine).
//   ADDRESS WAIT_MS                    the check fetches ADDRESS
//   --no-name-server ADDRESS WAIT_MS   first moves into user, network and mount namespaces of
//                                      its own, whose only name server is a socket on loopback
//                                      that never answers; exits 77 where that is not allowed
#include "core/SettingsClient.h"
#include "core/UpdateCheck.h"
#include "core/UpdateCheckTask.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr int notAllowed = 77;

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    file.close();
    return !file.fail();
}

// Must run before any thread starts: a process with threads cannot enter a user namespace.
bool enterNamespacesWithASilentNameServer(const std::string& scratchFolder)
{
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0)
        return false;
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;

    // Loopback up, so that the name server's port takes the queries and never answers them.
    const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (control < 0 || ::ioctl(control, SIOCGIFFLAGS, &request) != 0)
        return false;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(control, SIOCSIFFLAGS, &request) != 0)
        return false;
    ::close(control);

    const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    // Kept open, never read, until the process ends.

    // This mount namespace's own resolver and name service settings.
    const auto resolverFile = scratchFolder + "/resolv.conf";
    const auto servicesFile = scratchFolder + "/nsswitch.conf";
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           writeFile(resolverFile, "nameserver 127.0.0.1\n") &&
           writeFile(servicesFile, "hosts: files dns\n") &&
           ::mount(resolverFile.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(servicesFile.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    int next = 1;
    const bool noNameServer = argc > next && std::strcmp(argv[next], "--no-name-server") == 0;
    if (noNameServer)
        ++next;
    if (argc != next + 2)
        return 2;
    const juce::URL address(juce::String::fromUTF8(argv[next]));
    const int waitMs = std::atoi(argv[next + 1]);

    if (noNameServer)
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr || !enterNamespacesWithASilentNameServer(home))
        {
            std::cout << "namespaces not allowed: " << std::strerror(errno) << std::endl;
            return notAllowed;
        }
    }

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        zv::xq::SettingsClient settings("Vandrell", "corvane", 1, "Corvane");
        zv::xq::UpdateCheck updateCheck(address, "1.8", "linux", &settings);
        const auto task = zv::xq::UpdateCheckTask::start(updateCheck.makeDetachedCheck(),
                                                         [](zv::xq::UpdateCheck::Answer) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        // The window was closed and the instance deleted before the host quits.
        task->abandon();
        std::cout << (task->hasFinished() ? "finished " : "running ");
    }
    std::cout << std::chrono::steady_clock::now().time_since_epoch().count() << std::endl;
    return 0;
}
