#include "store/DirectoryChange.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "platform/NativeFile.h"
#include "store/DirectoryFiles.h"
#include "store/IndexSet.h"
#include "store/Layout.h"
#include "store/PriceFile.h"

namespace corvane {
namespace {

using Verb = IntentRecord::Verb;

constexpr const char* kIntentHeader = "corvane-intent 1";
constexpr const char* kIntentEnd = "end";

std::string Describe(const std::string& what) {
    return what + ": " + LastFileError();
}

// The largest record a change writes: every index file rewritten whole, in
// hexadecimal, with room to spare. A larger one is no record of ours.
constexpr std::uint64_t kMaxIntentBytes = 8 * layout::kMaxIndexFileBytes;

struct ReadRecord {
    std::vector<IntentRecord::Step> steps;
    bool complete = false;
    std::string refused;  // why the record is not acted on, and may be set aside
    std::string failure;  // why it could not be read this time
};

std::string KindText(FileKind kind) {
    switch (kind) {
        case FileKind::SymbolicLink:
            return "a symbolic link";
        case FileKind::HardLinked:
            return "a file with other names (hard links)";
        case FileKind::Other:
            return "not a regular file";
        case FileKind::Missing:
        case FileKind::Regular:
            break;
    }
    return "a regular file";
}

// Opened without following links: a record that is a link, a folder or a
// device, or that shares its content with a file elsewhere, is no record of ours.
ReadRecord ReadIntent(const std::filesystem::path& path) {
    ReadRecord record;
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Missing) return record;
    if (kind != FileKind::Regular) {
        record.refused = std::string(kIntentName) + " is " + KindText(kind);
        return record;
    }
    NativeFile file;
    if (!file.Open(path, NativeFile::Mode::ReadHere)) {
        record.failure = Describe(std::string("cannot read ") + kIntentName);
        return record;
    }
    const std::uint64_t size = file.Size().value_or(0);
    if (size > kMaxIntentBytes) {
        record.refused = std::string(kIntentName) + " holds " + std::to_string(size) +
                         " bytes, more than any change writes";
        return record;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!file.ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
        record.failure = Describe(std::string("cannot read ") + kIntentName);
        return record;
    }
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kIntentHeader) return record;
    while (std::getline(lines, line)) {
        if (line == kIntentEnd) {
            record.complete = true;
            break;
        }
        IntentRecord::Step step;
        std::istringstream fields(line);
        std::string verb;
        std::getline(fields, verb, '\t');
        step.verb = IntentRecord::VerbOf(verb);
        std::getline(fields, step.first, '\t');
        std::getline(fields, step.second, '\t');
        record.steps.push_back(step);
    }
    return record;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

// An offset or size inside an index file; a record asking for more is damaged.
std::optional<std::uint64_t> ToOffset(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::uint64_t value = std::stoull(text);
    if (value > layout::kMaxIndexFileBytes) return std::nullopt;
    return value;
}

// Files a change wrote in place, kept open until they are on the disk.
class PatchedFiles {
public:
    explicit PatchedFiles(const std::filesystem::path& directory) : directory_(directory) {}
    NativeFile* Open(const std::string& name) {
        auto& file = files_[name];
        if (!file.IsOpen() && !file.Open(directory_ / name, NativeFile::Mode::OwnFile))
            return nullptr;
        return &file;
    }
    bool SyncAll() {
        for (auto& [name, file] : files_)
            if (!file.Sync()) return false;
        return true;
    }

private:
    std::filesystem::path directory_;
    std::map<std::string, NativeFile> files_;
};

// Whether a size or patch step is whole: an offset inside an index file and,
// for a patch, hexadecimal bytes that end inside one too. Checked without
// decoding them: a patch can hold a whole index file.
bool WellFormed(const IntentRecord::Step& step) {
    if (step.verb == Verb::Size) return ToOffset(step.second).has_value();
    const std::size_t space = step.second.find(' ');
    const auto offset = ToOffset(step.second.substr(0, space));
    if (!offset || space == std::string::npos) return false;
    const std::size_t digits = step.second.size() - space - 1;
    const bool hex =
        std::all_of(step.second.begin() + static_cast<long>(space) + 1, step.second.end(),
                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    return hex && digits % 2 == 0 && *offset + digits / 2 <= layout::kMaxIndexFileBytes;
}

bool Patch(PatchedFiles& files, const IntentRecord::Step& step, std::string& problem) {
    NativeFile* file = files.Open(step.first);
    bool done = file != nullptr;
    if (done && step.verb == Verb::Size) done = file->Truncate(*ToOffset(step.second));
    if (done && step.verb == Verb::Patch) {
        const std::size_t space = step.second.find(' ');
        const auto bytes = FromHex(step.second.substr(space + 1));
        done = bytes && file->WriteAt(*ToOffset(step.second.substr(0, space)), *bytes);
    }
    if (!done) problem = Describe("cannot write " + step.first);
    return done;
}

// Steps name files of this directory only: a record written by anyone else
// must not reach outside it.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool NamesAreLocal(const IntentRecord::Step& step) {
    const bool twoNames = step.verb == Verb::Move;
    return PlainName(step.first) && (!twoNames || PlainName(step.second));
}

// Why a step is not carried out, or "" when it may be. Steps name files of
// this directory only, and never work through a link or on a folder or a
// device: a record written by anyone else must not reach another file.
std::string RefusedStep(const std::filesystem::path& directory, const IntentRecord::Step& step) {
    const std::string record = kIntentName;
    if (step.verb == Verb::Unknown) return "an unknown step in " + record + " for " + step.first;
    if (!NamesAreLocal(step)) return record + " names a file outside the directory: " + step.first;
    const bool patch = step.verb == Verb::Patch || step.verb == Verb::Size;
    if (patch && !WellFormed(step)) return "a damaged step in " + record + " for " + step.first;
    if (step.verb == Verb::Staged || step.verb == Verb::Created) return "";
    std::vector<std::string> names = {step.first};
    if (step.verb == Verb::Move) names.push_back(step.second);
    for (const std::string& name : names) {
        const FileKind kind = KindOf(directory / name);
        // An index file with other names is refused: a patch would change them too.
        const bool sound = kind == FileKind::Missing || kind == FileKind::Regular ||
                           (kind == FileKind::HardLinked && !patch);
        if (!sound) return "a change would write " + name + ", which is " + KindText(kind);
    }
    return "";
}

std::string RefusedSteps(const std::filesystem::path& directory,
                         const std::vector<IntentRecord::Step>& steps) {
    for (const IntentRecord::Step& step : steps)
        if (std::string why = RefusedStep(directory, step); !why.empty()) return why;
    return "";
}

bool CarryOut(const std::filesystem::path& directory, const IntentRecord::Step& step,
              const std::function<bool(const std::string&)>& refreshDates, PatchedFiles& files,
              bool recheck, std::string& problem) {
    // A record read from the disk is checked again as each step comes: the
    // steps before may have changed the files.
    if (recheck && !(problem = RefusedStep(directory, step)).empty()) return false;
    if (step.verb == Verb::Staged || step.verb == Verb::Created) return true;
    if (step.verb == Verb::Patch || step.verb == Verb::Size) return Patch(files, step, problem);
    if (step.verb == Verb::Move) {
        const std::filesystem::path from = directory / step.first;
        if (!PathExists(from)) return true;
        if (RenameFile(from, directory / step.second)) return true;
        problem = Describe("cannot rename " + step.first + " to " + step.second);
        return false;
    }
    if (step.verb == Verb::Remove) {
        if (RemoveFile(directory / step.first)) return true;
        problem = Describe("cannot remove " + step.first);
        return false;
    }
    if (refreshDates(step.first)) return true;
    problem = Describe("cannot set the dates of " + step.first);
    return false;
}

// With `durable`, what was written in place is on the disk before this returns.
// Steps a writer has just checked and recorded itself are not checked again.
bool CarryOutAll(const std::filesystem::path& directory,
                 const std::vector<IntentRecord::Step>& steps,
                 const std::function<bool(const std::string&)>& refreshDates, bool durable,
                 bool recheck, std::string& problem) {
    PatchedFiles files(directory);
    for (const IntentRecord::Step& step : steps)
        if (!CarryOut(directory, step, refreshDates, files, recheck, problem)) return false;
    if (!durable || (files.SyncAll() && SyncDirectory(directory))) return true;
    problem = Describe("cannot put the change on the disk");
    return false;
}

// A created file is removed only when it is a price file that no entry of
// the directory names: a record written by anyone else must not take a
// security's bars with it.
bool MayRemoveCreated(const std::string& name, const std::optional<IndexSet>& index) {
    return PlainName(name) && IsPriceFileName(name) && index &&
           !index->FindPriceFile(name).has_value();
}

bool RemoveStaged(const std::filesystem::path& directory,
                  const std::vector<IntentRecord::Step>& steps, std::string& problem) {
    std::optional<IndexSet> index;
    for (const IntentRecord::Step& step : steps) {
        if (step.verb == Verb::Created && !index) {
            index.emplace();
            if (index->Load(directory, nullptr, true) != Result::Ok) index.reset();
        }
        // Only our own staged files, by the name they are given.
        const bool ours = step.verb == Verb::Staged
                              ? PlainName(step.first) && step.first.ends_with(kStagedSuffix)
                              : step.verb == Verb::Created && MayRemoveCreated(step.first, index);
        if (!ours || RemoveFile(directory / step.first)) continue;
        problem = Describe("cannot remove " + step.first);
        return false;
    }
    return true;
}

}  // namespace

