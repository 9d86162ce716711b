/*
 * Gathers an import's rows by security, in the order the securities are first met, and keeps a
 * message for each row or file it could not take. Add and RefuseRow find a security's index
 * through IndexOf, which first tries the security added last and the one after it, then the symbol
 * map. A refused row marks its security with a refusal while the security's bars stay in place.
 * SortAndDropDuplicates orders each security's bars gathered so far by date.
 */
#include "import/ImportBatch.h"

#include <algorithm>

#include "store/Coding.h"

namespace corvane {
std::string PeriodicityWord(char periodicity) {
    return periodicity == 'W' ? "weekly" : periodicity == 'M' ? "monthly" : "daily";
}

SecurityRows& ImportBatch::Security(const std::string& symbol) {
    return securities_[IndexOf(symbol, 'D')];
}

// Day files list the securities in one order, a security's own file one
// symbol: the security of the last row or the one after it is the likely one.
std::size_t ImportBatch::IndexOf(const std::string& symbol, char periodicity) {
    for (const std::size_t at : {lastAdded_, lastAdded_ + 1})
        if (at < securities_.size() && securities_[at].symbol == symbol) return at;
    // try_emplace leaves an existing entry as it is, so `added` is true only for a new symbol,
    // whose index is the vector's size before the push.
    const auto [found, added] = bySymbol_.try_emplace(symbol, securities_.size());
    if (added) securities_.push_back({symbol, "", periodicity, {}, ""});
    return found->second;
}

void ImportBatch::Add(const std::string& symbol, const std::string& name, char periodicity,
                      const ImportedBar& bar) {
    lastAdded_ = IndexOf(symbol, periodicity);
    SecurityRows& security = securities_[lastAdded_];
    // The first non-empty name read is kept; later rows' names are ignored.
    if (security.name.empty()) security.name = name;
    // Only the first mix is named in the refusal, and the bar is still kept.
    if (security.periodicity != periodicity && security.refusal.empty())
        security.refusal = "its rows mix " + PeriodicityWord(security.periodicity) + " and " +
                           PeriodicityWord(periodicity) + " bars (" + bar.source.Text() + ")";
    security.bars.push_back(bar);
}

void ImportBatch::RefuseRow(const std::string& symbol, const RowSource& source,
                            const std::string& reason) {
    problems_.push_back(source.Text() + ": " + reason);
    // A row whose symbol could not be read is named but refuses no security.
    if (symbol.empty()) return;
    SecurityRows& security = Security(symbol);
    if (security.refusal.empty())
        security.refusal = "a row could not be read (" + source.Text() + ")";
}

const std::string* ImportBatch::KeepFileName(std::string file) {
    // A deque's emplace_back leaves earlier elements where they are, so the pointers that
    // RowSource holds stay valid as more names are kept.
    return &fileNames_.emplace_back(std::move(file));
}

void ImportBatch::RefuseFile(const std::string& file, const std::string& reason) {
    problems_.push_back(file + ": " + reason);
}

void ImportBatch::NameDuplicate(const std::string& symbol, const ImportedBar& dropped,
                                const ImportedBar& kept) {
    const RowSource& first = kept.source;
    const std::string where =
        *first.file == *dropped.source.file ? "line " + std::to_string(first.line) : first.Text();
    problems_.push_back(dropped.source.Text() + ": " + symbol + " " +
                        std::to_string(ToLongDate(dropped.bar.date)) + " is given before, at " +
                        where + "; the first is kept");
}

void ImportBatch::SortAndDropDuplicates() {
    auto byDate = [](const ImportedBar& a, const ImportedBar& b) {
        return a.bar.date < b.bar.date;
    };
    for (SecurityRows& security : securities_) {
        auto& bars = security.bars;
        // stable_sort keeps rows of one date in the order read, so the row kept below is the first
        // one read.
        std::stable_sort(bars.begin(), bars.end(), byDate);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (kept > 0 && bars[kept - 1].bar.date == bars[i].bar.date) {
                NameDuplicate(security.symbol, bars[i], bars[kept - 1]);
                continue;
            }
            // Kept bars move down over dropped ones in place: dates 5,3,5 sort to 3,5,5, the
            // second 5 is named, and the size becomes 2.
            if (kept != i) bars[kept] = std::move(bars[i]);
            ++kept;
        }
        bars.resize(kept);
    }
}

}  // namespace corvane
