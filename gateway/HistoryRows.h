#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gateway/DailyHistory.h"

namespace corvane::gateway {

// One symbol's history table rows at one periodicity, newest first, in the
// text the history table sends: formatted once, so that any range of dates
// or page of rows is a slice of that text.
class HistoryRows {
public:
    // `bars` oldest first, as the history keeps them.
    explicit HistoryRows(const std::vector<DailyBar>& bars);

    // The rows dated from..to, newest first; of those, the rows after the
    // `first` and at most `count` of them (all when `count` is negative).
    std::string_view Slice(std::int32_t from, std::int32_t to, std::int64_t first,
                           std::int64_t count) const;
    std::size_t Bytes() const {
        return text_.capacity() + dates_.capacity() * sizeof(std::int32_t) +
               starts_.capacity() * sizeof(std::size_t);
    }

private:
    std::string text_;
    std::vector<std::int32_t> dates_;  // newest first
    std::vector<std::size_t> starts_;  // where each row starts, and the end
};

// The formatted histories asked for lately, within a budget of bytes: the
// least recently used go first. Safe to use from every worker at once.
class HistoryRowsCache {
public:
    using Key = std::pair<const std::vector<DailyBar>*, char>;  // daily bars, period

    explicit HistoryRowsCache(std::size_t byteBudget) : budget_(byteBudget) {}
    // The rows of `key`, made by `make` when not kept.
    template <typename Make>
    std::shared_ptr<const HistoryRows> Rows(const Key& key, Make make) {
        if (auto kept = Find(key)) return kept;
        auto rows = std::make_shared<const HistoryRows>(make());
        Keep(key, rows);
        return rows;
    }

private:
    std::shared_ptr<const HistoryRows> Find(const Key& key);
    void Keep(const Key& key, std::shared_ptr<const HistoryRows> rows);

    std::mutex mutex_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<Key> recent_;  // most recently used first
    std::map<Key, std::pair<std::shared_ptr<const HistoryRows>, std::list<Key>::iterator>> kept_;
};

}  // namespace corvane::gateway
