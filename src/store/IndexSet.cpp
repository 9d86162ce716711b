/*
 * Reads the MASTER, EMASTER and, where present, XMASTER files of a data directory into IndexImage
 * buffers, each split into a header, the records its count takes in, and a tail kept as found.
 * Load fills the three images and then runs StampCounts, so header counts match the records held,
 * while each raw header stays available for checks. IndexSet finds entries by symbol or price file
 * name, decodes them through the IndexRecords functions, edits dates in memory and writes single
 * entries back in place through handles kept open by Load. A low entry pairs its EMASTER record
 * with a MASTER record when one is found; an extended entry uses its XMASTER record alone.
 */
#include "store/IndexSet.h"

#include <algorithm>

#include "platform/NativeFile.h"
#include "store/Coding.h"
#include "store/DirectoryFiles.h"
#include "store/IndexRecords.h"

namespace corvane {
namespace {

namespace m = layout::master;
namespace e = layout::emaster;
namespace x = layout::xmaster;

// The whole file, or its first `limit` bytes, opened for reading and writing
// so that a file the user made read-only is refused before anything is
// changed; `why` says what failed. `size` receives the file's size.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::filesystem::path& path,
                                                   NativeFile& file, bool readOnly,
                                                   std::string& why,
                                                   std::uint64_t limit = UINT64_MAX,
                                                   std::uint64_t* fileSize = nullptr) {
    const std::string name = path.filename().string();
    // The phrase matches the mode asked for, so the error says what the file refused.
    const char* access = readOnly ? " cannot be read: " : " cannot be read and written: ";
    // Update mode refuses a read-only file here, before any record is changed; a failed open
    // leaves size empty and skips the read below.
    const auto size = file.Open(path, readOnly ? NativeFile::Mode::Read : NativeFile::Mode::Update)
                          ? file.Size()
                          : std::nullopt;
    std::vector<std::uint8_t> bytes;
    // The size is checked before the buffer is sized, so an oversized file is never allocated.
    if (size && *size > layout::kMaxIndexFileBytes) {
        why = name + " is far too large to be an index file (" + std::to_string(*size) + " bytes)";
        return std::nullopt;
    }
    // With a limit only the first bytes are read, such as XMASTER's header, while fileSize still
    // receives the whole size.
    if (size) bytes.resize(static_cast<std::size_t>(std::min(*size, limit)));
    // A failed open and a failed read both end here, with the platform's last error appended.
    if (!size || !file.ReadAt(0, bytes)) {
        why = name + access + LastFileError();
        return std::nullopt;
    }
    if (fileSize != nullptr) *fileSize = *size;
    return bytes;
}

}  // namespace

void IndexImage::Load(std::vector<std::uint8_t> bytes, std::int64_t storedCount) {
    // Cleared here because LoadHeader calls Load and sets the flag only afterwards.
    headerOnly_ = false;
    // The header is zeroed first, so a file shorter than its header leaves the missing bytes 0.
    std::fill(header_.begin(), header_.end(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), header_.size()), header_.begin());
    const std::size_t body = bytes.size() > header_.size() ? bytes.size() - header_.size() : 0;
    presentRecords_ = static_cast<std::uint32_t>(body / recordSize_);
    storedCount_ = storedCount;
    looseBytes_ = body % recordSize_;
    // Saved before StampCounts rewrites the counts in header_, so AsLoaded reports what was on
    // disk.
    rawHeader_ = header_;
    // A negative count (short header) or one above the whole records present becomes the present
    // count. For a 250-byte body of 100-byte records, 2 are present and 50 bytes loose; a stored
    // count of 5 takes 2, and a count of 1 takes 1 and leaves 150 bytes in tail_.
    const std::uint32_t count = storedCount < 0 || storedCount > presentRecords_
                                    ? presentRecords_
                                    : static_cast<std::uint32_t>(storedCount);
    // min keeps the iterator inside a file shorter than its header, giving an empty body.
    const auto recordsBegin =
        bytes.begin() + static_cast<long>(std::min(bytes.size(), header_.size()));
    const auto recordsEnd = recordsBegin + static_cast<long>(count * recordSize_);
    records_.assign(recordsBegin, recordsEnd);
    // Uncounted records and loose bytes stay in tail_, so Bytes() writes them back as found.
    tail_.assign(recordsEnd, bytes.end());
}

