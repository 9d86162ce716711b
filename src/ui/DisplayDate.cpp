/*
 * Turns stored values into screen text: numeric dates into mm/dd/yyyy, numeric times into
 * hh:mm:ss, prices and volumes into fixed-point cells, and periodicity letters into words.
 * DateSortKey reverses the date form of a cell into a key that sorts by year, month and day.
 */
#include "ui/DisplayDate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "store/DecimalText.h"

namespace corvane {

std::string FormatDisplayDate(std::int32_t date) {
    if (date < 0) return {};
    // The digits, at least six with zeros in front.
    char digits[16] = "000000";
    // The decimal digits of the date are written after the six zeros.
    char* end = WriteUnsigned(digits + 6, static_cast<unsigned long long>(date));
    const char* first = std::min<const char*>(digits + 6, end - 6);
    const auto count = static_cast<std::size_t>(end - first);
    const char* month = first + 2;
    char year[4] = {'1', '9', first[0], first[1]};
    // Eight digits hold the full year, so 20190315 becomes "03/15/2019". A seven-digit date such
    // as 1190315 gives year 20 plus its second and third digits, ignoring the first, so
    // "03/15/2019". Six digits such as 990315 give "1999". Shorter values are padded with zeros,
    // so 315 becomes "03/15/1900".
    if (count == 8) {
        std::memcpy(year, first, 4);
        month = first + 4;
    } else if (count == 7) {
        year[0] = '2', year[1] = '0', year[2] = first[1], year[3] = first[2];
        month = first + 3;
    }
    const char text[] = {month[0], month[1], '/',     end[-2], end[-1],
                         '/',      year[0],  year[1], year[2], year[3]};
    return std::string(text, sizeof text);
}

std::string PriceCellText(float price, int decimals) {
    // The sign is dropped, so a negative price shows as positive.
    return FixedText(std::fabs(price), decimals);
}

std::string VolumeCellText(float volume) {
    // The volume is cut toward zero and shown without decimals.
    return FixedText(std::trunc(volume), 0);
}

std::string PeriodicityText(char letter) {
    switch (letter) {
        case 'D':
        case 'd':
            return "Daily";
        case 'W':
        case 'w':
            return "Weekly";
        case 'M':
        case 'm':
            return "Monthly";
        default:
            // Unknown letters give an empty string.
            return {};
    }
}

namespace {

std::string TwoDigits(std::string_view part) {
    std::string text(part);
    if (text.size() == 1) text.insert(0, 1, '0');
    return text;
}

}  // namespace

std::string DateSortKey(std::string_view cell) {
    const std::size_t firstSlash = cell.find('/');
    const std::size_t secondSlash =
        firstSlash == std::string_view::npos ? firstSlash : cell.find('/', firstSlash + 1);
    // The year, and an intraday bar's time after it.
    const std::string_view rest =
        secondSlash == std::string_view::npos ? std::string_view() : cell.substr(secondSlash + 1);
    // A cell without two slashes, or with fewer than four characters after the second, is returned
    // unchanged.
    if (rest.size() < 4) return std::string(cell);
    const std::string_view month = cell.substr(0, firstSlash);
    const std::string_view day = cell.substr(firstSlash + 1, secondSlash - firstSlash - 1);
    // Example: "3/5/2019 10:30" becomes "20190305 10:30", so cells sort by year, then month, then
    // day, then time.
    return std::string(rest.substr(0, 4)) + TwoDigits(month) + TwoDigits(day) +
           std::string(rest.substr(4));
}

std::string FormatDisplayTime(std::int32_t time) {
    char text[16];
    // The time is read as hhmmss and clamped to 0 to 999999. Example: 93015 gives "09:30:15".
    const int clamped = std::clamp(static_cast<int>(time), 0, 999999);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", clamped / 10000, clamped / 100 % 100,
                  clamped % 100);
    return text;
}

}  // namespace corvane
