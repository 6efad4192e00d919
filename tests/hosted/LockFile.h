// An exclusive lock through a file in /tmp, for test programs that share something of the
// machine's (a JACK server's name, Audacity's script pipes) with others running beside them:
// ctest -j and other checkouts alike. Held until the object goes; the lock goes with its
// descriptor, so a test that dies leaves nothing held.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace zv::test
{

class LockFile
{
public:
    enum class Wait
    {
        untilFree,
        no,
    };

    // "/tmp/corvane-NAME.UID.lock". Without waiting, held() tells whether another holds it.
    LockFile(const std::string& name, Wait wait)
        : fd(::open(("/tmp/corvane-" + name + "." + std::to_string(::getuid()) + ".lock").c_str(),
                    O_CREAT | O_RDWR | O_CLOEXEC, 0600))
    {
        if (fd >= 0 && ::flock(fd, wait == Wait::untilFree ? LOCK_EX : LOCK_EX | LOCK_NB) != 0)
        {
            ::close(fd);
            fd = -1;
        }
    }

    ~LockFile()
    {
        if (fd >= 0)
            ::close(fd);
    }

    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool held() const { return fd >= 0; }

private:
    int fd;
};

} // namespace zv::test
