/*
 * Runs an import in three passes. Every file is read into one ImportBatch, each security's rows
 * are merged with its stored bars under the writer's lock, and the merged bars are written in
 * committed groups. Merge fills summary.securities in batch order, and Write and Commit index it
 * by the same position, so it must stay aligned with batch.Securities() and the merged vector. A
 * dry run reads and merges but never opens the writer or writes, so its outcomes carry added,
 * replaced and refusals with written left false.
 */
#include "import/AsciiImport.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "import/BarMerge.h"
#include "import/ImportFileReader.h"
#include "store/DirectoryFiles.h"
#include "store/Layout.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"

namespace corvane {
namespace {

// Securities written in one group: their files reach the disk in one flush.
constexpr std::size_t kSecuritiesPerGroup = 1000;

// Why a security's rows cannot join its stored entry, if they cannot.
std::string EntryRefusal(const SecurityRecord& entry, const SecurityRows& rows) {
    // A stored periodicity is compared upper-cased, so a stored 'd' matches rows marked 'D'. An
    // empty result means the rows may join the entry.
    if (entry.layout.HasTime()) return "it is stored with a time of day (intraday)";
    if (UpperCase(std::string(1, entry.periodicity)) != std::string(1, rows.periodicity))
        return "it is stored as " + PeriodicityWord(UpperCase(entry.periodicity)) +
               " bars, the rows are " + PeriodicityWord(rows.periodicity);
    return "";
}

}  // namespace

bool ImportSummary::Complete() const {
    return failure.empty() && !cancelled && problems.empty() &&
           std::all_of(securities.begin(), securities.end(),
                       [](const SecurityOutcome& s) { return s.refusal.empty(); });
}

int ImportSummary::Created() const {
    // Only written securities count, so a dry run reports zero created and zero updated.
    return static_cast<int>(std::count_if(securities.begin(), securities.end(),
                                          [](const auto& s) { return s.written && s.created; }));
}

int ImportSummary::Updated() const {
    return static_cast<int>(std::count_if(securities.begin(), securities.end(),
                                          [](const auto& s) { return s.written && !s.created; }));
}

ImportSummary AsciiImport::Run(const std::filesystem::path& directory,
                               const std::vector<std::filesystem::path>& files,
                               const ImportOptions& options, std::chrono::milliseconds wait) {
    ImportSummary summary;
    ImportBatch batch;
    ImportFileReader reader(options, batch);
    progress_.SetRange(static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        progress_.SetText("Reading " + files[i].filename().string());
        progress_.SetPosition(static_cast<int>(i));
        // A cancel during reading returns before the writer is opened, so nothing is written and
        // securities stays empty.
        if (progress_.IsCancelled()) {
            summary.cancelled = true;
            return summary;
        }
        reader.ReadFile(files[i]);
    }
    batch.SortAndDropDuplicates();
    // The stored bars are read under the writer's lock, so that no other
    // program changes them between the merge and the write.
    StoreWriter writer(prompt_, clock_);
    // A dry run skips opening the writer yet still merges, so refusals show up without any lock or
    // write.
    if (!options.dryRun && !OpenWriter(writer, directory, wait, summary)) return summary;
    const auto merged = Merge(directory, batch, summary);
    summary.problems = batch.Problems();
    // A failure set by Merge, such as an unreadable data directory, stops all writing, while the
    // problem rows are still reported.
    if (summary.failure.empty() && !options.dryRun) Write(writer, batch, merged, summary);
    writer.Close();
    return summary;
}

bool AsciiImport::OpenWriter(StoreWriter& writer, const std::filesystem::path& directory,
                             std::chrono::milliseconds wait, ImportSummary& summary) {
    // Only the NotDataDirectory failure leads to creating the directory and a second Open. Any
    // other failure is reported with the writer's message.
    if (writer.Open(directory, wait) == Result::Ok ||
        (writer.GetOpenFailure() == StoreWriter::OpenFailure::NotDataDirectory &&
         writer.CreateDirectory(directory) == Result::Ok &&
         writer.Open(directory, wait) == Result::Ok))
        return true;
    summary.failure = writer.OpenFailureMessage();
    return false;
}

std::vector<std::vector<PriceBar>> AsciiImport::Merge(const std::filesystem::path& directory,
                                                      ImportBatch& batch, ImportSummary& summary) {
    std::vector<std::vector<PriceBar>> merged(batch.Securities().size());
    StoreReader reader(prompt_);
    // When the directory holds no data yet, no entries are read and every security counts as
    // created.
    const bool stored = StoreReader::IsDataDirectory(directory);
    if (stored && reader.Open(directory) != Result::Ok) {
        summary.failure = "Can not open data directory " + directory.string() + ".";
        return merged;
    }
    std::unordered_map<std::string, SecurityRecord> entries;
    if (stored) {
        for (const SecurityRecord& entry : reader.ReadAllEntries())
            entries.try_emplace(UpperCase(entry.symbol), entry);
        reader.LoadEntryTable();
    }
    std::vector<PriceBar> bars;
    for (std::size_t i = 0; i < batch.Securities().size(); ++i) {
        SecurityRows& rows = batch.Securities()[i];
        SecurityOutcome& outcome = summary.securities.emplace_back();
        outcome.symbol = rows.symbol;
        const auto entry = entries.find(rows.symbol);
        outcome.created = entry == entries.end();
        // Cleared for each security, so a created one merges against no stored bars.
        bars.clear();
        // A refusal from reading is kept. Otherwise the entry's layout, and then its stored bars,
        // may refuse the security.
        if (rows.refusal.empty() && !outcome.created) {
            rows.refusal = EntryRefusal(entry->second, rows);
            if (rows.refusal.empty() &&
                reader.ReadBarsBySymbol(entry->second.symbol, bars) != Result::Ok)
                rows.refusal = "its stored bars can not be read";
        }
        if (rows.refusal.empty()) {
            MergedBars result = MergeBars(bars, rows.bars);
            // An oversized result is refused here, but its counts and bars are still kept. Its
            // outcome.refusal makes Write skip it.
            if (result.bars.size() > static_cast<std::size_t>(layout::price::kMaxRecords))
                rows.refusal = "it would hold " + std::to_string(result.bars.size()) +
                               " bars, more than the 32766 a price file holds";
            outcome.added = result.added;
            outcome.replaced = result.replaced;
            merged[i] = std::move(result.bars);
        }
        outcome.refusal = rows.refusal;
    }
    reader.Close();
    return merged;
}

void AsciiImport::Write(StoreWriter& writer, const ImportBatch& batch,
                        const std::vector<std::vector<PriceBar>>& merged, ImportSummary& summary) {
    const auto& securities = batch.Securities();
    progress_.SetRange(static_cast<int>(securities.size()));
    std::vector<std::size_t> pending;  // staged in the writer's group
    // Without a group each security is its own change: slower, as safe.
    (void)writer.BeginGroup();
    for (std::size_t i = 0; i < securities.size(); ++i) {
        const SecurityRows& rows = securities[i];
        SecurityOutcome& outcome = summary.securities[i];
        progress_.SetText("Importing " + rows.symbol);
        progress_.SetPosition(static_cast<int>(i));
        if (progress_.IsCancelled()) {
            summary.cancelled = true;
            // Breaking leaves the staged securities in pending, and the Commit after the loop
            // still writes them.
            break;
        }
        if (!outcome.refusal.empty()) continue;
        if (WriteSecurity(writer, rows, merged[i], outcome.created) == Result::Ok)
            pending.push_back(i);
        else
            outcome.refusal = NotStoredText(rows.symbol, writer.LastFailure());
        // Each full group is committed and a fresh one begun. The final Commit below handles the
        // remainder, even an empty one.
        if (pending.size() == kSecuritiesPerGroup) {
            Commit(writer, batch, pending, summary);
            (void)writer.BeginGroup();
        }
    }
    Commit(writer, batch, pending, summary);
}

Result AsciiImport::WriteSecurity(StoreWriter& writer, const SecurityRows& rows,
                                  const std::vector<PriceBar>& bars, bool created) {
    if (created)
        return writer.AddSecurityWithBars(rows.symbol, rows.name.empty() ? rows.symbol : rows.name,
                                          rows.periodicity, bars);
    if (writer.OpenPriceFileForWrite(rows.symbol, true) != Result::Ok) return Result::Failed;
    // A rebuild with a failed write is dropped whole; the old file stays.
    const Result written = writer.AppendBars(bars);
    // A failed close turns the result into Failed even when the append succeeded.
    return writer.ClosePriceFile() == Result::Ok ? written : Result::Failed;
}

// The group's securities are written when it commits, or none of them.
void AsciiImport::Commit(StoreWriter& writer, const ImportBatch& batch,
                         std::vector<std::size_t>& pending, ImportSummary& summary) {
    // One CommitGroup decides every pending security: all are marked written, or each gets the
    // writer's last failure as its refusal.
    const bool committed = writer.CommitGroup() == Result::Ok;
    for (const std::size_t i : pending) {
        SecurityOutcome& outcome = summary.securities[i];
        if (committed)
            outcome.written = true;
        else
            outcome.refusal = NotStoredText(batch.Securities()[i].symbol, writer.LastFailure());
    }
    // Emptied so that the next group starts with no indices.
    pending.clear();
}

}  // namespace corvane
