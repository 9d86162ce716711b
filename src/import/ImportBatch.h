#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/PriceBar.h"

namespace corvane {

// Where a row came from, for the messages that name it. The file's name is
// kept once by the batch, not with every row.
struct RowSource {
    const std::string* file = nullptr;
    int line = 0;  // from 1
    std::string Text() const { return *file + ":" + std::to_string(line); }
};

struct ImportedBar {
    PriceBar bar;  // date as CYYMMDD, as the store takes it
    RowSource source;
};

// The rows of one security gathered from every file of an import.
struct SecurityRows {
    std::string symbol;
    std::string name;  // from a name column; empty where there is none
    char periodicity = 'D';
    std::vector<ImportedBar> bars;
    std::string refusal;  // why none of its rows is written; empty when they are
};

// "daily", "weekly" or "monthly" (any letter but W and M is daily).
std::string PeriodicityWord(char periodicity);

// Everything an import has read, by security in the order first met, and
// every row it could not take.
class ImportBatch {
public:
    void Add(const std::string& symbol, const std::string& name, char periodicity,
             const ImportedBar& bar);
    // A row that cannot be read; its security (when known) is refused whole.
    void RefuseRow(const std::string& symbol, const RowSource& source, const std::string& reason);
    // A problem that stops a whole file.
    void RefuseFile(const std::string& file, const std::string& reason);
    // A file's name, kept for the rows that name it as long as the batch.
    const std::string* KeepFileName(std::string file);
    // Sorts each security's bars by date; of two rows of one date the first
    // read is kept and the other named.
    void SortAndDropDuplicates();

    std::vector<SecurityRows>& Securities() { return securities_; }
    const std::vector<SecurityRows>& Securities() const { return securities_; }
    // "file:line: reason" for each row not taken, in the order met.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    SecurityRows& Security(const std::string& symbol);
    // The security of `symbol`, added with `periodicity` when new.
    std::size_t IndexOf(const std::string& symbol, char periodicity);
    void NameDuplicate(const std::string& symbol, const ImportedBar& dropped,
                       const ImportedBar& kept);

    std::vector<SecurityRows> securities_;
    std::deque<std::string> fileNames_;
    std::size_t lastAdded_ = 0;  // the security of the row added last
    std::unordered_map<std::string, std::size_t> bySymbol_;
    std::vector<std::string> problems_;
};

}  // namespace corvane