void IndexImage::LoadHeader(std::vector<std::uint8_t> header, std::uint64_t fileSize,
                            std::int64_t storedCount) {
    // Load sees only the header bytes, so records_ stays empty; the counts it derived are then
    // replaced by ones from the real file size.
    Load(std::move(header), storedCount);
    const std::uint64_t body = fileSize > header_.size() ? fileSize - header_.size() : 0;
    presentRecords_ = static_cast<std::uint32_t>(body / recordSize_);
    looseBytes_ = body % recordSize_;
    headerOnly_ = true;
}

void IndexImage::CountAllRecords() {
    // Only whole records move: for a 150-byte tail of 100-byte records, 100 bytes join records_
    // and 50 stay in tail_.
    const std::size_t whole = tail_.size() / recordSize_ * recordSize_;
    records_.insert(records_.end(), tail_.begin(), tail_.begin() + static_cast<long>(whole));
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<long>(whole));
}

void IndexImage::Append(std::span<const std::uint8_t> record) {
    // Callers must pass exactly one record of recordSize_ bytes, or Count() and Record() no longer
    // divide records_ evenly.
    records_.insert(records_.end(), record.begin(), record.end());
}

void IndexImage::Remove(std::uint32_t index) {
    // index must be below Count(); later records shift down one place, changing their indexes and
    // offsets.
    const auto begin = records_.begin() + static_cast<long>(index * recordSize_);
    records_.erase(begin, begin + static_cast<long>(recordSize_));
}

std::vector<std::uint8_t> IndexImage::Bytes() const {
    // header_ carries the stamped counts here, unlike the raw header AsLoaded uses.
    std::vector<std::uint8_t> bytes = header_;
    bytes.insert(bytes.end(), records_.begin(), records_.end());
    bytes.insert(bytes.end(), tail_.begin(), tail_.end());
    return bytes;
}

IndexImage::Loaded IndexImage::AsLoaded() const {
    // Built from rawHeader_, so counts stamped since loading do not count as a change.
    Loaded loaded{rawHeader_, storedCount_, presentRecords_, looseBytes_};
    loaded.bytes.insert(loaded.bytes.end(), records_.begin(), records_.end());
    loaded.bytes.insert(loaded.bytes.end(), tail_.begin(), tail_.end());
    return loaded;
}

bool IndexImage::IsAsLoaded(const Loaded& loaded) const {
    // Counts and total length are compared first; only then are the three parts walked in order
    // against the one flat buffer.
    if (loaded.storedCount != storedCount_ || loaded.presentRecords != presentRecords_ ||
        loaded.looseBytes != looseBytes_ ||
        loaded.bytes.size() != rawHeader_.size() + records_.size() + tail_.size())
        return false;
    auto at = loaded.bytes.begin();
    for (const std::vector<std::uint8_t>* part : {&rawHeader_, &records_, &tail_}) {
        if (!std::equal(part->begin(), part->end(), at)) return false;
        at += static_cast<long>(part->size());
    }
    return true;
}

