#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "import/ImportBatch.h"
#include "import/ImportOptions.h"
#include "platform/Clock.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "store/Result.h"

namespace corvane {

class StoreWriter;

// What became of one security of an import.
struct SecurityOutcome {
    std::string symbol;
    int added = 0;
    int replaced = 0;
    bool created = false;  // not in the directory before
    bool written = false;  // false in a dry run, and when refused
    std::string refusal;   // why it was not written; empty when it was (or would be)
};

struct ImportSummary {
    std::vector<SecurityOutcome> securities;
    std::vector<std::string> problems;  // "file:line: reason" of each row not taken
    std::string failure;                // what stopped the import as a whole
    bool cancelled = false;

    // Everything read was written (or, in a dry run, would be).
    bool Complete() const;
    int Created() const;
    int Updated() const;
};

// Imports text files into a data directory: reads every file first, then
// merges each security's rows with its stored bars by date and writes each
// security once, in one crash-safe change. A security with a row that cannot
// be read, rows of two periodicities, or one that would pass the store's
// limits is refused whole and the others are written. A directory that does
// not exist yet is created. Cancelling stops between securities: those
// written stay, none is half-written. Securities are written in groups that
// reach the disk together, each security whole or not at all.
class AsciiImport {
public:
    AsciiImport(Prompt& prompt, const Clock& clock, Progress& progress)
        : prompt_(prompt), clock_(clock), progress_(progress) {}

    ImportSummary Run(const std::filesystem::path& directory,
                      const std::vector<std::filesystem::path>& files, const ImportOptions& options,
                      std::chrono::milliseconds wait = std::chrono::milliseconds(0));

private:
    // Opens the directory for the writes, creating it when it is none yet.
    bool OpenWriter(StoreWriter& writer, const std::filesystem::path& directory,
                    std::chrono::milliseconds wait, ImportSummary& summary);
    // Merges each security with what is stored, refusing what cannot go in.
    std::vector<std::vector<PriceBar>> Merge(const std::filesystem::path& directory,
                                             ImportBatch& batch, ImportSummary& summary);
    // Writes the securities in groups that reach the disk together.
    void Write(StoreWriter& writer, const ImportBatch& batch,
               const std::vector<std::vector<PriceBar>>& merged, ImportSummary& summary);
    Result WriteSecurity(StoreWriter& writer, const SecurityRows& rows,
                         const std::vector<PriceBar>& bars, bool created);
    void Commit(StoreWriter& writer, const ImportBatch& batch, std::vector<std::size_t>& pending,
                ImportSummary& summary);

    Prompt& prompt_;
    const Clock& clock_;
    Progress& progress_;
};

}  // namespace corvane