namespace {

constexpr std::pair<IntentRecord::Verb, const char*> kSpellings[] = {
    {IntentRecord::Verb::Staged, "staged"}, {IntentRecord::Verb::Created, "created"},
    {IntentRecord::Verb::Patch, "patch"},   {IntentRecord::Verb::Size, "size"},
    {IntentRecord::Verb::Move, "move"},     {IntentRecord::Verb::Remove, "remove"},
    {IntentRecord::Verb::Dates, "dates"}};

}  // namespace

const char* IntentRecord::Spelling(Verb verb) {
    for (const auto& [known, spelling] : kSpellings)
        if (known == verb) return spelling;
    return "unknown";
}

IntentRecord::Verb IntentRecord::VerbOf(const std::string& spelling) {
    for (const auto& [verb, known] : kSpellings)
        if (spelling == known) return verb;
    return Verb::Unknown;
}

IntentRecord::IntentRecord(std::filesystem::path directory)
    : path_(std::move(directory) / kIntentName) {}

namespace {

void AddLine(std::string& text, const IntentRecord::Step& step) {
    text += IntentRecord::Spelling(step.verb);
    text += '\t';
    text += step.first;
    if (!step.second.empty()) {
        text += '\t';
        text += step.second;
    }
    text += '\n';
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

Result IntentRecord::Write(const std::vector<Step>& steps, bool complete, bool durable) {
    std::string text = std::string(kIntentHeader) + "\n";
    for (const Step& step : steps) AddLine(text, step);
    if (complete) text += std::string(kIntentEnd) + "\n";
    // The file stays between changes, emptied: creating a file per change
    // costs more than the change itself on some file systems.
    const bool opened = file_.IsOpen() || OpenEmpty();
    if (opened && file_.WriteAt(0, BytesOf(text)) && file_.Truncate(text.size()) &&
        (!durable || file_.Sync())) {
        size_ = text.size();
        return Result::Ok;
    }
    return Result::Failed;
}

// A line cut short by a crash names no file of ours: the suffix of staged
// names is checked before one is removed.
Result IntentRecord::Append(const Step& step) {
    if (!file_.IsOpen() || size_ == 0) return Write({step}, false, false);
    std::string line;
    AddLine(line, step);
    if (!file_.WriteAt(size_, BytesOf(line))) return Result::Failed;
    size_ += line.size();
    return Result::Ok;
}

// A record left by another change must never be written over: it is only
// emptied once the next opener has finished it.
bool IntentRecord::OpenEmpty() {
    // Nor written through another name of its file.
    const FileKind kind = KindOf(path_);
    if (kind != FileKind::Missing && kind != FileKind::Regular) return false;
    if (!file_.Open(path_, NativeFile::Mode::OwnFile)) return false;
    if (file_.Size().value_or(1) == 0) return true;
    file_.Close();
    return false;
}

Result IntentRecord::Remove() {
    // Only a record this object wrote: one pending from elsewhere is not ours.
    if (!file_.IsOpen()) return Result::Ok;
    const bool emptied = file_.Truncate(0);
    file_.Close();
    size_ = 0;
    return emptied ? Result::Ok : Result::Failed;
}

Result IntentRecord::Clear(const std::filesystem::path& directory) {
    NativeFile file;
    const bool emptied =
        file.Open(directory / kIntentName, NativeFile::Mode::Update) && file.Truncate(0);
    return emptied ? Result::Ok : Result::Failed;
}

// An empty regular file is the record between changes; anything else there
// is a change to finish or a record to refuse.
bool HasInterruptedChange(const std::filesystem::path& directory) {
    const std::filesystem::path path = directory / kIntentName;
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Missing) return false;
    if (kind != FileKind::Regular) return true;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

namespace {

// Why a record read is not acted on, or "". One cut short only clears staged
// files, by names it checks itself.
std::string RefusalOf(const std::filesystem::path& directory, const ReadRecord& record) {
    if (!record.refused.empty()) return record.refused;
    return record.complete ? RefusedSteps(directory, record.steps) : "";
}

}  // namespace

std::optional<std::string> RefusedIntentRecord(const std::filesystem::path& directory) {
    if (!HasInterruptedChange(directory)) return std::nullopt;
    std::string why = RefusalOf(directory, ReadIntent(directory / kIntentName));
    if (why.empty()) return std::nullopt;
    return why;
}

Result SetAsideIntentRecord(const std::filesystem::path& directory, std::string& asName) {
    asName = std::string(kIntentName) + ".refused";
    for (int n = 2; PathExists(directory / asName); ++n)
        asName = std::string(kIntentName) + ".refused." + std::to_string(n);
    const bool done =
        RenameFile(directory / kIntentName, directory / asName) && SyncDirectory(directory);
    return done ? Result::Ok : Result::Failed;
}

Result FinishInterruptedChange(const std::filesystem::path& directory, std::string& problem) {
    const std::filesystem::path path = directory / kIntentName;
    if (!HasInterruptedChange(directory)) return Result::Ok;
    const ReadRecord record = ReadIntent(path);
    // Every step is checked before the first is carried out, so a refused
    // record leaves the directory as it found it.
    problem = RefusalOf(directory, record);
    if (problem.empty()) problem = record.failure;
    if (!problem.empty()) return Result::Failed;
    const auto refresh = [&](const std::string& name) {
        return RefreshEntryDates(directory, name) == Result::Ok;
    };
    // A complete record is finished; one cut short had not begun, and only
    // its staged files are cleared.
    const bool done = record.complete
                          ? CarryOutAll(directory, record.steps, refresh, true, true, problem)
                          : RemoveStaged(directory, record.steps, problem);
    if (!done) {
        if (problem.empty()) problem = Describe("cannot finish an interrupted change");
        return Result::Failed;
    }
    if (IntentRecord::Clear(directory) != Result::Ok) {
        problem = Describe(std::string("cannot empty ") + kIntentName);
        return Result::Failed;
    }
    return Result::Ok;
}

Result RefreshEntryDates(const std::filesystem::path& directory, const std::string& fileName) {
    IndexSet index;
    IndexHandles handles;
    if (index.Load(directory, &handles) != Result::Ok) return Result::Failed;
    const auto place = index.FindPriceFile(fileName);
    if (!place) return Result::Ok;  // the entry has gone since
    // Records read by a layout in doubt would be cut and dated wrongly.
    const DeclaredLayout declared = index.Layout(*place);
    if (!declared.problem.empty()) return Result::Ok;
    PriceFile prices;
    if (!prices.Open(FindFile(directory, fileName), StoreFile::Mode::Update, declared.layout))
        return PathExists(FindFile(directory, fileName)) ? Result::Failed : Result::Ok;
    if (!prices.DropUncountedTail()) return Result::Failed;
    const auto first = prices.FirstBarDate();
    const auto last = prices.LastBarDate();
    if (!first || !last) return Result::Ok;
    index.SetInfo(*place, *first, *last, index.Entry(*place).periodicity);
    return index.WriteEntry(*place, handles) ? Result::Ok : Result::Failed;
}

DirectoryChange::DirectoryChange(std::filesystem::path directory, Staging staging)
    : directory_(std::move(directory)), staging_(staging), intent_(directory_) {}

// The record goes first: while it might still read as complete, the files it
// names must stay for the next opener to finish the change with.
DirectoryChange::~DirectoryChange() {
    if (committed_ || !prepared_ || intent_.Remove() != Result::Ok) return;
    for (const IntentRecord::Step& step : staged_) (void)RemoveFile(directory_ / step.first);
}

std::filesystem::path DirectoryChange::StagedPath(const std::string& name) const {
    return directory_ / (name + kStagedSuffix);
}

Result DirectoryChange::BeginStaged(const std::string& name) {
    // Recorded before it exists, so that a crash before Commit leaves nothing
    // the next opener does not know to clear; a file left in the way goes.
    staged_.push_back({Verb::Staged, name + kStagedSuffix, ""});
    prepared_ = true;
    if (intent_.Append(staged_.back()) != Result::Ok || !RemoveFile(StagedPath(name)))
        return Result::Failed;
    steps_.push_back({Verb::Move, name + kStagedSuffix, name});
    return Result::Ok;
}

Result DirectoryChange::Stage(const std::string& name, std::span<const std::uint8_t> bytes) {
    NativeFile file;
    // Creation refuses anything planted in the way, a symbolic link included.
    if (BeginStaged(name) != Result::Ok ||
        !file.Open(StagedPath(name), NativeFile::Mode::CreateNew) ||
        !file.CopyPermissionsFrom(directory_ / name) || !file.WriteAt(0, bytes) ||
        (staging_ == Staging::EachSynced && !file.Sync()))
        return Result::Failed;
    return Result::Ok;
}

Result DirectoryChange::Create(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (staging_ != Staging::SyncedTogether) return Result::Failed;
    // Recorded before it exists, as a staged file is.
    staged_.push_back({Verb::Created, name, ""});
    prepared_ = true;
    NativeFile file;
    // Creation refuses anything in the way: an existing file is never written.
    if (intent_.Append(staged_.back()) != Result::Ok ||
        !file.Open(directory_ / name, NativeFile::Mode::CreateNew) || !file.WriteAt(0, bytes)) {
        if (file.IsOpen()) {
            file.Close();
            (void)RemoveFile(directory_ / name);
        }
        staged_.pop_back();
        return Result::Failed;
    }
    return Result::Ok;
}

namespace {

// The step that puts the new `name`, staged beside it, in its place.
bool MovesStaged(const IntentRecord::Step& step, const std::string& name) {
    return step.verb == Verb::Move && step.second == name && step.first == name + kStagedSuffix;
}

}  // namespace

bool DirectoryChange::Stages(const std::string& name) const {
    return std::any_of(steps_.begin(), steps_.end(),
                       [&](const IntentRecord::Step& step) { return MovesStaged(step, name); });
}

void DirectoryChange::Unstage(const std::string& name) {
    std::erase_if(steps_, [&](const IntentRecord::Step& step) { return MovesStaged(step, name); });
    const auto created = [&](const IntentRecord::Step& step) {
        return step.verb == Verb::Created && step.first == name;
    };
    const bool wasCreated = std::any_of(staged_.begin(), staged_.end(), created);
    // One that cannot be removed stays recorded, for check to name.
    if (RemoveFile(wasCreated ? directory_ / name : StagedPath(name)))
        std::erase_if(staged_, [&](const IntentRecord::Step& step) {
            return created(step) || step.first == name + kStagedSuffix;
        });
}

void DirectoryChange::Rewrite(const std::string& name, std::span<const std::uint8_t> before,
                              std::span<const std::uint8_t> after) {
    // Compared in blocks; neighbouring changed blocks make one patch. The
    // patch of the header, which holds the record count, goes last: records
    // appended or moved are in place before the count takes them in, so a
    // reader of the file never counts a record that is not there yet.
    constexpr std::size_t kBlock = 64;
    std::size_t start = std::string::npos;
    std::optional<IntentRecord::Step> header;
    auto flush = [&](std::size_t end) {
        if (start == std::string::npos) return;
        IntentRecord::Step patch{
            Verb::Patch, name,
            std::to_string(start) + " " + ToHex(after.subspan(start, end - start))};
        if (start == 0)
            header = std::move(patch);
        else
            steps_.push_back(std::move(patch));
        start = std::string::npos;
    };
    for (std::size_t at = 0; at < after.size(); at += kBlock) {
        const std::size_t end = std::min(at + kBlock, after.size());
        const bool same =
            end <= before.size() && std::equal(after.begin() + static_cast<long>(at),
                                               after.begin() + static_cast<long>(end),
                                               before.begin() + static_cast<long>(at));
        if (!same && start == std::string::npos) start = at;
        if (same) flush(at);
    }
    flush(after.size());
    if (header) steps_.push_back(std::move(*header));
    if (after.size() < before.size())
        steps_.push_back({Verb::Size, name, std::to_string(after.size())});
}

// Every step may be carried out and every existing file a patch will write
// can be opened for writing, before the record says the change may go ahead:
// a change must not stop half-way on a file it could have known it cannot write.
bool DirectoryChange::CanCarryOut(std::string& problem) const {
    problem = RefusedSteps(directory_, steps_);
    if (!problem.empty()) return false;
    for (const IntentRecord::Step& step : steps_) {
        if (step.verb != Verb::Patch && step.verb != Verb::Size) continue;
        const std::filesystem::path path = directory_ / step.first;
        NativeFile file;
        if (!PathExists(path) || file.Open(path, NativeFile::Mode::Update)) continue;
        problem = Describe("cannot write " + step.first);
        return false;
    }
    return true;
}

void DirectoryChange::Patch(const std::string& name, std::uint64_t offset,
                            std::span<const std::uint8_t> bytes) {
    steps_.push_back({Verb::Patch, name, std::to_string(offset) + " " + ToHex(bytes)});
}

void DirectoryChange::Move(const std::string& from, const std::string& to) {
    steps_.push_back({Verb::Move, from, to});
}

void DirectoryChange::Remove(const std::string& name) {
    steps_.push_back({Verb::Remove, name, ""});
}

void DirectoryChange::RefreshDates(const std::string& priceFileName) {
    steps_.push_back({Verb::Dates, priceFileName, ""});
}

Result DirectoryChange::Commit(std::string& problem,
                               const std::function<bool(const std::string&)>& refreshDates,
                               bool durable) {
    if (!CanCarryOut(problem)) return Result::Failed;
    // Files staged together reach the disk in one flush, before the record
    // that puts them in place.
    if (staging_ == Staging::SyncedTogether && !staged_.empty() && !SyncFileSystemOf(directory_)) {
        problem = Describe("cannot put the new files on the disk");
        return Result::Failed;
    }
    std::vector<IntentRecord::Step> record = staged_;
    record.insert(record.end(), steps_.begin(), steps_.end());
    if (intent_.Write(record, true, durable) != Result::Ok) {
        problem = Describe(std::string("cannot write ") + kIntentName);
        return Result::Failed;
    }
    committed_ = true;
    if (CarryOutAll(directory_, steps_, refreshDates, durable, false, problem) &&
        intent_.Remove() == Result::Ok)
        return Result::Ok;
    // One more try, as the next opener would; what it cannot finish stays
    // recorded for later.
    std::string retry;
    if (FinishInterruptedChange(directory_, retry) == Result::Ok) return Result::Ok;
    if (problem.empty()) problem = retry.empty() ? Describe("cannot finish the change") : retry;
    return Result::Failed;
}

}  // namespace corvane
