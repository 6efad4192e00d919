#include "core/HttpGet.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace zv::xq
{
namespace
{
struct Body
{
    std::size_t limit;
    juce::MemoryBlock bytes;
};

std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* userData)
{
    auto& body = *static_cast<Body*>(userData);
    const auto received = size * count;
    // Anything but the full count stops the transfer.
    if (body.bytes.getSize() + received > body.limit)
        return 0;
    body.bytes.append(data, received);
    return received;
}

// The easy handle inside its multi handle, both gone with it, in the order curl asks for.
class Transfer
{
public:
    Transfer() : multi(curl_multi_init()), easy(curl_easy_init())
    {
        added =
            multi != nullptr && easy != nullptr && curl_multi_add_handle(multi, easy) == CURLM_OK;
    }

    ~Transfer()
    {
        // Never waits for a lookup: the handle asks curl to leave it to its own thread.
        if (added)
            curl_multi_remove_handle(multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURLM* const multi;
    CURL* const easy;
    bool added = false;
};
} // namespace

void HttpGet::initialiseLibrary()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

HttpGet::Reply HttpGet::fetch(const juce::String& address, const std::atomic<bool>& cancelled,
                              std::chrono::steady_clock::time_point deadline,
                              int connectionTimeoutMs, std::size_t maxBodyBytes)
{
    using namespace std::chrono;
    initialiseLibrary();
    Reply reply;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0 || cancelled)
        return reply;

    // Set before the handle joins the multi handle's work: nothing runs until the first perform.
    Transfer transfer;
    Body body{maxBodyBytes, {}};
    auto* const easy = transfer.easy;
    const auto userAgent = juce::String("curl/") + curl_version_info(CURLVERSION_NOW)->version;
    if (!transfer.added || curl_easy_setopt(easy, CURLOPT_URL, address.toRawUTF8()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectionTimeoutMs)) !=
            CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count())) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keepBody) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body) != CURLE_OK)
        return reply;

    // curl's own time-outs let a lookup, a silent server or a slow one run on for seconds: the
    // flag and the deadline are looked at after every poll instead.
    int running = 1;
    while (curl_multi_perform(transfer.multi, &running) == CURLM_OK && running > 0)
    {
        const auto now = steady_clock::now();
        if (cancelled || now >= deadline)
            return reply;
        const auto wait = std::min(pollInterval, duration_cast<milliseconds>(deadline - now));
        if (curl_multi_poll(transfer.multi, nullptr, 0, static_cast<int>(wait.count()) + 1,
                            nullptr) != CURLM_OK)
            return reply;
    }
    if (running > 0)
        return reply;

    int queued = 0;
    const auto* message = curl_multi_info_read(transfer.multi, &queued);
    if (message == nullptr || message->msg != CURLMSG_DONE || message->data.result != CURLE_OK)
        return reply;

    long status = 0;
    char* redirect = nullptr;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK &&
        redirect != nullptr)
        reply.redirect = juce::String::fromUTF8(redirect);
    reply.complete = true;
    reply.status = static_cast<int>(status);
    reply.body = std::move(body.bytes);
    return reply;
}

} // namespace zv::xq
