#include "platform/network_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/format_text.h"

namespace platform {
namespace {

bool Starts_With_NoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The answer so far; stops the transfer once it would pass its cap.
struct Sink {
    std::string data;
    std::size_t max_bytes;
    bool too_large = false;
};

std::size_t Append(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (n > sink->max_bytes - sink->data.size()) {
        sink->too_large = true;
        return 0;  // anything but n aborts the transfer
    }
    sink->data.append(data, n);
    return n;
}

}  // namespace

std::string_view Network_Scheme(std::string_view path)
{
    for (std::string_view scheme : {"http", "https", "ftp"})
        if (Starts_With_NoCase(path, scheme) && path.substr(scheme.size(), 3) == "://") return scheme;
    return {};
}

std::string Redirect_Protocols(std::string_view url)
{
    std::string_view scheme = Network_Scheme(url);
    if (scheme == "https") return "https";
    if (scheme == "http") return "http,https";
    return {};
}

bool Fetch_Url(const std::string& url, std::string* body, std::string* error,
               const Fetch_Limits& limits)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl) {
        *error = "cannot fetch " + url + ": network library failed to start";
        return false;
    }
    Sink sink{{}, limits.max_bytes};
    const std::string redirects = Redirect_Protocols(url);
    char why[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, redirects.empty() ? 0L : 1L);
    if (!redirects.empty()) curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirects.c_str());
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.total_ms);
    // Refuses an announced size at once; Append catches an unannounced one.
    const auto max_size = std::min<std::uintmax_t>(limits.max_bytes, INT64_MAX);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_size));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    long redirected = 0;
    char* last = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirected);
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &last);
    const std::string target = last ? last : "";
    curl_easy_cleanup(curl);
    if (rc == CURLE_FILESIZE_EXCEEDED || sink.too_large) {
        *error = Format_Text("cannot fetch %s: answer larger than %zu bytes", url.c_str(),
                             limits.max_bytes);
        return false;
    }
    if (rc == CURLE_UNSUPPORTED_PROTOCOL && redirected > 0) {
        *error = "cannot fetch " + url + ": redirect to " + target + " refused; from " +
                 std::string(Network_Scheme(url)) + " only " + redirects + " addresses are followed";
        return false;
    }
    if (rc != CURLE_OK) {
        *error = "cannot fetch " + url + ": " + (why[0] ? why : curl_easy_strerror(rc));
        return false;
    }
    *body = std::move(sink.data);
    return true;
}

}  // namespace platform
