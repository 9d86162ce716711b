/*
 * Renders a symbol's daily bars once as CSV text, newest row first, with a date and a starting
 * offset for each row, so that Slice can return any date range, and a page of it, as a view into
 * that text without formatting again. HistoryRowsCache keeps such renderings by key under a size
 * budget, evicting the least recently used, behind one mutex. Shared pointers keep rows alive for
 * the callers holding them after they are evicted.
 */
#include "gateway/HistoryRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace corvane::gateway {
namespace {

// Writes exactly `width` digits, zero-padded on the left and dropping higher digits: 7 with width
// 2 gives 07. `width` may not exceed 8.
void AppendDigits(std::string& out, int value, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = static_cast<char>('0' + value % 10);
    out.append(digits, static_cast<std::size_t>(width));
}

// YYYY-MM-DD of a YYYYMMDD date.
void AppendIsoDate(std::string& out, std::int32_t date) {
    // The modulo keeps the year to four digits.
    AppendDigits(out, date / 10000 % 10000, 4);
    out += '-';
    AppendDigits(out, date / 100 % 100, 2);
    out += '-';
    AppendDigits(out, date % 100, 2);
}

// The shortest text that reads back as the same double.
void AppendNumber(std::string& out, double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // NaN and infinity come out as nan and inf; only a conversion error writes 0.
    if (error == std::errc())
        out.append(buffer, end);
    else
        out += '0';
}

void AppendWhole(std::string& out, double value) {
    constexpr double kLimit = 9223372036854774784.0;  // the largest double within long long
    // NaN and infinity write 0, and the cast drops any fraction, so 1234.9 gives 1234.
    const double whole = std::isfinite(value) ? std::clamp(value, -kLimit, kLimit) : 0;
    char buffer[24];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(whole));
    // A failed conversion writes nothing.
    out.append(buffer, error == std::errc() ? end : buffer);
}

void AppendRow(std::string& out, const DailyBar& bar) {
    AppendIsoDate(out, bar.date);
    for (const double price : {bar.open, bar.high, bar.low, bar.close}) {
        out += ',';
        AppendNumber(out, price);
    }
    out += ',';
    AppendWhole(out, bar.volume);
    out += ',';
    AppendNumber(out, bar.adjClose);
    out += '\n';
}

}  // namespace

HistoryRows::HistoryRows(const std::vector<DailyBar>& bars) {
    text_.reserve(bars.size() * 64);
    dates_.reserve(bars.size());
    starts_.reserve(bars.size() + 1);
    // Walks backwards, so oldest-first input yields newest-first rows, matching the falling dates
    // that Slice searches.
    for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
        dates_.push_back(bar->date);
        starts_.push_back(text_.size());
        AppendRow(text_, *bar);
    }
    // The final entry marks the end of the text, so row i spans starts_[i] to starts_[i + 1].
    starts_.push_back(text_.size());
    text_.shrink_to_fit();  // the budget counts what is held
}

std::string_view HistoryRows::Slice(std::int32_t from, std::int32_t to, std::int64_t first,
                                    std::int64_t count) const {
    // Dates fall from the first row to the last.
    const auto newest = std::lower_bound(dates_.begin(), dates_.end(), to, std::greater<>());
    const auto oldest = std::upper_bound(newest, dates_.end(), from, std::greater<>());
    const std::int64_t inRange = oldest - newest;
    // Pages within the range: `first` and `count` are clamped into it, and a count below 0 means
    // everything from `first`. With four rows in range, first 1 and count 10 give rows 1 to 3.
    const std::int64_t begin = std::clamp<std::int64_t>(first, 0, inRange);
    const std::int64_t end =
        count < 0 ? inRange : std::clamp<std::int64_t>(first + count, begin, inRange);
    const std::size_t offset = static_cast<std::size_t>(newest - dates_.begin());
    const std::size_t textBegin = starts_[offset + static_cast<std::size_t>(begin)];
    const std::size_t textEnd = starts_[offset + static_cast<std::size_t>(end)];
    return std::string_view(text_).substr(textBegin, textEnd - textBegin);
}

std::shared_ptr<const HistoryRows> HistoryRowsCache::Find(const Key& key) {
    const std::lock_guard lock(mutex_);
    const auto found = kept_.find(key);
    if (found == kept_.end()) return nullptr;
    // Moves the hit to the front of the recency list; splice keeps the iterator stored in kept_
    // valid.
    recent_.splice(recent_.begin(), recent_, found->second.second);
    return found->second.first;
}

void HistoryRowsCache::Keep(const Key& key, std::shared_ptr<const HistoryRows> rows) {
    const std::lock_guard lock(mutex_);
    // Rows larger than the whole budget are never kept.
    if (kept_.count(key) != 0 || rows->Bytes() > budget_) return;  // another worker was first
    bytes_ += rows->Bytes();
    recent_.push_front(key);
    kept_.emplace(key, std::make_pair(std::move(rows), recent_.begin()));
    // The new entry is at the front and fits on its own, so eviction from the back stops before
    // reaching it. With a budget of 100 holding 60 and then 30, keeping 50 evicts the 60 and
    // leaves 80.
    while (bytes_ > budget_) {
        const auto oldest = kept_.find(recent_.back());
        bytes_ -= oldest->second.first->Bytes();
        kept_.erase(oldest);
        recent_.pop_back();
    }
}

}  // namespace corvane::gateway
