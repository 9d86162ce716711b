#pragma once

#include <cstdint>

namespace corvane {

// One record of a price file as the store hands it out and takes it in;
// fields its layout does not hold are 0.
struct PriceBar {
    std::int32_t date = 0;  // CYYMMDD
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float openInterest = 0;
    std::int32_t time = 0;  // HHMMSS, in intraday records only
};

}  // namespace corvane
