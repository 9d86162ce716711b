#include "store/StoreWriter.h"

#include <algorithm>

#include "platform/NativeFile.h"
#include "store/Coding.h"
#include "store/DirectoryChange.h"
#include "store/DirectoryFiles.h"
#include "store/IndexLookup.h"
#include "store/StoreCheck.h"
#include "store/StoreMessages.h"

namespace corvane {
namespace {

namespace m = layout::master;
namespace e = layout::emaster;
namespace x = layout::xmaster;

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

std::vector<std::uint8_t> NewXmasterHeader() {
    std::vector<std::uint8_t> header(x::kHeaderSize, 0);
    std::copy(x::kMagic.begin(), x::kMagic.end(), header.begin());
    EncodeU32(header, x::kNextNumber, x::kFirstNumber);
    return header;
}

}  // namespace

StoreWriter::StoreWriter(Prompt& prompt, const Clock& clock) : prompt_(prompt), clock_(clock) {}

StoreWriter::~StoreWriter() {
    Close();
}

Result StoreWriter::Open(const std::filesystem::path& directory, std::chrono::milliseconds wait) {
    return OpenIndex(directory, wait, nullptr);
}

Result StoreWriter::OpenKnown(const std::filesystem::path& directory, const EntryTable& positions,
                              std::chrono::milliseconds wait) {
    return OpenIndex(directory, wait, &positions);
}

Result StoreWriter::OpenIndex(const std::filesystem::path& directory,
                              std::chrono::milliseconds wait, const EntryTable* positions) {
    Close();
    directory_ = directory;
    openFailure_ = OpenFailure::None;
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        return FailOpen(OpenFailure::NotDataDirectory, "");
    if (!lock_.Acquire(directory, DirectoryLock::Kind::Exclusive, wait))
        return FailOpen(OpenFailure::InUse, "");
    std::string problem;
    if (FinishInterruptedChange(directory, problem) != Result::Ok)
        return FailOpen(OpenFailure::Damaged,
                        "an interrupted change cannot be finished: " + problem);
    lookup_.reset();
    positions_ = positions;
    wholeIndex_ = positions == nullptr;
    if (index_.Load(directory, &handles_, false, wholeIndex_) != Result::Ok) {
        const bool masterThere = PathExists(index_.masterPath);
        const bool emasterThere = PathExists(index_.emasterPath);
        if (!masterThere && !emasterThere) return FailOpen(OpenFailure::NotDataDirectory, "");
        if (masterThere && emasterThere)
            return FailOpen(OpenFailure::CannotWrite, index_.Problem());
        return FailOpen(OpenFailure::Damaged, index_.Problem());
    }
    if (const auto damage = Damage()) return FailOpen(OpenFailure::Damaged, *damage);
    open_ = true;
    return Result::Ok;
}

Result StoreWriter::FailOpen(OpenFailure failure, std::string problem) {
    openFailure_ = failure;
    failure_ = std::move(problem);
    lock_.Release();
    return Result::Failed;
}

// A change to index files that disagree would make them worse: a MASTER
// that lost records, for one, hands out the file numbers of securities
// that exist. A writer opened again and again on the directory of a run
// finds the low files as it last found them sound, byte for byte, as a rule:
// it then checks XMASTER's header only.
std::optional<std::string> StoreWriter::Damage() {
    const bool lowAsChecked = !wholeIndex_ && soundLowFiles_ &&
                              index_.master.IsAsLoaded(soundLowFiles_->first) &&
                              index_.emaster.IsAsLoaded(soundLowFiles_->second);
    const std::vector<std::string> damage =
        lowAsChecked ? XmasterHeaderDamage(index_) : IndexDamage(index_);
    if (!damage.empty()) return damage.front();
    if (!wholeIndex_ && !lowAsChecked)
        soundLowFiles_.emplace(index_.master.AsLoaded(), index_.emaster.AsLoaded());
    return std::nullopt;
}

std::string StoreWriter::OpenFailureMessage() const {
    const std::string directory = directory_.string();
    switch (openFailure_) {
        case OpenFailure::InUse:
            return DirectoryInUseText(directory);
        case OpenFailure::NotDataDirectory:
            return NotDataDirectoryText(directory);
        case OpenFailure::Damaged:
            return DirectoryDamagedText(directory, failure_);
        case OpenFailure::CannotWrite:
            return DirectoryUnchangeableText(directory, failure_);
        case OpenFailure::None:
            break;
    }
    return "";
}

void StoreWriter::Close() {
    // A rebuild its caller never closed is dropped: it may be unfinished.
    prices_.DropRebuild();
    if (prices_.IsOpen()) (void)ClosePriceFile();
    // Callers commit their group and look at the result; this keeps a
    // forgotten one from being lost.
    if (group_) (void)CommitGroup();
    groupFailure_.clear();
    open_ = false;
    index_ = IndexSet{};
    lookup_.reset();
    known_.reset();
    positions_ = nullptr;
    missedPositions_ = false;
    wholeIndex_ = true;
    handles_ = IndexHandles{};
    lock_.Release();
}

Result StoreWriter::CreateDirectory(const std::filesystem::path& directory) {
    Close();
    directory_ = directory;
    if (!MakeDirectories(directory)) return FailOpen(OpenFailure::CannotWrite, LastFileError());
    if (!lock_.Acquire(directory, DirectoryLock::Kind::Exclusive, std::chrono::milliseconds(0)))
        return FailOpen(OpenFailure::InUse, "");
    std::string problem;
    if (FinishInterruptedChange(directory, problem) != Result::Ok)
        return FailOpen(OpenFailure::Damaged,
                        "an interrupted change cannot be finished: " + problem);
    const std::filesystem::path master = FindFile(directory, kMasterName);
    const std::filesystem::path emaster = FindFile(directory, kEmasterName);
    const bool masterThere = PathExists(master);
    const bool emasterThere = PathExists(emaster);
    if (masterThere != emasterThere) {
        // A lone index file that lists securities must not get a blank partner.
        std::error_code error;
        const std::uintmax_t size =
            std::filesystem::file_size(masterThere ? master : emaster, error);
        const std::size_t header = masterThere ? m::kHeaderSize : e::kHeaderSize;
        if (error || size > header)
            return FailOpen(OpenFailure::Damaged,
                            NameOf(masterThere ? emaster : master) + " is missing");
    }
    // MASTER first: a folder is taken for a data directory once EMASTER exists.
    for (const auto& [path, size, there] : {std::tuple{master, m::kHeaderSize, masterThere},
                                            std::tuple{emaster, e::kHeaderSize, emasterThere}}) {
        if (there) continue;
        NativeFile file;
        const std::vector<std::uint8_t> header(size, 0);
        if (!file.Open(path, NativeFile::Mode::CreateNew) || !file.WriteAt(0, header)) {
            const std::string reason = NameOf(path) + ": " + LastFileError();
            file.Close();
            (void)RemoveFile(path);
            return FailOpen(OpenFailure::CannotWrite, reason);
        }
    }
    lock_.Release();
    return Result::Ok;
}

Result StoreWriter::AddSecurity(const std::string& symbol, const std::string& name,
                                char periodicity) {
    std::filesystem::path ignored;
    const std::int32_t date = TwoYearsAgo();
    return AddSecurityWithDates(symbol, name, periodicity, date, date, ignored);
}

// Today with the year reduced by two; 29 February becomes the 28th.
std::int32_t StoreWriter::TwoYearsAgo() const {
    const LocalDateTime now = clock_.Now();
    const int year = now.year - 2;
    const int day = std::min(now.day, DaysInMonth(year, now.month));
    return year * 10000 + now.month * 100 + day;
}

Result StoreWriter::AddSecurityWithDates(const std::string& symbol, const std::string& name,
                                         char periodicity, std::int32_t firstDate,
                                         std::int32_t lastDate, std::filesystem::path& outPath,
                                         RecordLayout layout) {
    // The caller may write the new file at once: it must be in place.
    if (SettleGroup() != Result::Ok) return Result::Failed;
    const NewEntry entry{symbol, name, periodicity, 0, firstDate, lastDate, false, layout};
    return AddEntry(entry, EmptyPriceFile(layout), outPath);
}

Result StoreWriter::AddSecurityWithBars(const std::string& symbol, const std::string& name,
                                        char periodicity, std::span<const PriceBar> bars) {
    const std::int32_t undated = TwoYearsAgo();
    const NewEntry entry{symbol,
                         name,
                         periodicity,
                         0,
                         bars.empty() ? undated : bars.front().date,
                         bars.empty() ? undated : bars.back().date,
                         false,
                         RecordLayout::Standard()};
    const auto prices = PriceFileHolding(entry.layout, bars);
    if (!prices) return Fail("the bars of " + symbol + " do not fit a price file");
    std::filesystem::path ignored;
    return AddEntry(entry, *prices, ignored);
}

bool StoreWriter::Holds(const std::string& symbol) {
    return open_ && FindEntry(symbol).has_value();
}

std::optional<SecurityRecord> StoreWriter::FindSecurity(const std::string& symbol) {
    if (!open_) return std::nullopt;
    const auto place = FindEntry(symbol);
    if (!place) return std::nullopt;
    return EntryAt(*place);
}

std::optional<std::vector<PriceBar>> StoreWriter::ReadBars(const std::string& symbol) {
    if (!open_) return std::nullopt;
    const auto place = FindEntry(symbol);
    if (!place) return std::nullopt;
    const std::filesystem::path path = directory_ / PriceFileOf(*place);
    std::vector<PriceBar> bars;
    if (ReadPriceFile(path, LayoutAt(*place).layout, bars) || !PathExists(path)) return bars;
    return std::nullopt;
}

Result StoreWriter::AddEntry(NewEntry entry, std::span<const std::uint8_t> prices,
                             std::filesystem::path& outPath) {
    if (!open_) return Fail("the directory is not open");
    if (prices_.IsOpen()) return Fail("a price file is still open");
    if (RequireWholeIndex() != Result::Ok) return Result::Failed;
    if (HoldsControlCharacter(entry.symbol) || HoldsControlCharacter(entry.name))
        return Fail(kControlCharacters);
    // Two entries with one symbol would hide the second from every lookup.
    if (Lookup().FindSymbol(entry.symbol)) return Fail(kSecurityExists + entry.symbol);
    const std::optional<Slot> slot = ChooseSlot();
    if (!slot) return Fail("no file number is free for " + entry.symbol);

    // The price file is put in place first, so no index record ever names a
    // missing file.
    const std::string priceName = PriceFileName(slot->fileNumber, slot->extended);
    DirectoryChange change(directory_);
    // In a group the file is written at its own name: no entry names it
    // before the group's patches do.
    const Result written =
        group_ ? group_->change->Create(priceName, prices) : change.Stage(priceName, prices);
    if (written != Result::Ok) {
        const std::string reason = LastFileError();
        if (group_) group_->change->Unstage(priceName);
        return Fail("cannot create " + priceName + ": " + reason);
    }
    entry.fileNumber = slot->fileNumber;
    const Result added =
        slot->extended ? AddExtendedEntry(change, entry) : AddLowEntry(change, entry, *slot);
    if (added != Result::Ok) return Result::Failed;
    outPath = directory_ / priceName;
    return Result::Ok;
}

// The new records are appended after those the files count, and the writer's
// images take them in once the change is on the disk: nothing of the index is
// copied or read again, so an add costs the same in a directory of any size.
Result StoreWriter::AddLowEntry(DirectoryChange& change, NewEntry entry, const Slot& slot) {
    auto shortDate = [](std::int32_t date) {
        return date > 19'000'000 ? TruncateToInt(ToShortDate(date)) : date;
    };
    entry.firstDate = shortDate(entry.firstDate);
    entry.lastDate = shortDate(entry.lastDate);
    const MasterRecord masterRecord = BuildMasterRecord(entry);
    const EmasterRecord emasterRecord = BuildEmasterRecord(entry);
    std::vector<std::uint8_t> masterHeader(index_.master.Header().begin(),
                                           index_.master.Header().end());
    std::vector<std::uint8_t> emasterHeader(index_.emaster.Header().begin(),
                                            index_.emaster.Header().end());
    EncodeU16(masterHeader, m::kCount, static_cast<std::uint16_t>(index_.master.Count() + 1));
    EncodeU16(emasterHeader, e::kCount, static_cast<std::uint16_t>(index_.emaster.Count() + 1));
    if (slot.raisesHighest) {
        EncodeU16(masterHeader, m::kHighestNumber, entry.fileNumber);
        EncodeU16(emasterHeader, e::kHighestNumber, entry.fileNumber);
    }
    // EMASTER leads, as readers go by it. A group writes the index files
    // when it commits.
    if (!group_) {
        StageAppend(change, index_.emaster, index_.emasterPath, emasterHeader, emasterRecord);
        StageAppend(change, index_.master, index_.masterPath, masterHeader, masterRecord);
        if (CommitIndex(change, false) != Result::Ok) return Result::Failed;
    }
    TakeAppended(index_.master, masterHeader, masterRecord);
    TakeAppended(index_.emaster, emasterHeader, emasterRecord);
    if (lookup_)
        lookup_->AddLow(index_.master.Count() - 1, masterRecord, index_.emaster.Count() - 1,
                        emasterRecord);
    return Result::Ok;
}

Result StoreWriter::AddExtendedEntry(DirectoryChange& change, NewEntry entry) {
    entry.firstDate = ToLongDate(entry.firstDate);
    entry.lastDate = ToLongDate(entry.lastDate);
    const XmasterRecord record = BuildXmasterRecord(entry);
    const bool created = !index_.hasXmaster;
    std::vector<std::uint8_t> header =
        created ? NewXmasterHeader()
                : std::vector<std::uint8_t>(index_.xmaster.Header().begin(),
                                            index_.xmaster.Header().end());
    const std::uint32_t count = (created ? 0 : index_.xmaster.Count()) + 1;
    EncodeU32(header, x::kCountCopy, count);
    EncodeU32(header, x::kCount, count);
    EncodeU32(header, x::kNextNumber, entry.fileNumber + 1u);
    if (created) {
        std::vector<std::uint8_t> bytes = header;
        bytes.insert(bytes.end(), record.begin(), record.end());
        if (group_) {
            index_.hasXmaster = true;
            index_.xmaster.Load(std::move(bytes), count);
            lookup_.reset();
            return Result::Ok;
        }
        change.Rewrite(NameOf(index_.xmasterPath), {}, bytes);
        // The new file is opened with the others, as Open would.
        return CommitIndex(change, true);
    }
    if (!group_) {
        StageAppend(change, index_.xmaster, index_.xmasterPath, header, record);
        if (CommitIndex(change, false) != Result::Ok) return Result::Failed;
    }
    TakeAppended(index_.xmaster, header, record);
    if (lookup_) lookup_->AddExtended(index_.xmaster.Count() - 1, record);
    return Result::Ok;
}

// The header and the record are patched in where nothing follows the records
// the file counts, as in any directory a writer opens (its checks refuse
// uncounted records); otherwise the file is rewritten from the header on.
void StoreWriter::StageAppend(DirectoryChange& change, const IndexImage& image,
                              const std::filesystem::path& path,
                              std::span<const std::uint8_t> header,
                              std::span<const std::uint8_t> record) const {
    const std::string name = NameOf(path);
    if (!image.EndsWithRecords()) {
        IndexImage after = image;
        std::copy(header.begin(), header.end(), after.Header().begin());
        after.Append(record);
        change.Rewrite(name, image.Bytes(), after.Bytes());
        return;
    }
    // The record before the count that takes it in.
    change.Patch(name, image.OffsetOf(image.Count()), record);
    change.Rewrite(name, image.Header(), header);
}

void StoreWriter::TakeAppended(IndexImage& image, std::span<const std::uint8_t> header,
                               std::span<const std::uint8_t> record) {
    std::copy(header.begin(), header.end(), image.Header().begin());
    image.Append(record);
    index_.StampCounts();
}

std::optional<StoreWriter::Slot> StoreWriter::ChooseSlot() const {
    if (index_.master.Count() < m::kMaxLowEntries) {
        const std::uint16_t highest = DecodeU16(index_.master.Header(), m::kHighestNumber);
        for (int number = highest + 1; number <= m::kMaxLowEntries; ++number)
            if (!NumberTaken(static_cast<std::uint16_t>(number), false))
                return Slot{static_cast<std::uint16_t>(number), false, true};
        for (int number = 1; number <= std::min<int>(highest, m::kMaxLowEntries); ++number)
            if (!NumberTaken(static_cast<std::uint16_t>(number), false))
                return Slot{static_cast<std::uint16_t>(number), false, false};
        return std::nullopt;
    }
    std::uint32_t next = x::kFirstNumber;
    if (index_.hasXmaster)
        next = std::max(DecodeU32(index_.xmaster.Header(), x::kNextNumber), next);
    for (; next <= x::kMaxFileNumber; ++next)
        if (!NumberTaken(static_cast<std::uint16_t>(next), true))
            return Slot{static_cast<std::uint16_t>(next), true, false};
    return std::nullopt;
}

// A number is free when no entry holds it and no file of that name exists:
// a file left by another program or a lost entry is never overwritten.
bool StoreWriter::NumberTaken(std::uint16_t number, bool extended) const {
    if (Lookup().NumberHeld(number, extended)) return true;
    const std::string name = PriceFileName(number, extended);
    return group_ ? group_->names.contains(UpperCase(name)) : ExistsInAnyCase(directory_, name);
}

// The index files the change rewrites, by patches in place; EMASTER leads,
// as readers go by it.
void StoreWriter::StageIndexFiles(DirectoryChange& change, const IndexSet& before,
                                  const IndexSet& index, bool lowFiles, bool xmasterFile) const {
    if (lowFiles) {
        change.Rewrite(NameOf(index.emasterPath), before.emaster.Bytes(), index.emaster.Bytes());
        change.Rewrite(NameOf(index.masterPath), before.master.Bytes(), index.master.Bytes());
    }
    if (!xmasterFile) return;
    if (index.hasXmaster && index.xmaster.Count() == 0) {
        change.Remove(NameOf(index.xmasterPath));
        return;
    }
    change.Rewrite(NameOf(index.xmasterPath),
                   before.hasXmaster ? before.xmaster.Bytes() : std::vector<std::uint8_t>{},
                   index.xmaster.Bytes());
}

// Index changes touch more than one file, so their record and their steps
// are put on the disk. The index is read again afterwards, as it now is,
// unless the change went through and the caller takes it into the images.
Result StoreWriter::CommitIndex(DirectoryChange& change, bool reload) {
    std::string problem;
    const Result result = change.Commit(problem, RefreshFromDisk(), true);
    if (reload || result != Result::Ok) ReloadIndex();
    return result == Result::Ok ? Result::Ok : Fail(problem);
}

const IndexLookup& StoreWriter::Lookup() const {
    if (!lookup_) lookup_.emplace(index_);
    return *lookup_;
}

std::function<bool(const std::string&)> StoreWriter::RefreshFromDisk() const {
    return [directory = directory_](const std::string& name) {
        return RefreshEntryDates(directory, name) == Result::Ok;
    };
}

Result StoreWriter::RenameSecurity(const std::string& currentSymbol, const std::string& newName,
                                   const std::string& newSymbol) {
    if (!open_) return Fail("the directory is not open");
    if (prices_.IsOpen()) return Fail("a price file is still open");
    if (SettleGroup() != Result::Ok) return Result::Failed;
    if (RequireWholeIndex() != Result::Ok) return Result::Failed;
    // Two entries with one symbol would hide the second from every lookup.
    if (!EqualsNoCase(currentSymbol, newSymbol) && Lookup().FindSymbol(newSymbol))
        return Refuse(kSecurityExists + newSymbol);
    const auto place = Lookup().FindSymbol(currentSymbol);
    if (!place) return NotFound(currentSymbol);
    // What other programs stored stays renameable; only new text is judged.
    const SecurityRecord entry = EntryAt(*place);
    if ((newSymbol != entry.symbol && HoldsControlCharacter(newSymbol)) ||
        (newName != entry.name && HoldsControlCharacter(newName)))
        return Fail(kControlCharacters);
    IndexSet index = index_;
    if (place->extended) {
        SetXmasterText(index.xmaster.Record(place->index), newSymbol, newName);
    } else {
        if (place->master) SetMasterText(index.master.Record(*place->master), newSymbol, newName);
        SetEmasterText(index.emaster.Record(place->index), newSymbol, newName);
    }
    DirectoryChange change(directory_);
    StageIndexFiles(change, index_, index, !place->extended, place->extended);
    return CommitIndex(change);
}

Result StoreWriter::UpdateSecurityInfo(const std::string& symbol, std::int32_t firstDate,
                                       std::int32_t lastDate, char periodicity) {
    if (!open_) return Fail("the directory is not open");
    if (prices_.IsOpen()) return Fail("a price file is still open");
    const auto place = FindEntry(symbol);
    if (!place) return open_ ? NotFound(symbol) : Result::Failed;
    const std::vector<std::uint8_t> before = EntryBytesAt(*place);
    SetEntryInfo(*place, firstDate, lastDate, periodicity);
    if (EntryBytesAt(*place) == before) return Result::Ok;  // the entry says this already
    if (group_) return Result::Ok;                          // written when the group commits
    // Only the entry's own records change; EMASTER leads, as readers go by it.
    DirectoryChange change(directory_);
    if (place->extended) {
        change.Patch(NameOf(index_.xmasterPath), XmasterOffset(place->index),
                     IsKnown(*place) ? std::span<const std::uint8_t>(known_->record)
                                     : index_.xmaster.Record(place->index));
    } else {
        change.Patch(NameOf(index_.emasterPath), index_.emaster.OffsetOf(place->index),
                     index_.emaster.Record(place->index));
        if (place->master)
            change.Patch(NameOf(index_.masterPath), index_.master.OffsetOf(*place->master),
                         index_.master.Record(*place->master));
    }
    // A change that fails reads the index again, dropping the new dates.
    return CommitIndex(change, false);
}

Result StoreWriter::DeleteSecurity(const std::string& symbol) {
    if (!open_) return Fail("the directory is not open");
    if (prices_.IsOpen()) return Fail("a price file is still open");
    if (SettleGroup() != Result::Ok) return Result::Failed;
    if (RequireWholeIndex() != Result::Ok) return Result::Failed;
    const auto place = Lookup().FindSymbol(symbol);
    if (!place) return NotFound(symbol);
    const SecurityRecord entry = index_.Entry(*place);
    IndexSet index = index_;
    DirectoryChange change(directory_);
    const std::string priceName = NameOf(FindFile(directory_, entry.PriceFileName()));
    if (place->extended) {
        index.xmaster.Remove(place->index);
        index.StampCounts();
        StageIndexFiles(change, index_, index, false, true);
        change.Remove(priceName);
        return CommitIndex(change);
    }
    if (place->master) index.master.Remove(*place->master);
    index.emaster.Remove(place->index);
    index.StampCounts();
    const bool moveExtended = index.hasXmaster && index.xmaster.Count() > 0;
    if (moveExtended) {
        // The moved entry's low records would state a layout as sure.
        const DeclaredLayout layout = XmasterLayout(index.xmaster.Record(0));
        if (!layout.problem.empty())
            return Fail("the record layout of " +
                        index.Entry(EntryPlace{std::nullopt, 0, true}).symbol +
                        ", which would take the freed place, is in doubt (" + layout.problem +
                        "); run corvane-cli check");
        return StageMoveIntoLowFiles(change, index, entry.fileNumber, priceName);
    }
    if (index.emaster.Count() == 0) {
        // The last entry takes the index files with it; EMASTER goes first,
        // so the folder stops being a data directory at once.
        change.Remove(NameOf(index.emasterPath));
        if (index.master.Count() == 0)
            change.Remove(NameOf(index.masterPath));
        else
            change.Rewrite(NameOf(index.masterPath), index_.master.Bytes(), index.master.Bytes());
    } else {
        StageIndexFiles(change, index_, index, true, false);
    }
    change.Remove(priceName);
    const Result result = CommitIndex(change);
    if (result == Result::Ok && index.emaster.Count() == 0) {
        // No longer a data directory: nothing of Corvane's stays behind.
        (void)RemoveFile(directory_ / kIntentName);
        Close();
    }
    return result;
}

// A program reading the directory while this change is under way, knowing
// nothing of its record, must find every security with its own bars at
// every step: the deleted entry leaves the low files first, the moved
// entry's bars are copied into the file it freed, the moved entry joins the
// low files, and only then does it leave XMASTER and its old file go.
Result StoreWriter::StageMoveIntoLowFiles(DirectoryChange& change, IndexSet& index,
                                          std::uint16_t fileNumber, const std::string& priceName) {
    const SecurityRecord moved = index.Entry(EntryPlace{std::nullopt, 0, true});
    const std::filesystem::path movedFile = FindFile(directory_, moved.PriceFileName());
    const std::string emaster = NameOf(index.emasterPath), master = NameOf(index.masterPath);
    change.Rewrite(emaster, index_.emaster.Bytes(), index.emaster.Bytes());
    change.Rewrite(master, index_.master.Bytes(), index.master.Bytes());
    const IndexSet withoutDeleted = index;
    if (PathExists(movedFile)) {
        const auto bytes = ReadWholeFile(movedFile);
        if (!bytes) return Fail("cannot read " + NameOf(movedFile) + ": " + LastFileError());
        if (change.Stage(priceName, *bytes) != Result::Ok)
            return Fail("cannot write " + priceName + ": " + LastFileError());
    } else {
        // A moved entry without a price file must not inherit the deleted one's.
        change.Remove(priceName);
    }
    MoveFirstExtendedInto(index, fileNumber);
    change.Rewrite(emaster, withoutDeleted.emaster.Bytes(), index.emaster.Bytes());
    change.Rewrite(master, withoutDeleted.master.Bytes(), index.master.Bytes());
    StageIndexFiles(change, index_, index, false, true);
    if (PathExists(movedFile)) change.Remove(NameOf(movedFile));
    return CommitIndex(change);
}

// The first extended entry takes over the freed low file number, so the low
// files stay full while XMASTER has entries. Counts and highest numbers stay.
void StoreWriter::MoveFirstExtendedInto(IndexSet& index, std::uint16_t fileNumber) const {
    const SecurityRecord moved = DecodeXmasterRecord(index.xmaster.Record(0));
    const NewEntry entry{moved.symbol,
                         moved.name.substr(0, m::kNameWidth),
                         moved.periodicity,
                         fileNumber,
                         TruncateToInt(ToShortDate(moved.firstDate)),
                         TruncateToInt(ToShortDate(moved.lastDate)),
                         true,
                         moved.layout};
    index.master.Append(BuildMasterRecord(entry));
    index.emaster.Append(BuildEmasterRecord(entry));
    index.xmaster.Remove(0);
    index.StampCounts();
}

Result StoreWriter::CopyPriceFileFrom(const std::string& symbol,
                                      const std::filesystem::path& source) {
    if (!open_) return Fail("the directory is not open");
    if (prices_.IsOpen()) return Fail("a price file is still open");
    if (SettleGroup() != Result::Ok) return Result::Failed;
    if (RequireWholeIndex() != Result::Ok) return Result::Failed;
    const auto place = Lookup().FindSymbol(symbol);
    if (!place) return NotFound(symbol);
    const auto bytes = ReadWholeFile(source);
    if (!bytes) return Fail("cannot read " + source.string() + ": " + LastFileError());
    const std::string priceName = PriceFileOf(*place);
    DirectoryChange change(directory_);
    if (change.Stage(priceName, *bytes) != Result::Ok)
        return Fail("cannot write " + priceName + ": " + LastFileError());
    change.RefreshDates(priceName);
    std::string problem;
    const Result result = change.Commit(problem, RefreshFromDisk(), false);
    ReloadIndex();
    return result == Result::Ok ? Result::Ok : Fail(problem);
}

Result StoreWriter::OpenPriceFileBySymbol(const std::string& symbol) {
    return OpenPriceFileForWrite(symbol, false);
}

Result StoreWriter::OpenPriceFileForWrite(const std::string& symbol, bool create) {
    // The file still open is finished first; its failure is this call's.
    if (prices_.IsOpen() && ClosePriceFile() != Result::Ok) return Result::Failed;
    if (!open_) return Fail("the directory is not open");
    const auto place = FindEntry(symbol);
    // A whole index that cannot be read again has said why.
    if (!place) return open_ ? Fail(symbol + " is not in the directory") : Result::Failed;
    const DeclaredLayout declared = LayoutAt(*place);
    const std::string fileName = PriceFileOf(*place);
    // Bars written in place, or a second rebuild of a file, follow what the
    // group holds.
    if (group_ && (!create || group_->change->Stages(fileName)) && SettleGroup() != Result::Ok)
        return Result::Failed;
    std::string problem;
    if (prices_.Begin(directory_, fileName, symbol, declared.layout, create,
                      BarsRefusal(symbol, declared), problem,
                      create && group_ ? group_->change.get() : nullptr))
        return Result::Ok;
    return Fail(problem);
}

std::string StoreWriter::PriceFileOf(const EntryPlace& place) const {
    return NameOf(FindFile(directory_, EntryAt(place).PriceFileName()));
}

bool StoreWriter::IsKnown(const EntryPlace& place) const {
    return place.extended && known_ && known_->index == place.index;
}

SecurityRecord StoreWriter::EntryAt(const EntryPlace& place) const {
    return IsKnown(place) ? DecodeXmasterRecord(known_->record) : index_.Entry(place);
}

// Why no daily bar may be written to an entry, or nothing: intraday records
// hold a time that daily bars have not, and a layout the index contradicts
// itself on would be guessed at.
std::string StoreWriter::BarsRefusal(const std::string& symbol, const DeclaredLayout& declared) {
    if (!declared.problem.empty())
        return "the record layout of " + symbol + " is in doubt (" + declared.problem +
               "); run corvane-cli check";
    if (declared.layout.HasTime())
        return symbol + " holds intraday records (" + declared.layout.Describe() +
               "), which daily bars are not written into";
    return "";
}

DeclaredLayout StoreWriter::LayoutAt(const EntryPlace& place) const {
    return IsKnown(place) ? XmasterLayout(known_->record) : index_.Layout(place);
}

std::vector<std::uint8_t> StoreWriter::EntryBytesAt(const EntryPlace& place) const {
    if (IsKnown(place)) return {known_->record.begin(), known_->record.end()};
    return index_.EntryBytes(place);
}

void StoreWriter::SetEntryInfo(const EntryPlace& place, std::int32_t first, std::int32_t last,
                               char periodicity) {
    if (IsKnown(place))
        SetXmasterInfo(known_->record, first, last, periodicity);
    else
        index_.SetInfo(place, first, last, periodicity);
}

std::uint64_t StoreWriter::XmasterOffset(std::uint32_t index) {
    return x::kHeaderSize + static_cast<std::uint64_t>(index) * x::kRecordSize;
}

// In a light open an extended entry is taken from the known positions, its
// record read on its own and checked to hold the symbol; whatever they do
// not place is looked up in the whole index, read and checked then.
std::optional<EntryPlace> StoreWriter::FindEntry(const std::string& symbol) {
    if (wholeIndex_) return Lookup().FindSymbol(symbol);
    // The low files are read whole; one search of them costs less than a lookup table.
    if (const auto low = index_.FindSymbol(symbol)) return low;
    if (known_ && XmasterSymbolMatches(known_->record, symbol))
        return EntryPlace{std::nullopt, known_->index, true};
    const auto position = positions_->FindNoCase(symbol);
    const auto low = static_cast<int>(index_.emaster.Count());
    const std::int64_t stored = index_.xmaster.StoredCount();
    const std::int64_t present = index_.xmaster.RecordsPresent();
    const std::int64_t extended = stored < 0 || stored > present ? present : stored;
    if (index_.hasXmaster && position && *position >= low && *position - low < extended) {
        const auto index = static_cast<std::uint32_t>(*position - low);
        XmasterRecord record{};
        if (handles_.xmaster.ReadAt(XmasterOffset(index), record) &&
            XmasterSymbolMatches(record, symbol)) {
            known_ = KnownEntry{index, record};
            return EntryPlace{std::nullopt, index, true};
        }
    }
    missedPositions_ = true;
    if (RequireWholeIndex() != Result::Ok) return std::nullopt;
    return Lookup().FindSymbol(symbol);
}

Result StoreWriter::RequireWholeIndex() {
    if (wholeIndex_) return Result::Ok;
    ReloadIndex();
    if (!open_) return Fail("the index files cannot be read again");
    if (const auto damage = Damage()) {
        open_ = false;
        return Fail("the directory is damaged: " + *damage);
    }
    return Result::Ok;
}

Result StoreWriter::ClosePriceFile() {
    if (!prices_.IsOpen()) return Result::Ok;
    std::string problem;
    const bool grouped = prices_.Grouped();
    const auto setDates = [&](const std::string& name, std::int32_t first, std::int32_t last) {
        return grouped ? SetEntryDates(name, first, last) : WriteEntryDates(name, first, last);
    };
    switch (prices_.Finish(setDates, problem)) {
        case PriceWriteSession::End::Done:
            return Result::Ok;
        case PriceWriteSession::End::Failed:
            break;
        case PriceWriteSession::End::IndexStale:
            ReloadIndex();
            break;
        case PriceWriteSession::End::DirectoryLeft:
            open_ = false;  // the intent record stays for the next opener
            break;
    }
    return Fail(problem);
}

// A rebuild in a group: the entry's dates in memory, written when it commits.
bool StoreWriter::SetEntryDates(const std::string& priceFileName, std::int32_t first,
                                std::int32_t last) {
    const auto place = Lookup().FindPriceFile(priceFileName);
    if (place) SetEntryInfo(*place, first, last, EntryAt(*place).periodicity);
    return true;
}

Result StoreWriter::BeginGroup() {
    if (!open_) return Fail("the directory is not open");
    if (group_) return Result::Ok;
    if (prices_.IsOpen() && ClosePriceFile() != Result::Ok) return Result::Failed;
    if (RequireWholeIndex() != Result::Ok) return Result::Failed;
    Group group{
        std::make_unique<DirectoryChange>(directory_, DirectoryChange::Staging::SyncedTogether),
        index_,
        {}};
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end;
         it.increment(error))
        group.names.insert(UpperCase(it->path().filename().string()));
    if (error) return Fail("cannot list " + directory_.string() + ": " + error.message());
    group_.emplace(std::move(group));
    return Result::Ok;
}

