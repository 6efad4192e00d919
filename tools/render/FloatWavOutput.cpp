#include "render/FloatWavOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace zv::corvane::tools
{
namespace
{
std::string inQuotes(const std::string& text)
{
    return "'" + text + "'";
}

// The folder the system will look in for `path`'s last name: its text before the last slash.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file of the render in progress, for the signal handler. A handler may only call
// async-signal-safe functions: the path waits in a fixed buffer, published before the file is
// created and withdrawn after it is renamed or removed (unlinking a name that is gone is harmless).
char pendingPath[PATH_MAX];
std::atomic<bool> pending{false};

void publishPending(const std::string& path)
{
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pending.store(true, std::memory_order_release);
}

void withdrawPending()
{
    pending.store(false, std::memory_order_release);
}

extern "C" void removePendingAndEnd(int signal)
{
    if (pending.load(std::memory_order_acquire))
        ::unlink(pendingPath);
    // Ends the process as the signal would have, once this handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void removePendingOnSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action = {};
    action.sa_handler = removePendingAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        struct sigaction current = {};
        // A signal the caller ignores (SIGHUP under nohup) stays ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
    // A file-size limit then fails the write, and the render with it, instead of ending the
    // process with its temporary file left behind.
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string randomSuffix()
{
    std::random_device device;
    std::uniform_int_distribution<unsigned int> digit(0, 35);
    std::string suffix;
    for (int i = 0; i < 10; ++i)
        suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(device)];
    return suffix;
}

// Writes into the file's descriptor through a buffer and keeps the first failure: JUCE's WAV
// writer drops what its seeks and its final header return, and JUCE's file stream what its last
// flush returns, so a full disk at the end looked like success.
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream(int descriptor_, int& failure_) : descriptor(descriptor_), failure(failure_)
    {
        buffer.reserve(capacity);
    }
    ~CheckedFileStream() override { flush(); }

    void flush() override
    {
        writeAll(buffer.data(), buffer.size());
        buffer.clear();
    }

    bool setPosition(juce::int64 newPosition) override
    {
        flush();
        if (failure == 0 && ::lseek(descriptor, static_cast<off_t>(newPosition), SEEK_SET) < 0)
            failure = errno;
        if (failure != 0)
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write(const void* data, size_t size) override
    {
        if (buffer.size() + size > capacity)
            flush();
        if (size >= capacity)
            writeAll(data, size);
        else
            buffer.insert(buffer.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
        position += static_cast<juce::int64>(size);
        return failure == 0;
    }

private:
    static constexpr size_t capacity = 1 << 16;

    void writeAll(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0 && failure == 0)
        {
            const auto done = ::write(descriptor, bytes, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
            {
                failure = done < 0 ? errno : EIO;
                break;
            }
            bytes += done;
            size -= static_cast<size_t>(done);
        }
    }

    int descriptor;
    int& failure;
    std::vector<char> buffer;
    juce::int64 position = 0;
};
} // namespace

bool FloatWavOutput::checkTarget(const std::string& path, const std::vector<KeptFile>& kept, std::string& error)
{
    if (path.empty() || path.back() == '/')
    {
        error = "the output must name a file, not a folder: " + inQuotes(path);
        return false;
    }
    // The system resolves the path: a ".." after a symbolic link leads where the link leads, as in
    // the shell, where JUCE's file names would cut the text before it.
    struct stat status = {};
    if (::stat(path.c_str(), &status) == 0)
    {
        if (S_ISDIR(status.st_mode))
        {
            error = "the output is a folder: " + inQuotes(path);
            return false;
        }
        // Renaming over a device or a FIFO would delete it.
        if (!S_ISREG(status.st_mode))
        {
            error = "the output exists and is not a regular file: " + inQuotes(path);
            return false;
        }
        for (const auto& file : kept)
        {
            struct stat other = {};
            if (::stat(file.path.c_str(), &other) == 0 && other.st_dev == status.st_dev && other.st_ino == status.st_ino)
            {
                error = "the output is the " + file.role + " file: " + inQuotes(path);
                return false;
            }
        }
        return true;
    }
    struct stat folder = {};
    if (errno != ENOENT || ::stat(folderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    {
        error = "output folder does not exist: " + inQuotes(folderOf(path));
        return false;
    }
    return true;
}

FloatWavOutput::FloatWavOutput(const std::string& path_, const std::vector<KeptFile>& kept_)
    : path(path_), kept(kept_)
{
}

FloatWavOutput::~FloatWavOutput()
{
    discard();
}

std::unique_ptr<FloatWavOutput>
FloatWavOutput::create(const std::string& path, const std::vector<KeptFile>& kept,
                       double sampleRate, const juce::AudioChannelSet& layout, std::string& error)
{
    if (!checkTarget(path, kept, error))
        return nullptr;
    removePendingOnSignals();

    std::unique_ptr<FloatWavOutput> output(new FloatWavOutput(path, kept));
    if (!output->openTemporary(error))
        return nullptr;
    auto stream = std::make_unique<CheckedFileStream>(output->descriptor, output->writeFailure);
    juce::WavAudioFormat wav;
    output->writer.reset(wav.createWriterFor(stream.get(), sampleRate, layout, 32, {}, 0));
    if (output->writer == nullptr)
    {
        error = "cannot create a WAV writer for " + inQuotes(path);
        return nullptr;
    }
    stream.release(); // the writer owns the stream now
    return output;
}

bool FloatWavOutput::openTemporary(std::string& error)
{
    // A short name of its own, whatever the target's: a target name the folder takes (up to 255
    // bytes) then never fails for the temporary's.
    const std::string folder = folderOf(path);
    const std::string prefix = folder + (folder.back() == '/' ? "" : "/") + ".corvane-render-";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporaryPath = prefix + randomSuffix();
        if (temporaryPath.size() >= sizeof pendingPath)
            break;
        publishPending(temporaryPath);
        descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return true;
        const int failure = errno;
        withdrawPending();
        if (failure != EEXIST)
        {
            temporaryPath.clear();
            error = "cannot write to " + inQuotes(path) + ": " + std::strerror(failure);
            return false;
        }
    }
    temporaryPath.clear();
    error = "cannot write to " + inQuotes(path) + ": no temporary file name is free beside it";
    return false;
}

bool FloatWavOutput::write(const juce::AudioBuffer<float>& block, int startSample, int numSamples,
                           std::string& error)
{
    if (numSamples == 0)
        return true;
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer(block, startSample, numSamples) || writeFailure != 0)
        return fail(writeFailure, error);
    return true;
}

bool FloatWavOutput::commit(std::string& error)
{
    if (writer == nullptr)
        return fail(0, error);
    writer.reset(); // writes the final header, and the stream what it holds
    if (writeFailure != 0)
        return fail(writeFailure, error);
    // A full disk or a failing device may show only here.
    if (::fsync(descriptor) != 0)
        return fail(errno, error);
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0)
        return fail(errno, error);
    // The target may have changed while the render ran.
    if (!checkTarget(path, kept, error))
    {
        discard();
        return false;
    }
    // A plain rename replaces the target in one step and never deletes anything first.
    if (std::rename(temporaryPath.c_str(), path.c_str()) != 0)
    {
        error = "cannot move the rendered file into place at " + inQuotes(path) + ": " + std::strerror(errno);
        discard();
        return false;
    }
    temporaryPath.clear();
    withdrawPending();
    return true;
}

bool FloatWavOutput::fail(int errorNumber, std::string& error)
{
    error = "writing " + inQuotes(path) + " failed";
    if (errorNumber != 0)
        error += std::string(": ") + std::strerror(errorNumber);
    discard();
    return false;
}

void FloatWavOutput::discard()
{
    writer.reset();
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!temporaryPath.empty())
        ::unlink(temporaryPath.c_str());
    temporaryPath.clear();
    withdrawPending();
}

} // namespace zv::corvane::tools
