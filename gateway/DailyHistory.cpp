/*
 * Loads a folder of per-symbol daily CSV files, plus an optional shares file, into maps keyed by
 * the upper-cased symbol, with each symbol's bars sorted oldest first. Lookups upper-case their
 * argument the same way, so matching ignores ASCII case. After loading, ReplayBefore may move each
 * series by whole weeks and records the shift that ShiftDays reports. Aggregate folds a sorted
 * daily series into weekly or monthly bars. The case and percent helpers serve both loading and
 * lookup.
 */
#include "gateway/DailyHistory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gateway/CivilDate.h"

namespace corvane::gateway {
namespace {

// Splits on commas without quoting; it needs at least seven fields and a date field of at least
// ten characters with dashes at positions 4 and 7, so 2021-07-09 becomes 20210709. Extra fields
// are ignored.
std::optional<DailyBar> ParseCsvRow(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) fields.push_back(field);
    if (fields.size() < 7 || fields[0].size() < 10) return std::nullopt;
    const std::string& d = fields[0];
    if (d[4] != '-' || d[7] != '-') return std::nullopt;
    DailyBar bar;
    bar.date = std::atoi(d.substr(0, 4).c_str()) * 10000 + std::atoi(d.substr(5, 2).c_str()) * 100 +
               std::atoi(d.substr(8, 2).c_str());
    // The demo replay and the weekly bars count days from these dates.
    if (!IsCivilDate(bar.date)) return std::nullopt;
    // Fields one to six fill these in column order: Open, High, Low, Close, Volume, Adj Close.
    // Text that is not a number reads as 0.
    double* values[] = {&bar.open, &bar.high, &bar.low, &bar.close, &bar.volume, &bar.adjClose};
    for (int i = 0; i < 6; ++i) *values[i] = std::strtod(fields[i + 1].c_str(), nullptr);
    return bar;
}

std::vector<DailyBar> ReadCsv(const std::filesystem::path& path) {
    std::vector<DailyBar> bars;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped so that CRLF files parse; a file that will not
        // open gives no rows.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto bar = ParseCsvRow(line)) bars.push_back(*bar);
    }
    return bars;
}

// Months key as YYYYMM. Weeks count from a Monday, so every Monday starts a new key. The 7000000
// offset is a multiple of 7 and keeps the count non-negative before 1970, so integer division
// floors: the Monday 1970-01-05 gives 1000000, and the Sunday before it gives 999999.
int PeriodKey(std::int32_t date, char period) {
    using namespace std::chrono;
    if (period == 'm') return date / 100;
    const year_month_day ymd{year{date / 10000}, month{unsigned(date / 100 % 100)},
                             day{unsigned(date % 100)}};
    const sys_days days{ymd};
    // Days since the Monday 1970-01-05, counted in whole weeks.
    return static_cast<int>((days - sys_days{year{1970} / 1 / 5}).count() + 7000000) / 7;
}

}  // namespace

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    return text;
}

std::string PercentDecode(const std::string& text) {
    std::string decoded;
    // A % followed by two hex digits becomes that byte, so BRK%2FB gives BRK/B; a % without two
    // hex digits after it is kept as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(text[i + 1]) &&
            std::isxdigit(text[i + 2])) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

DailyHistory DailyHistory::Load(const std::filesystem::path& directory, std::error_code& error) {
    DailyHistory history;
    error.clear();
    // An unlistable folder leaves the iterator at its end, so the loop does nothing and `error`
    // keeps the cause.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().extension() != ".csv") continue;
        const std::string stem = entry.path().stem().string();
        // Only the exact lower-case stem is taken as the shares file, and it is never loaded as a
        // symbol. Lines without a comma are skipped, and a count that is not a number reads as 0.
        if (stem == "shares") {
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const auto comma = line.find(',');
                if (comma != std::string::npos)
                    history.shares_[UpperCase(line.substr(0, comma))] =
                        std::atoll(line.substr(comma + 1).c_str());
            }
            continue;
        }
        // A later file whose decoded name differs only in case replaces the earlier one, in
        // directory order.
        history.Add(PercentDecode(stem), ReadCsv(entry.path()));
    }
    return history;
}

void DailyHistory::Add(const std::string& symbol, std::vector<DailyBar> bars) {
    // Sorting here gives Find, Aggregate and ReplayBefore their oldest-first order; bars with
    // equal dates keep no set order.
    std::sort(bars.begin(), bars.end(),
              [](const DailyBar& a, const DailyBar& b) { return a.date < b.date; });
    bars_[UpperCase(symbol)] = std::move(bars);
}

void DailyHistory::ReplayBefore(std::int32_t today) {
    for (auto& [symbol, bars] : bars_) {
        if (bars.empty()) continue;
        // The shift is derived from the newest bar, the last after sorting.
        const int days = ReplayShiftDays(bars.back().date, today);
        // An unmoved symbol gets no shiftDays_ entry, which ShiftDays reads as 0.
        if (days == 0) continue;
        for (DailyBar& bar : bars) bar.date = AddDays(bar.date, days);
        shiftDays_[symbol] = days;
    }
}

int DailyHistory::ShiftDays(const std::string& symbol) const {
    const auto found = shiftDays_.find(UpperCase(symbol));
    return found == shiftDays_.end() ? 0 : found->second;
}

const std::vector<DailyBar>* DailyHistory::Find(const std::string& symbol) const {
    const auto found = bars_.find(UpperCase(symbol));
    return found == bars_.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> DailyHistory::Shares(const std::string& symbol) const {
    const auto found = shares_.find(UpperCase(symbol));
    if (found == shares_.end()) return std::nullopt;
    return found->second;
}

std::vector<DailyBar> Aggregate(const std::vector<DailyBar>& daily, char period) {
    std::vector<DailyBar> out;
    // Keys are compared only once `out` holds a bar, so -1 never needs to be an impossible key.
    int currentKey = -1;
    for (const DailyBar& bar : daily) {
        const int key = PeriodKey(bar.date, period);
        // A new key starts a bar copied whole, keeping its date and open; later bars of the period
        // widen the range and carry forward the close and volume. For example, Monday high 10 and
        // Tuesday high 12 give one bar dated Monday with high 12. Unsorted input starts a second
        // bar when a period appears again.
        if (out.empty() || key != currentKey) {
            out.push_back(bar);
            currentKey = key;
            continue;
        }
        DailyBar& merged = out.back();
        merged.high = std::max(merged.high, bar.high);
        merged.low = std::min(merged.low, bar.low);
        merged.close = bar.close;
        merged.adjClose = bar.adjClose;
        merged.volume += bar.volume;
    }
    return out;
}

}  // namespace corvane::gateway
