// Whole-resource download of http, https and ftp addresses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Bounds of one download. The defaults suit what is read over the network:
// parameter, model and station files, a few kilobytes to megabytes.
struct Fetch_Limits {
    std::size_t max_bytes = std::size_t{64} << 20;  // 64 MiB of answer
    long connect_ms = 15'000;                         // to have a connection
    long total_ms = 60'000;                           // for the whole download
};

// The scheme of a network address, lower-cased: "http", "https" or "ftp"
// when `path` starts with it and "://" (any case); "" otherwise.
std::string_view Network_Scheme(std::string_view path);

// The protocols a redirect from `url` may lead to, as a libcurl protocol
// list: "https" from https (a secure start never falls back to plain http),
// "http,https" from http, "" (no redirect followed) from anything else. A
// redirect never leads to ftp or a local file.
std::string Redirect_Protocols(std::string_view url);

// Fetches `url` into `*body`. Only http, https and ftp are fetched, redirects
// as Redirect_Protocols allows (at most 5); TLS certificates are verified;
// an HTTP status of 400 or more is a failure, as is an answer larger than
// `limits.max_bytes` or one not complete within `limits.total_ms`. Returns
// false with a message naming the address in `*error`; `*body` is then
// untouched.
bool Fetch_Url(const std::string& url, std::string* body, std::string* error,
               const Fetch_Limits& limits = {});

}  // namespace platform
