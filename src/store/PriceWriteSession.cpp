/*
 * Writes one price file either in place or as a rebuild into a staged file. Begin picks the mode.
 * Append and OverwriteLast run through Write, which honours a refusal and, before the first
 * in-place write, has Guard lay down an intent record. Finish trims uncounted bytes and hands the
 * first and last bar dates to the caller's setter. It then commits a lone rebuild, leaves a
 * grouped one staged, or removes the intent record; each Begin and each Finish path goes through
 * Reset.
 */
#include "store/PriceWriteSession.h"

#include "platform/NativeFile.h"
#include "store/DirectoryFiles.h"

namespace corvane {

// Reset first releases whatever an earlier session still held. An in-place session still opens
// with a refusal; Write then refuses every bar.
bool PriceWriteSession::Begin(const std::filesystem::path& directory, const std::string& fileName,
                              const std::string& symbol, RecordLayout layout, bool rebuild,
                              std::string refusal, std::string& problem, DirectoryChange* group) {
    Reset();
    if (rebuild && !refusal.empty()) {
        problem = refusal;
        return false;
    }
    directory_ = directory;
    fileName_ = fileName;
    refusal_ = std::move(refusal);
    const std::filesystem::path path = directory / fileName;
    if (!rebuild) {
        if (file_.Open(path, StoreFile::Mode::Update, layout)) return true;
        problem = "cannot open " + fileName + " of " + symbol + ": " + LastFileError();
        return false;
    }
    // The old file must be one we may change; the new one goes beside it.
    {
        // Opening the old file for update proves it may be changed before anything is staged, and
        // it is closed at the block's end. A missing old file passes.
        NativeFile old;
        if (PathExists(path) && !old.Open(path, NativeFile::Mode::Update)) {
            problem = "cannot open " + fileName + " of " + symbol + ": " + LastFileError();
            return false;
        }
    }
    // A lone rebuild owns its DirectoryChange; a grouped one stages in the caller's change, which
    // Reset only forgets and never releases.
    if (group == nullptr) rebuild_ = std::make_unique<DirectoryChange>(directory);
    group_ = group;
    DirectoryChange& change = group ? *group : *rebuild_;
    if (change.BeginStaged(fileName) == Result::Ok &&
        file_.Create(change.StagedPath(fileName), layout) && file_.CopyPermissionsFrom(path))
        return true;
    // Only a group needs an explicit Unstage; a lone rebuild's change is released by Reset.
    if (group) group->Unstage(fileName);
    problem = "cannot create a new " + fileName + " for " + symbol + ": " + LastFileError();
    Reset();
    return false;
}

// An empty span writes nothing, so it starts no intent record.
bool PriceWriteSession::Append(std::span<const PriceBar> bars, std::string& problem) {
    return bars.empty() || Write([&] { return file_.AppendMany(bars); }, problem);
}

bool PriceWriteSession::OverwriteLast(const PriceBar& bar, std::string& problem) {
    return Write([&] { return file_.OverwriteLast(bar); }, problem);
}

// writeFailed_ stays set after later writes succeed. It is what makes Finish drop a rebuild or
// unstage a grouped one.
bool PriceWriteSession::Write(const std::function<bool()>& write, std::string& problem) {
    if (!refusal_.empty()) {
        problem = refusal_;
        return false;
    }
    if (!Guard(problem)) return false;
    if (write()) return true;
    writeFailed_ = true;
    problem = "cannot write to " + fileName_ + ": " + LastFileError();
    return false;
}

// Bars written in place are covered by an intent record, so that a crash
// before the entry's dates follow them leaves the next opener to set them.
bool PriceWriteSession::Guard(std::string& problem) {
    // A rebuild writes only to a staged file and needs no intent record. changed_ is set only once
    // the record is written, so one record covers every later in-place write.
    if (rebuild_ || group_ || changed_) return true;
    guard_.emplace(directory_);
    if (guard_->Write({{IntentRecord::Verb::Dates, fileName_, ""}}, true, false) != Result::Ok) {
        problem = "cannot write " + std::string(kIntentName) + ": " + LastFileError();
        return false;
    }
    changed_ = true;
    return true;
}

PriceWriteSession::End PriceWriteSession::Finish(const DateSetter& setDates, std::string& problem) {
    const auto end = [&](End how) {
        Reset();
        return how;
    };
    // Bars a failed append wrote but could not count are cut off first, as
    // the next opener would after a crash.
    if (changed_ && !file_.DropUncountedTail()) {
        problem = "cannot finish " + fileName_ + ": " + LastFileError();
        return end(End::DirectoryLeft);
    }
    // Dates are read before the file is closed. With no bars both are empty, datesFollow succeeds
    // without calling setDates, and the entry keeps its dates.
    const auto first = file_.FirstBarDate();
    const auto last = file_.LastBarDate();
    const auto datesFollow = [&](const std::string& name) {
        return !first || !last || setDates(name, *first, *last);
    };
    if (group_) {
        file_.Close();
        if (!writeFailed_ && datesFollow(fileName_)) return end(End::Done);
        group_->Unstage(fileName_);
        problem = "the new " + fileName_ + " was not written whole; the old one is kept";
        return end(End::Failed);
    }
    if (rebuild_) {
        // Moving the change out keeps it alive past the Reset in end(). Sync comes first, so a
        // rebuild whose bytes cannot be flushed is dropped rather than committed.
        std::unique_ptr<DirectoryChange> change = std::move(rebuild_);
        if (writeFailed_ || !file_.Sync()) {
            problem = "the new " + fileName_ + " was not written whole (" + LastFileError() +
                      "); the old one is kept";
            file_.Close();
            change.reset();  // drops the new file
            return end(End::Failed);
        }
        file_.Close();
        change->RefreshDates(fileName_);
        return end(change->Commit(problem, datesFollow, false) == Result::Ok ? End::Done
                                                                             : End::IndexStale);
    }
    if (!changed_) return end(End::Done);
    file_.Close();
    // Dates are set before the intent record is removed. If either step fails, Remove is not
    // reached or did not succeed, so the record remains for the next opener.
    if (datesFollow(fileName_) && guard_->Remove() == Result::Ok) return end(End::Done);
    problem = "cannot set the dates of " + fileName_ + ": " + LastFileError();
    return end(End::IndexStale);
}

void PriceWriteSession::Reset() {
    file_.Close();
    rebuild_.reset();
    group_ = nullptr;
    changed_ = writeFailed_ = false;
    refusal_.clear();
}

}  // namespace corvane
