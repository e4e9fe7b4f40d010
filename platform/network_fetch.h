// Whole-resource download of http, https and ftp addresses.
#pragma once

#include <string>

namespace platform {

// Fetches `url` into `*body`. Only http, https and ftp are followed (also on
// redirects); TLS certificates are verified; an HTTP status of 400 or more is
// a failure. Returns false with a message naming the address in `*error`.
bool Fetch_Url(const std::string& url, std::string* body, std::string* error);

}  // namespace platform