Result StoreWriter::CommitGroup() {
    Result result = CommitPending();
    if (result == Result::Ok && !groupFailure_.empty()) result = Fail(groupFailure_);
    groupFailure_.clear();
    return result;
}

Result StoreWriter::SettleGroup() {
    if (!group_) return Result::Ok;
    if (CommitPending() == Result::Ok) return BeginGroup();
    groupFailure_ = failure_;
    return Result::Failed;
}

// The price files staged first, then the index files from what the group
// found to what it leaves, under one record put on the disk once.
Result StoreWriter::CommitPending() {
    if (!group_) return Result::Ok;
    // A rebuild left open joins the group; one that fails is that security's
    // failure alone.
    if (prices_.IsOpen() && ClosePriceFile() != Result::Ok) groupFailure_ = failure_;
    Group group = std::move(*group_);
    group_.reset();
    const bool xmasterCreated = index_.hasXmaster && !group.onDisk.hasXmaster;
    StageIndexFiles(*group.change, group.onDisk, index_, true,
                    index_.hasXmaster && index_.xmaster.Count() > 0);
    if (group.change->Empty()) return Result::Ok;
    std::string problem;
    const Result result = group.change->Commit(problem, RefreshFromDisk(), true);
    // A new XMASTER is opened with the others, as Open would.
    if (result != Result::Ok || xmasterCreated) ReloadIndex();
    return result == Result::Ok ? Result::Ok : Fail(problem);
}