Result IndexSet::Load(const std::filesystem::path& directory, IndexHandles* keep, bool readOnly,
                      bool xmasterRecords) {
    // Handles open into this local set and pass to `keep` only once everything has loaded.
    IndexHandles opened;
    masterPath = FindFile(directory, kMasterName);
    emasterPath = FindFile(directory, kEmasterName);
    xmasterPath = FindFile(directory, kXmasterName);
    // MASTER and EMASTER must both exist; XMASTER is optional.
    for (const auto* path : {&masterPath, &emasterPath}) {
        if (!PathExists(*path)) {
            problem_ = path->filename().string() + " is missing";
            return Result::Failed;
        }
    }
    // On failure ReadWhole fills problem_ with its reason.
    auto masterBytes = ReadWhole(masterPath, opened.master, readOnly, problem_);
    if (!masterBytes) return Result::Failed;
    auto emasterBytes = ReadWhole(emasterPath, opened.emaster, readOnly, problem_);
    if (!emasterBytes) return Result::Failed;
    // A file under two bytes has no count; -1 makes Load use the records present.
    auto u16Count = [](const std::vector<std::uint8_t>& bytes) -> std::int64_t {
        return bytes.size() >= 2 ? DecodeU16(bytes, 0) : -1;
    };
    const std::int64_t masterCount = u16Count(*masterBytes);
    const std::int64_t emasterCount = u16Count(*emasterBytes);
    master.Load(std::move(*masterBytes), masterCount);
    emaster.Load(std::move(*emasterBytes), emasterCount);
    hasXmaster = PathExists(xmasterPath);
    if (hasXmaster) {
        // An XMASTER that is there but cannot be read must not pass for none:
        // the next add would create it anew over the entries it holds.
        std::uint64_t size = 0;
        // Without xmasterRecords only kHeaderSize bytes are read, while size gets the whole length
        // for LoadHeader.
        auto xmasterBytes =
            ReadWhole(xmasterPath, opened.xmaster, readOnly, problem_,
                      xmasterRecords ? UINT64_MAX : std::uint64_t{x::kHeaderSize}, &size);
        if (!xmasterBytes) return Result::Failed;
        // XMASTER's count is 32-bit, so kCount + 4 bytes must be present.
        const std::int64_t count =
            xmasterBytes->size() >= x::kCount + 4 ? DecodeU32(*xmasterBytes, x::kCount) : -1;
        if (xmasterRecords)
            xmaster.Load(std::move(*xmasterBytes), count);
        else
            xmaster.LoadHeader(std::move(*xmasterBytes), size, count);
    }
    StampCounts();
    if (keep != nullptr) *keep = std::move(opened);
    return Result::Ok;
}

void IndexSet::StampCounts() {
    EncodeU16(master.Header(), m::kCount, static_cast<std::uint16_t>(master.Count()));
    EncodeU16(emaster.Header(), e::kCount, static_cast<std::uint16_t>(emaster.Count()));
    // A header-only XMASTER is left unstamped: its Count() is 0, and stamping would overwrite the
    // count stored on disk.
    if (hasXmaster && !xmaster.HeaderOnly()) {
        EncodeU32(xmaster.Header(), x::kCountCopy, xmaster.Count());
        EncodeU32(xmaster.Header(), x::kCount, xmaster.Count());
    }
}

std::optional<EntryPlace> IndexSet::FindSymbol(const std::string& symbol) const {
    // The MASTER match is found by symbol on its own, taking the first match.
    std::optional<std::uint32_t> masterIndex;
    for (std::uint32_t i = 0; i < master.Count() && !masterIndex; ++i)
        if (MasterSymbolMatches(master.Record(i), symbol)) masterIndex = i;
    // EMASTER is searched before XMASTER, so a symbol in both resolves to the low entry; its place
    // carries the MASTER index, or none.
    for (std::uint32_t i = 0; i < emaster.Count(); ++i)
        if (EmasterSymbolMatches(emaster.Record(i), symbol))
            return EntryPlace{masterIndex, i, false};
    for (std::uint32_t i = 0; hasXmaster && i < xmaster.Count(); ++i)
        if (XmasterSymbolMatches(xmaster.Record(i), symbol))
            return EntryPlace{std::nullopt, i, true};
    return std::nullopt;
}

