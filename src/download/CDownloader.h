#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/BatchTable.h"
#include "download/DownloadReport.h"
#include "download/FetchSession.h"
#include "download/HistorySource.h"
#include "download/RequestsAhead.h"
#include "download/SymbolList.h"
#include "platform/Clock.h"
#include "platform/Progress.h"
#include "store/EntryTable.h"
#include "store/SecurityRecord.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"

namespace corvane {

// Base URLs (scheme and host) of the services a run talks to.
struct ServiceUrls {
    std::string history = "http://127.0.0.1:8470";
    std::string quote = "http://127.0.0.1:8470";
    std::string forex = "http://127.0.0.1:8470";
};

// What a run shows besides the bar: the symbol in hand and the times.
struct RunDisplay {
    std::function<void(const std::string& symbol)> showSymbol;
    std::function<void(const std::string& elapsed, const std::string& remaining)> showTimes;
    // Refreshes the security list of the current directory when a run ends.
    std::function<void()> reloadSecurityList;
};

// Brings a list of securities of a data directory up to date from the quote
// services, one security at a time, and writes report.txt. The history
// requests of the next securities may be asked ahead while one is merged.
class CDownloader {
public:
    CDownloader(HttpClient& http, Prompt& prompt, const Clock& clock, EventPump& pump,
                ServiceUrls services, std::filesystem::path reportPath);
    CDownloader(const CDownloader&) = delete;
    CDownloader& operator=(const CDownloader&) = delete;

    void SetDirectory(const std::filesystem::path& directory) { currentDirectory_ = directory; }
    void SetOverwrite(bool overwrite) { overwrite_ = overwrite; }
    // Batch mode: RunDownload then works through the selected slots.
    void SetBatch(const BatchTable* batch) { batch_ = batch; }
    void SetDisplay(RunDisplay display) { display_ = std::move(display); }
    // How long to wait for another program that is changing the directory.
    void SetWriterWait(std::chrono::milliseconds wait) { writerWait_ = wait; }
    // For tests: the pause before retrying a transient failure.
    void SetRetryPause(int milliseconds) { session_.retryPauseMs = milliseconds; }
    // Requests in flight at most; 1 asks nothing ahead.
    void SetRequestsInFlight(int requests) { ahead_.SetBound(requests); }

    // The dialog's run. Fails, doing nothing, when report.txt cannot be
    // created; fails too, after the whole run, when the run was stopped or
    // any security could not be stored.
    Result RunDownload(const std::string& symbols, std::int32_t start, std::int32_t end,
                       Periodicity periodicity, Progress& progress);
    // The scheduler's run: the directory becomes current; the progress window
    // is used for lists longer than 200 characters and can cancel the run.
    Result RunScheduledDownload(const std::filesystem::path& directory, const std::string& symbols,
                                std::int32_t start, std::int32_t end, Periodicity periodicity,
                                Progress& window);

private:
    // One security; its result number for the report.
    int DownloadSecurity(const std::string& symbol, std::int32_t start, std::int32_t end,
                         Periodicity periodicity, DownloadMode mode);
    enum class Merged { Failed, Bars, Nothing };  // Bars: some bar was written
    // Stores the rows in the symbol's price file; Failed, with a message, when
    // the file cannot be opened or a write fails. An update never adds a bar
    // dated on or before the file's last bar; a rebuild keeps the `stored`
    // bars the rows do not reach (see KeepStoredHistory).
    Merged MergeRows(const std::string& symbol, const std::vector<HistoryRow>& rows,
                     StoreWriter& writer, DownloadMode mode, const std::vector<PriceBar>& stored);
    bool EntryFollows(StoreWriter& writer, const std::string& symbol, Periodicity periodicity,
                      bool datesSet);
    struct RunState;
    // What a security's entry asks of the services: a rebuild or an update
    // from a date; nothing when only the day quote, or nothing, is due.
    struct HistoryPlan {
        DownloadMode mode;
        std::int32_t from;
    };
    std::optional<HistoryPlan> PlanHistory(const SecurityRecord& entry, const RunState& run) const;
    std::string FirstRequestUrl(const std::string& symbol, const HistoryPlan& plan,
                                const RunState& run) const;
    void AskAhead(RunState& run);
    int ProcessSecurity(RunState& run, const std::string& symbol);
    int ReportMissing(const std::string& symbol);
    int ReportIntraday(const SecurityRecord& entry);
    void RunList(RunState& run, const std::string& list, Progress* progress, bool scheduled);
    void RunBatch(RunState& run, Progress& progress);
    int AddDayQuote(const std::string& symbol, std::int32_t end, Periodicity periodicity);
    bool IsTradingDay() const;
    int FetchQuoteOnly(const SecurityRecord& entry);
    // The run's writer, opened when the run first needs the directory and
    // held until the run gives the directory up; none when it cannot be opened.
    StoreWriter* HeldWriter();
    // Lets other programs, and this one's windows, have the directory.
    void ReleaseDirectory();
    void PumpWithDirectoryFree(bool now);
    bool ReadPositions();
    std::optional<SecurityRecord> FindSecurity(const std::string& symbol);
    bool ReportStoreFailure(const std::string& symbol, StoreWriter& writer);
    std::optional<std::vector<PriceBar>> StoredBars(StoreWriter& writer, const std::string& symbol,
                                                    Periodicity periodicity);
    bool DirectoryOpens();
    bool StartRun(RunState& run, std::int32_t start, std::int32_t end, Periodicity periodicity);
    void EndRun(RunState& run);
    void ShowTimes(const RunState& run, double fractionDone);

