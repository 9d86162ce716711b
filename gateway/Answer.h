#pragma once

#include <string>
#include <utility>

namespace corvane::gateway {

// One HTTP answer of the gateway.
struct Answer {
    Answer() = default;
    // Not an aggregate, so that the many {status, type, body} answers need not
    // name a location.
    Answer(int status, std::string contentType, std::string body, std::string location = {})
        : status(status),
          contentType(std::move(contentType)),
          body(std::move(body)),
          location(std::move(location)) {}

    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    // The Location header of a redirect (status 3xx); empty: no such header.
    std::string location;
};

}  // namespace corvane::gateway