std::optional<EntryPlace> IndexSet::FindPriceFile(const std::string& fileName) const {
    for (std::uint32_t i = 0; i < emaster.Count(); ++i) {
        const std::uint16_t number = DecodeU16(emaster.Record(i), e::kFileNumber);
        // The name comes from the file number, and the MASTER record is paired by that same
        // number.
        if (EqualsNoCase(PriceFileName(number, false), fileName))
            return EntryPlace{MasterRecordOf(number), i, false};
    }
    for (std::uint32_t i = 0; hasXmaster && i < xmaster.Count(); ++i)
        if (EqualsNoCase(PriceFileName(DecodeU16(xmaster.Record(i), x::kFileNumber), true),
                         fileName))
            return EntryPlace{std::nullopt, i, true};
    return std::nullopt;
}

std::vector<std::pair<EntryPlace, SecurityRecord>> IndexSet::Entries() const {
    std::vector<std::pair<EntryPlace, SecurityRecord>> entries;
    for (std::uint32_t i = 0; i < emaster.Count(); ++i) {
        // Here MASTER records pair by position, record i with record i, only while MASTER has that
        // many.
        const EntryPlace place{i < master.Count() ? std::optional(i) : std::nullopt, i, false};
        entries.emplace_back(place, Entry(place));
    }
    for (std::uint32_t i = 0; hasXmaster && i < xmaster.Count(); ++i) {
        const EntryPlace place{std::nullopt, i, true};
        entries.emplace_back(place, Entry(place));
    }
    return entries;
}

std::vector<std::uint8_t> IndexSet::EntryBytes(const EntryPlace& place) const {
    if (place.extended) {
        const auto record = xmaster.Record(place.index);
        return {record.begin(), record.end()};
    }
    std::vector<std::uint8_t> bytes;
    // The MASTER bytes, when present, come first, then the EMASTER record.
    if (place.master) {
        const auto record = master.Record(*place.master);
        bytes.assign(record.begin(), record.end());
    }
    const auto record = emaster.Record(place.index);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

void IndexSet::SetInfo(const EntryPlace& place, std::int32_t first, std::int32_t last,
                       char periodicity) {
    // Only the in-memory images change; WriteEntry puts them on disk.
    if (place.extended) {
        SetXmasterInfo(xmaster.Record(place.index), first, last, periodicity);
        return;
    }
    if (place.master) SetMasterInfo(master.Record(*place.master), first, last, periodicity);
    SetEmasterInfo(emaster.Record(place.index), first, last, periodicity);
}

bool IndexSet::WriteEntry(const EntryPlace& place, IndexHandles& handles) const {
    if (place.extended)
        return handles.xmaster.WriteAt(xmaster.OffsetOf(place.index), xmaster.Record(place.index));
    // MASTER is written first; if that fails, EMASTER is left untouched and false is returned.
    if (place.master &&
        !handles.master.WriteAt(master.OffsetOf(*place.master), master.Record(*place.master)))
        return false;
    // OffsetOf gives header size plus index times record size, which matches the file only while
    // the records directly follow the header.
    return handles.emaster.WriteAt(emaster.OffsetOf(place.index), emaster.Record(place.index));
}

SecurityRecord IndexSet::Entry(const EntryPlace& place) const {
    return place.extended ? DecodeXmasterRecord(xmaster.Record(place.index))
                          : DecodeEmasterRecord(emaster.Record(place.index));
}

DeclaredLayout IndexSet::Layout(const EntryPlace& place) const {
    if (place.extended) return XmasterLayout(xmaster.Record(place.index));
    DeclaredLayout declared = EmasterLayout(emaster.Record(place.index));
    // A problem in EMASTER's own declaration takes precedence; MASTER is checked only when EMASTER
    // declares cleanly.
    if (declared.problem.empty() && place.master)
        declared.problem = MasterLayoutProblem(master.Record(*place.master), declared.layout);
    return declared;
}

std::optional<std::uint32_t> IndexSet::MasterRecordOf(std::uint16_t fileNumber) const {
    for (std::uint32_t i = 0; i < master.Count(); ++i)
        if (master.Record(i)[m::kFileNumber] == fileNumber) return i;
    return std::nullopt;
}

}  // namespace corvane