    // The run's messages. A box may wait for a click as long as nobody is
    // there, so the directory is given up before one is shown.
    class FreeingPrompt : public Prompt {
    public:
        FreeingPrompt(Prompt& inner, CDownloader& run) : inner_(inner), run_(run) {}
        PromptAnswer Show(const std::string& text, const std::string& caption, PromptIcon icon,
                          PromptButtons buttons) override {
            run_.ReleaseDirectory();
            return inner_.Show(text, caption, icon, buttons);
        }

    private:
        Prompt& inner_;
        CDownloader& run_;
    };

    FreeingPrompt prompt_;
    const Clock& clock_;
    EventPump& pump_;
    ServiceUrls services_;
    std::filesystem::path reportPath_;
    RequestsAhead ahead_;
    Progress* cancelWindow_ = nullptr;  // of a scheduled run: its cancel ends the wait
    FetchSession session_;
    std::filesystem::path currentDirectory_;
    std::filesystem::path directory_;  // of the run: the current one, or a batch slot's
    bool overwrite_ = false;
    const BatchTable* batch_ = nullptr;
    RunDisplay display_;
    int adjustedFlag_ = 0;
    bool rebuildingAdjusted_ = false;  // the rebuild that adjusted prices call for runs
    int forexFlag_ = 0;
    bool storeFailed_ = false;    // some security of the run could not be stored
    bool symbolMissing_ = false;  // some symbol of the run is not in its directory
    bool reportFailed_ = false;   // some line of report.txt could not be written
    std::string reportNote_;      // said on the report line of the security in hand
    std::chrono::milliseconds writerWait_{0};
    DownloadReport report_;
    // Where the entries of the run's directory stand, read once per directory
    // and again when the writer finds them moved, and whether a writer has
    // checked the whole index since.
    std::optional<EntryTable> positions_;
    bool indexChecked_ = false;
    bool positionsStale_ = false;  // the writer found entries moved since they were read
    // The run's one writer. It is closed whenever the run waits on the
    // network, shows a message or lets the window's events run, so that
    // nobody else waits for the directory longer than that; what it checked of the index at one
    // open it need not check again at the next.
    StoreWriter writer_;
    std::chrono::steady_clock::time_point lastPump_{};
};

// Hours, minutes and seconds, at least two digits each: "00:01:05".
std::string FormatDuration(long long seconds);

}  // namespace corvane