// The entry's dates, in memory and in place in its index records.
bool StoreWriter::WriteEntryDates(const std::string& priceFileName, std::int32_t first,
                                  std::int32_t last) {
    std::optional<EntryPlace> place;
    if (known_ && EqualsNoCase(DecodeXmasterRecord(known_->record).PriceFileName(), priceFileName))
        place = EntryPlace{std::nullopt, known_->index, true};
    else if (wholeIndex_)
        place = Lookup().FindPriceFile(priceFileName);
    else if (!(place = index_.FindPriceFile(priceFileName))) {
        if (RequireWholeIndex() != Result::Ok) return false;
        place = Lookup().FindPriceFile(priceFileName);
    }
    if (!place) return true;  // the entry has gone
    SetEntryInfo(*place, first, last, EntryAt(*place).periodicity);
    if (IsKnown(*place))
        return handles_.xmaster.WriteAt(XmasterOffset(place->index), known_->record);
    return index_.WriteEntry(*place, handles_);
}

Result StoreWriter::AppendBar(const PriceBar& bar) {
    return AppendBars(std::span(&bar, 1));
}

Result StoreWriter::AppendBars(std::span<const PriceBar> bars) {
    if (!prices_.IsOpen()) return Fail("no price file is open");
    if (prices_.StartsChange() && !bars.empty() && !open_) return Fail("the directory is not open");
    std::string problem;
    return prices_.Append(bars, problem) ? Result::Ok : Fail(problem);
}

