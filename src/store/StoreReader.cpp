/*
 * Opens a data directory under a shared lock and walks its entries: EMASTER records up to its
 * header count, then XMASTER records when that file opens. NextSecurity, SeekSymbol and FindNoCase
 * advance one walk through remaining_ and visited_, so symbol lookups search only forward unless
 * LoadEntryTable has filled table_. Price files are then opened or read for the current entry.
 */
#include "store/StoreReader.h"

#include "store/Coding.h"
#include "store/DirectoryChange.h"
#include "store/DirectoryFiles.h"
#include "store/IndexRecords.h"
#include "store/StoreMessages.h"

namespace corvane {
namespace {

namespace e = layout::emaster;
namespace x = layout::xmaster;

// Long enough to ride out a writer's single change, short enough that a
// window waiting on a long-running writer elsewhere does not seem to hang.
constexpr std::chrono::milliseconds kReaderWait(3000);

// A change a crash left unfinished is finished before reading, by whoever
// can take the directory alone; a reader on a medium it cannot write reads
// what is there.
void FinishLeftoverChange(const std::filesystem::path& directory) {
    // Checked before any lock is asked for, so a directory with nothing left over is not held up
    // here.
    if (!HasInterruptedChange(directory)) return;
    DirectoryLock alone;
    // Zero wait: when someone else holds the directory, nothing is finished and Open goes on to
    // wait for its shared lock.
    if (!alone.Acquire(directory, DirectoryLock::Kind::Exclusive, std::chrono::milliseconds(0)))
        return;
    std::string problem;
    (void)FinishInterruptedChange(directory, problem);
}

}  // namespace

StoreReader::StoreReader(Prompt& prompt) : prompt_(prompt) {}

Result StoreReader::Open(const std::filesystem::path& directory) {
    Close();
    directory_ = directory;
    FinishLeftoverChange(directory);
    if (!lock_.Acquire(directory, DirectoryLock::Kind::Shared, kReaderWait)) return Result::Failed;
    if (!master_.Open(FindFile(directory, kMasterName), StoreFile::Mode::Read) ||
        !emaster_.Open(FindFile(directory, kEmasterName), StoreFile::Mode::Read)) {
        Close();
        return Result::Failed;
    }
    std::array<std::uint8_t, e::kHeaderSize> header{};
    const bool headerRead = emaster_.ReadHeader(header);
    // An unreadable header hands -1 to ClampCount instead of a count; its result is how many
    // EMASTER records the walk visits.
    lowCount_ =
        static_cast<int>(emaster_.ClampCount(headerRead ? DecodeU16(header, e::kCount) : -1));
    remaining_ = lowCount_;
    emaster_.Rewind();

    // An XMASTER that does not open is no failure: extendedCount_ stays 0 and only low entries are
    // walked.
    if (xmaster_.Open(FindFile(directory, kXmasterName), StoreFile::Mode::Read)) {
        std::array<std::uint8_t, x::kHeaderSize> xheader{};
        const std::int64_t stored =
            xmaster_.ReadHeader(xheader) ? DecodeU32(xheader, x::kCount) : -1;
        extendedCount_ = static_cast<int>(xmaster_.ClampCount(stored));
        remaining_ += extendedCount_;
        xmaster_.Rewind();
    }
    return Result::Ok;
}

void StoreReader::Close() {
    ClosePriceFile();
    master_.Close();
    emaster_.Close();
    xmaster_.Close();
    lock_.Release();
    lowCount_ = extendedCount_ = remaining_ = visited_ = 0;
    current_ = SecurityRecord{};
    table_.reset();
}

bool StoreReader::IsDataDirectory(const std::filesystem::path& directory) {
    StoreFile file;
    return file.Open(FindFile(directory, kEmasterName), StoreFile::Mode::Read);
}

void StoreReader::NextSecurity() {
    if (remaining_ <= 0) return;
    // visited_ picks the file: with lowCount_ 2 and extendedCount_ 1, steps 0 and 1 read EMASTER
    // and step 2 reads XMASTER's next record, leaving remaining_ at 0.
    if (visited_ < lowCount_) {
        EmasterRecord record{};
        // A record that cannot be read leaves current_ on the previous entry, yet the step still
        // counts.
        if (emaster_.ReadNextRecord(record)) current_ = DecodeEmasterRecord(record);
    } else {
        XmasterRecord record{};
        if (xmaster_.ReadNextRecord(record)) current_ = DecodeXmasterRecord(record);
    }
    --remaining_;
    ++visited_;
}

std::vector<SecurityRecord> StoreReader::ReadAllEntries() {
    std::vector<SecurityRecord> entries;
    entries.reserve(static_cast<std::size_t>(lowCount_ + extendedCount_));
    std::vector<std::uint8_t> records;
    // When this read fails, no low entries are added and the XMASTER entries begin the result.
    if (emaster_.ReadRecords(0, static_cast<std::uint32_t>(lowCount_), records))
        for (int i = 0; i < lowCount_; ++i)
            entries.push_back(DecodeEmasterRecord(std::span(records).subspan(
                static_cast<std::size_t>(i) * e::kRecordSize, e::kRecordSize)));
    if (extendedCount_ > 0 &&
        xmaster_.ReadRecords(0, static_cast<std::uint32_t>(extendedCount_), records))
        for (int i = 0; i < extendedCount_; ++i)
            entries.push_back(DecodeXmasterRecord(std::span(records).subspan(
                static_cast<std::size_t>(i) * x::kRecordSize, x::kRecordSize)));
    return entries;
}

bool StoreReader::SeekEntry(int position) {
    // Store positions count low entries first: with lowCount_ 3, position 4 is XMASTER record 1.
    if (position < 0 || position >= lowCount_ + extendedCount_) return false;
    if (position < lowCount_) {
        EmasterRecord record{};
        if (!emaster_.ReadRecord(static_cast<std::uint32_t>(position), record)) return false;
        current_ = DecodeEmasterRecord(record);
    } else {
        XmasterRecord record{};
        if (!xmaster_.ReadRecord(static_cast<std::uint32_t>(position - lowCount_), record))
            return false;
        current_ = DecodeXmasterRecord(record);
    }
    return true;
}

void StoreReader::LoadEntryTable() {
    table_.emplace(ReadAllEntries());
}

bool StoreReader::SeekSymbol(const std::string& symbol) {
    // The match becomes current_; entries passed over stay behind the walk until Close and Open
    // reset its counts.
    while (remaining_ > 0) {
        NextSecurity();
        if (current_.symbol == symbol) return true;
    }
    return false;
}

bool StoreReader::FindNoCase(const std::string& symbol) {
    // With the table, every entry is searched whatever the walk's position, and remaining_ and
    // visited_ are left alone; a miss keeps current_ unchanged.
    if (table_) {
        const auto position = table_->FindNoCase(symbol);
        if (position) current_ = table_->At(*position);
        return position.has_value();
    }
    // Without the table, a miss runs the walk to its end and leaves current_ on the last entry
    // read.
    while (remaining_ > 0) {
        NextSecurity();
        if (EqualsNoCase(current_.symbol, symbol)) return true;
    }
    return false;
}

Result StoreReader::OpenPriceFileBySymbol(const std::string& symbol) {
    ClosePriceFile();
    if (!FindNoCase(symbol)) {
        Show(kCanNotFindSecurity + symbol);
        return Result::Failed;
    }
    if (OpenCurrentPriceFile() == Result::Ok) return Result::Ok;
    Show(kCanNotOpenSecurityFile);
    return Result::Failed;
}

Result StoreReader::ReadBarsBySymbol(const std::string& symbol, std::vector<PriceBar>& bars) {
    ClosePriceFile();
    bars.clear();
    if (!FindNoCase(symbol)) {
        Show(kCanNotFindSecurity + symbol);
        return Result::Failed;
    }
    if (ReadPriceFile(FindFile(directory_, GetPriceFileName()), current_.layout, bars))
        return Result::Ok;
    Show(kCanNotOpenSecurityFile);
    return Result::Failed;
}

Result StoreReader::OpenCurrentPriceFile() {
    ClosePriceFile();
    return priceFile_.Open(FindFile(directory_, GetPriceFileName()), StoreFile::Mode::Read,
                           current_.layout)
               ? Result::Ok
               : Result::Failed;
}

void StoreReader::ClosePriceFile() {
    priceFile_.Close();
    // bar_ is cleared so CurrentBar reports no bar from the file just closed.
    bar_ = PriceBar{};
}

void StoreReader::Show(const std::string& text) {
    prompt_.Show(text, kStoreCaption, PromptIcon::None, PromptButtons::Ok);
}

}  // namespace corvane
