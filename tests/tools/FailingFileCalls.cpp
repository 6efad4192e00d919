// Preloaded into corvane-render by its tests: the call named by CORVANE_FAIL_CALL ("fsync" or
// "close") fails with EIO on the renderer's hidden temporary files, as on a device or a network
// file system that reports a lost write only there.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool failing(const char* call, int descriptor)
{
    const char* which = std::getenv("CORVANE_FAIL_CALL");
    if (which == nullptr || std::strcmp(which, call) != 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX];
    const auto length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    return std::strstr(target, "/.corvane-render-") != nullptr;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int fsync(int descriptor)
{
    if (failing("fsync", descriptor))
    {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int)>("fsync")(descriptor);
}

// As on Linux, the descriptor is released even when close reports an error.
extern "C" int close(int descriptor)
{
    const bool fail = failing("close", descriptor);
    const int result = next<int (*)(int)>("close")(descriptor);
    if (!fail)
        return result;
    errno = EIO;
    return -1;
}