Result StoreWriter::OverwriteLastBar(const PriceBar& bar) {
    if (!prices_.IsOpen()) return Fail("no price file is open");
    if (prices_.StartsChange() && !open_) return Fail("the directory is not open");
    std::string problem;
    return prices_.OverwriteLast(bar, problem) ? Result::Ok : Fail(problem);
}

// After a change that may not have gone through: the disk is the truth. An
// intent record left behind must be finished by the next Open before this
// writer may change anything again, or a new change would overwrite it.
void StoreWriter::ReloadIndex() {
    lookup_.reset();
    known_.reset();
    wholeIndex_ = true;
    if (HasInterruptedChange(directory_) || index_.Load(directory_, &handles_) != Result::Ok)
        open_ = false;
}

std::optional<std::int32_t> StoreWriter::GetFirstBarDate() {
    return prices_.FirstBarDate();
}

std::optional<std::int32_t> StoreWriter::GetLastBarDate() {
    return prices_.LastBarDate();
}

Result StoreWriter::Fail(const std::string& what) {
    failure_ = what;
    failureShown_ = false;
    return Result::Failed;
}

Result StoreWriter::Refuse(const std::string& text) {
    prompt_.Show(text, kStoreCaption, PromptIcon::None, PromptButtons::Ok);
    failure_ = text;
    failureShown_ = true;
    return Result::Failed;
}

Result StoreWriter::NotFound(const std::string& symbol) {
    return Refuse(kCanNotFindSecurity + symbol);
}

}  // namespace corvane
