#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "store/DirectoryChange.h"
#include "store/PriceBar.h"
#include "store/PriceFile.h"
#include "store/RecordLayout.h"
#include "store/Result.h"

namespace corvane {

// One price file open for writing, for the writer that owns it. Bars go in
// place, counted only once written and covered by an intent record until the
// entry's dates follow them; or, for a rebuild, into a new file beside the old
// one that replaces it only when the session ends whole. Failures come back
// as values, with `problem` naming the file and the reason.
class PriceWriteSession {
public:
    // How an end went, and what the writer must do about its index.
    enum class End {
        Done,
        Failed,         // nothing changed: a rebuild dropped, the old file kept
        IndexStale,     // the change may be half on the disk: read the index again
        DirectoryLeft,  // an intent record stays for the next opener
    };
    // Sets the dates (CYYMMDD) of the entry whose price file is named.
    using DateSetter =
        std::function<bool(const std::string& fileName, std::int32_t first, std::int32_t last)>;

    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& FileName() const { return fileName_; }
    // Whether the next write starts an in-place change (and its intent record).
    bool StartsChange() const { return IsOpen() && !rebuild_ && !changed_; }
    // Whether a rebuild is staged in a group.
    bool Grouped() const { return group_ != nullptr; }

    // Opens `fileName` of `directory`, the price file of `symbol`, in
    // `layout`, in place or as a rebuild beside it. A non-empty `refusal` says
    // why no bar may be written; a rebuild is refused at once. A rebuild
    // staged in `group` is put in place when the group commits, not at Finish.
    bool Begin(const std::filesystem::path& directory, const std::string& fileName,
               const std::string& symbol, RecordLayout layout, bool rebuild, std::string refusal,
               std::string& problem, DirectoryChange* group = nullptr);
    bool Append(std::span<const PriceBar> bars, std::string& problem);
    bool OverwriteLast(const PriceBar& bar, std::string& problem);
    std::optional<std::int32_t> FirstBarDate() { return file_.FirstBarDate(); }
    std::optional<std::int32_t> LastBarDate() { return file_.LastBarDate(); }
    // Puts the bars in their place and the entry's dates after them; a
    // rebuild in which any write failed is dropped. A rebuild in a group
    // stays staged there, and `setDates` is told the dates it will have.
    End Finish(const DateSetter& setDates, std::string& problem);
    // A rebuild its caller never finished is dropped when the session ends.
    void DropRebuild() {
        if (rebuild_ || group_) writeFailed_ = true;
    }

private:
    // Runs a write after the checks every write passes; a failed one spoils a rebuild.
    bool Write(const std::function<bool()>& write, std::string& problem);
    bool Guard(std::string& problem);
    void Reset();

    std::filesystem::path directory_;
    std::string fileName_;  // as the entry names it
    PriceFile file_;
    std::unique_ptr<DirectoryChange> rebuild_;  // puts a rebuilt file in place
    DirectoryChange* group_ = nullptr;          // or stages it there
    std::optional<IntentRecord> guard_;         // covers bars written in place
    bool changed_ = false;                      // bars written in place
    bool writeFailed_ = false;
    std::string refusal_;
};

}  // namespace corvane
