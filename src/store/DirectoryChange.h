#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/NativeFile.h"
#include "store/Layout.h"
#include "store/Result.h"

namespace corvane {

inline constexpr const char* kIntentName = "CORVANE.INTENT";
inline constexpr const char* kStagedSuffix = ".corvane-new";

// The intent record of a data directory, CORVANE.INTENT: what a change that
// takes several file operations is about to do. It is written before the
// first of them and emptied after the last (the file stays, empty, between
// changes); whoever opens the directory next after a crash reads it
// (FinishInterruptedChange). Its lines:
//   staged NAME     a new file written beside its original; removed if the
//                   record was never completed
//   created NAME    a new price file written at its own name, which no entry
//                   names until the record's patches do; removed if the
//                   record was never completed and no entry names it
//   patch NAME AT HEX  writes the bytes HEX at offset AT of NAME (created when
//                   missing, never through a symbolic link)
//   size NAME N     cuts NAME to N bytes
//   move FROM TO    renames FROM over TO when FROM is still there
//   remove NAME     removes NAME when it is still there
//   dates NAME      sets the dates of the entry whose price file is NAME from
//                   its first and last bar, dropping bars past its count
//   end             the record is complete: its steps are carried out
// Every step can be done twice without harm.
class IntentRecord {
public:
    enum class Verb { Staged, Created, Patch, Size, Move, Remove, Dates, Unknown };
    struct Step {
        Verb verb = Verb::Unknown;
        std::string first;
        std::string second;
    };
    // The verb as a line of the record spells it, and back: a spelling no
    // version wrote reads as Unknown.
    static const char* Spelling(Verb verb);
    static Verb VerbOf(const std::string& spelling);

    explicit IntentRecord(std::filesystem::path directory);

    // Writes the record anew. A complete one may be acted on; with `durable`
    // it is on the disk before this returns.
    Result Write(const std::vector<Step>& steps, bool complete, bool durable);
    // Adds a step to an incomplete record: one short write however long it is.
    Result Append(const Step& step);
    // Empties the record this object wrote; one it did not write stays.
    Result Remove();
    // Empties the directory's record, once the next opener has finished it.
    static Result Clear(const std::filesystem::path& directory);

private:
    bool OpenEmpty();

    std::filesystem::path path_;
    NativeFile file_;
    std::uint64_t size_ = 0;  // of the record written
};

bool HasInterruptedChange(const std::filesystem::path& directory);
// Why the directory's record is not carried out (a link or no regular file,
// too large, a step naming a file elsewhere or working through a link or on a
// folder), or nothing when it may be.
std::optional<std::string> RefusedIntentRecord(const std::filesystem::path& directory);
// Renames a record that is refused to a free name beside it (`asName`), so
// the directory can be written again; the change it describes is not made.
Result SetAsideIntentRecord(const std::filesystem::path& directory, std::string& asName);
// Finishes a change that a crash interrupted, or clears what it staged when
// it had not begun. Fails, with the reason in `problem`, when a step cannot
// be carried out.
Result FinishInterruptedChange(const std::filesystem::path& directory, std::string& problem);
// Sets the first and last date of the entry whose price file is `fileName`
// from the bars in that file, in place, after cutting off bars past the
// file's count. An entry or file without bars keeps its dates.
Result RefreshEntryDates(const std::filesystem::path& directory, const std::string& fileName);

// A change to a data directory under an intent record: index files are
// changed in place by the patches the record holds, new and rebuilt price
// files are written beside their place and renamed into it. Dropped without
// Commit, it removes what it staged.
class DirectoryChange {
public:
    // How staged files reach the disk: each as it is written, or all of them
    // in one flush when the change is committed, for a group of many.
    enum class Staging { EachSynced, SyncedTogether };

    explicit DirectoryChange(std::filesystem::path directory,
                             Staging staging = Staging::EachSynced);
    ~DirectoryChange();
    DirectoryChange(const DirectoryChange&) = delete;
    DirectoryChange& operator=(const DirectoryChange&) = delete;

    // Writes `bytes`, on the disk, beside the file `name`; they take that
    // file's place on Commit.
    Result Stage(const std::string& name, std::span<const std::uint8_t> bytes);
    // Makes way for a file the caller writes at StagedPath(name), created
    // exclusively and synced; it takes the place of `name` on Commit.
    Result BeginStaged(const std::string& name);
    std::filesystem::path StagedPath(const std::string& name) const;
    // Writes the new price file `name`, which must not exist and which no
    // entry names before the change's patches do. Only with SyncedTogether:
    // it reaches the disk with the staged files.
    Result Create(const std::string& name, std::span<const std::uint8_t> bytes);
    // Whether a new `name` is staged.
    bool Stages(const std::string& name) const;
    // Drops the new `name`: the file stays as it was, or a created one goes.
    void Unstage(const std::string& name);
    bool Empty() const { return steps_.empty(); }

    // The file `name` goes from `before` to `after`, by patches of the
    // ranges that differ; an empty `before` creates it.
    void Rewrite(const std::string& name, std::span<const std::uint8_t> before,
                 std::span<const std::uint8_t> after);
    // Writes `bytes` at `offset` of the file `name`.
    void Patch(const std::string& name, std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void Move(const std::string& from, const std::string& to);
    void Remove(const std::string& name);
    void RefreshDates(const std::string& priceFileName);

    // Carries out every step. `refreshDates` serves the dates steps (the
    // writer knows the entry); `durable` puts the record on the disk before
    // the first step and the steps before the record is emptied, for changes
    // of more than one file. After a failure part-way the change stays
    // recorded for the next opener to finish.
    Result Commit(std::string& problem, const std::function<bool(const std::string&)>& refreshDates,
                  bool durable);

private:
    bool CanCarryOut(std::string& problem) const;

    std::filesystem::path directory_;
    Staging staging_;
    IntentRecord intent_;
    std::vector<IntentRecord::Step> staged_;
    std::vector<IntentRecord::Step> steps_;
    bool prepared_ = false;
    bool committed_ = false;
};

}  // namespace corvane
