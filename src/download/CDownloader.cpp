#include "download/CDownloader.h"

#include <algorithm>

#include "download/DayQuoteSource.h"
#include "download/ForexSource.h"
#include "download/RebuildSeam.h"
#include "platform/CalendarDate.h"
#include "platform/NativeFile.h"
#include "store/Coding.h"
#include "store/DirectoryFiles.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"

namespace corvane {
namespace {

constexpr std::size_t kWindowThreshold = 200;  // longer scheduled lists get the progress window

Periodicity PeriodicityOf(char stored) {
    if (stored == 'D') return Periodicity::Daily;
    if (stored == 'W') return Periodicity::Weekly;
    return Periodicity::Monthly;
}

constexpr auto kPumpInterval = std::chrono::milliseconds(50);

// Every space ends a symbol: two in a row leave an empty one between them.
std::vector<std::string> SplitAtSpaces(const std::string& list) {
    std::vector<std::string> symbols;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t space = list.find(' ', begin);
        symbols.push_back(list.substr(begin, space - begin));
        if (space == std::string::npos) return symbols;
        begin = space + 1;
    }
}

char PeriodicityChar(Periodicity periodicity) {
    switch (periodicity) {
        case Periodicity::Daily:
            return 'D';
        case Periodicity::Weekly:
            return 'W';
        default:
            return 'M';
    }
}

}  // namespace

struct CDownloader::RunState {
    std::int32_t start = 0;
    std::int32_t end = 0;
    Periodicity periodicity = Periodicity::Daily;
    std::chrono::steady_clock::time_point began;
    std::size_t total = 0;  // progress range
    std::size_t base = 0;   // progress of the batch slots already done
    // The symbols of the list in hand, which of them is in hand, and the
    // first not yet looked at for a request to ask ahead.
    std::vector<std::string> symbols;
    std::size_t current = 0;
    std::size_t asked = 0;
};

std::string FormatDuration(long long seconds) {
    auto two = [](long long value) {
        std::string text(value < 10 ? 1 : 0, '0');
        text += std::to_string(value);
        return text;
    };
    if (seconds < 0) seconds = 0;
    return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

CDownloader::CDownloader(HttpClient& http, Prompt& prompt, const Clock& clock, EventPump& pump,
                         ServiceUrls services, std::filesystem::path reportPath)
    : prompt_(prompt, *this),
      clock_(clock),
      pump_(pump),
      services_(std::move(services)),
      reportPath_(std::move(reportPath)),
      ahead_(
          http,
          [this] {
              PumpWithDirectoryFree(true);
              return cancelWindow_ == nullptr || rebuildingAdjusted_ ||
                     !cancelWindow_->IsCancelled();
          },
          [this] { ReleaseDirectory(); }),
      session_{http, prompt_},
      writer_(prompt, clock) {
    session_.ahead = &ahead_;
    session_.beforePause = [this] { ReleaseDirectory(); };
}

Result CDownloader::RunDownload(const std::string& symbols, std::int32_t start, std::int32_t end,
                                Periodicity periodicity, Progress& progress) {
    directory_ = currentDirectory_;
    RunState run;
    if (!StartRun(run, start, end, periodicity)) return Result::Failed;
    if (batch_ != nullptr) {
        RunBatch(run, progress);
    } else {
        const std::string list = NormaliseSymbolList(symbols);
        run.total = list.size();
        progress.SetRange(static_cast<int>(run.total));
        RunList(run, list, &progress, false);
        progress.SetPosition(static_cast<int>(run.total));
    }
    EndRun(run);
    return session_.stopFlag == 0 && !storeFailed_ && !reportFailed_ && !symbolMissing_
               ? Result::Ok
               : Result::Failed;
}

Result CDownloader::RunScheduledDownload(const std::filesystem::path& directory,
                                         const std::string& symbols, std::int32_t start,
                                         std::int32_t end, Periodicity periodicity,
                                         Progress& window) {
    currentDirectory_ = directory;
    directory_ = directory;
    RunState run;
    if (!StartRun(run, start, end, periodicity)) return Result::Failed;
    const std::string list = NormaliseSymbolList(symbols);
    run.total = list.size();
    const bool showWindow = list.size() > kWindowThreshold;
    if (showWindow) {
        window.SetText("Downloading securities ...");
        window.SetRange(static_cast<int>(run.total));
    }
    RunList(run, list, showWindow ? &window : nullptr, true);
    EndRun(run);
    return session_.stopFlag == 0 && !storeFailed_ && !reportFailed_ && !symbolMissing_
               ? Result::Ok
               : Result::Failed;
}

bool CDownloader::StartRun(RunState& run, std::int32_t start, std::int32_t end,
                           Periodicity periodicity) {
    session_.stopFlag = 0;
    storeFailed_ = false;
    symbolMissing_ = false;
    reportFailed_ = false;
    if (!report_.Create(reportPath_, clock_.Now())) {
        prompt_.Show("Can not create the report file " + reportPath_.string() + ".", kAppCaption,
                     PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    run.start = start;
    run.end = end;
    run.periodicity = periodicity;
    run.began = std::chrono::steady_clock::now();
    return true;
}

void CDownloader::EndRun(RunState&) {
    report_.Close();
    if (display_.reloadSecurityList) display_.reloadSecurityList();
}

void CDownloader::RunBatch(RunState& run, Progress& progress) {
    for (const BatchEntry& slot : batch_->slots)
        if (slot.selected) run.total += slot.symbols.size();
    progress.SetRange(static_cast<int>(run.total));
    for (const BatchEntry& slot : batch_->slots) {
        if (session_.stopFlag == 1) break;
        if (!slot.selected) continue;
        const std::string list = NormaliseSymbolList(slot.symbols);
        if (list.empty()) continue;  // a directory that held no securities when scanned
        directory_ = slot.path;
        RunList(run, list, &progress, false);
        run.base += list.size();
    }
    progress.SetPosition(static_cast<int>(run.base));
}

void CDownloader::RunList(RunState& run, const std::string& list, Progress* progress,
                          bool scheduled) {
    positions_.reset();  // of another directory, or of an earlier run
    indexChecked_ = false;
    positionsStale_ = false;
    if (!DirectoryOpens() || list.empty() || !ReadPositions()) return;
    run.symbols = SplitAtSpaces(list);
    run.asked = 0;
    cancelWindow_ = scheduled ? progress : nullptr;
    std::size_t begin = 0;
    for (run.current = 0; run.current < run.symbols.size() && session_.stopFlag == 0;
         ++run.current) {
        const std::string& symbol = run.symbols[run.current];
        if (display_.showSymbol) display_.showSymbol(symbol);
        reportNote_.clear();
        const int result = ProcessSecurity(run, symbol);
        ahead_.ForgetThrough(run.current);
        // The next security opens the directory again and reads it as it is.
        if (result == kResultNotStored) ReleaseDirectory();
        // A stopped run still reports the security in hand.
        if (!report_.AddLine(symbol, result, reportNote_) && !reportFailed_) {
            // Told once: the run goes on, but its report lacks this line and maybe more.
            reportFailed_ = true;
            prompt_.Show("The download report " + reportPath_.string() +
                             " could not be written from " + symbol + " on.",
                         kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        }
        begin += symbol.size() + 1;
        const std::size_t position = run.base + begin - 1;
        if (progress != nullptr) progress->SetPosition(static_cast<int>(position));
        if (run.total > 0) ShowTimes(run, static_cast<double>(position) / run.total);
        PumpWithDirectoryFree(false);
        // The window's cancel is looked at after every security; asking may
        // run the window's events.
        if (scheduled && progress != nullptr) {
            ReleaseDirectory();
            if (progress->IsCancelled()) {
                prompt_.Show("Download is cancelled", kAppCaption, PromptIcon::None,
                             PromptButtons::Ok);
                break;
            }
        }
    }
    // A stopped or cancelled run leaves nothing in flight.
    ahead_.AbandonAll();
    ReleaseDirectory();
    cancelWindow_ = nullptr;
}

void CDownloader::ReleaseDirectory() {
    // Entries not where the run read them: the next open starts from where
    // they stand now.
    if (writer_.MissedPositions()) positionsStale_ = true;
    writer_.Close();
}

// The window's events run between securities at most every 50 ms, and on
// every turn of a wait for the network; the directory is given up first, so
// that a change made from a window is not refused for the run's writer.
void CDownloader::PumpWithDirectoryFree(bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - lastPump_ < kPumpInterval) return;
    lastPump_ = time;
    ReleaseDirectory();
    pump_.PumpMessages();
}

void CDownloader::ShowTimes(const RunState& run, double fractionDone) {
    if (!display_.showTimes || fractionDone <= 0) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - run.began)
                             .count();
    const auto total = static_cast<long long>(static_cast<double>(elapsed) / fractionDone);
    display_.showTimes(FormatDuration(elapsed), FormatDuration(total - elapsed));
}

std::optional<CDownloader::HistoryPlan> CDownloader::PlanHistory(const SecurityRecord& entry,
                                                                 const RunState& run) const {
    const std::int32_t first = ToLongDate(entry.firstDate);
    const std::int32_t last = ToLongDate(entry.lastDate);
    if (overwrite_ || first >= last || PeriodicityOf(entry.periodicity) != run.periodicity ||
        run.start < first)
        return HistoryPlan{DownloadMode::Overwrite, run.start};
    if (last < run.end) return HistoryPlan{DownloadMode::Update, last};
    return std::nullopt;
}

std::string CDownloader::FirstRequestUrl(const std::string& symbol, const HistoryPlan& plan,
                                         const RunState& run) const {
    return IsCurrencyPair(symbol) ? BuildForexUrl(services_.forex, symbol, plan.from, run.end,
                                                  run.periodicity, plan.mode)
                                  : BuildHistoryUrl(services_.history, symbol, plan.from, run.end,
                                                    run.periodicity, plan.mode, 0);
}

// Asks ahead the first history request of the next securities, as their
// entries stood when the run read them, and the day quote that tops a daily
// history up on a trading day. Nothing later can be known before an answer
// (further pages, a rebuild after adjusted prices, the index page); a
// security whose entry changed meanwhile asks its own requests, and those
// asked ahead for it are dropped unused.
void CDownloader::AskAhead(RunState& run) {
    if (!positions_) return;
    for (std::size_t next = std::max(run.asked, run.current + 1);
         next < run.symbols.size() && ahead_.Room(run.current) > 0; ++next) {
        run.asked = next + 1;
        const std::optional<int> position = positions_->FindNoCase(run.symbols[next]);
        if (!position || positions_->At(*position).layout.HasTime()) continue;
        const SecurityRecord& entry = positions_->At(*position);
        const std::optional<HistoryPlan> plan = PlanHistory(entry, run);
        if (plan) ahead_.Ask(next, FirstRequestUrl(run.symbols[next], *plan, run));
        const bool quoteDue =
            plan ? run.periodicity == Periodicity::Daily
                 : entry.periodicity == 'D' && ToLongDate(entry.lastDate) == run.end;
        if (!quoteDue || !IsTradingDay() || ahead_.Room(run.current) <= 0) continue;
        if (const auto quote = DayQuoteUrl(services_.quote, UpperCase(entry.symbol)))
            ahead_.Ask(next, *quote);
    }
}

int CDownloader::ProcessSecurity(RunState& run, const std::string& symbol) {
    if (symbol.empty()) return 0;  // two spaces in a row in the list
    const std::optional<SecurityRecord> entry = FindSecurity(symbol);
    // A directory that cannot be read, or a run cancelled, has said so already.
    if (!entry) return session_.stopFlag == 0 ? ReportMissing(symbol) : 0;
    AskAhead(run);
    if (entry->layout.HasTime()) return ReportIntraday(*entry);
    // A flag left over from the previous security must not rebuild this one.
    adjustedFlag_ = 0;
    const std::optional<HistoryPlan> plan = PlanHistory(*entry, run);
    if (plan && plan->mode == DownloadMode::Overwrite)
        return DownloadSecurity(symbol, plan->from, run.end, run.periodicity, plan->mode);
    if (plan) {
        const int result =
            DownloadSecurity(symbol, plan->from, run.end, run.periodicity, DownloadMode::Update);
        if (adjustedFlag_ == 0 || session_.stopFlag == 1) return result;
        adjustedFlag_ = 0;
        // Adjusted prices change the whole stored history: rebuild all of it,
        // cancelled or not, so that the bars just written never stand on
        // unadjusted ones.
        rebuildingAdjusted_ = true;
        const int rebuilt =
            DownloadSecurity(symbol, std::min(run.start, ToLongDate(entry->firstDate)), run.end,
                             run.periodicity, DownloadMode::Overwrite);
        rebuildingAdjusted_ = false;
        return rebuilt;
    }
    if (ToLongDate(entry->lastDate) == run.end) return FetchQuoteOnly(*entry);
    return 0;
}

int CDownloader::ReportMissing(const std::string& symbol) {
    reportNote_ = "not in this directory";
    symbolMissing_ = true;
    prompt_.Show("Security " + symbol + " is not in directory " + directory_.string() + ".",
                 kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    return 0;
}

// Daily bars would need a time the service does not give: the security is
// left as it is, and the user told why.
int CDownloader::ReportIntraday(const SecurityRecord& entry) {
    reportNote_ = "intraday records, not written with daily bars";
    storeFailed_ = true;
    prompt_.Show(
        NotStoredText(entry.symbol, "it holds intraday records (" + entry.layout.Describe() +
                                        "), which daily bars are not written into"),
        kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    return kResultNotStored;
}

int CDownloader::DownloadSecurity(const std::string& symbol, std::int32_t start, std::int32_t end,
                                  Periodicity periodicity, DownloadMode mode) {
    forexFlag_ = IsCurrencyPair(symbol) ? 1 : 0;
    const HistoryFetch fetch =
        forexFlag_
            ? FetchForex(session_, services_.forex, symbol, start, end, periodicity, mode)
            : FetchHistory(session_, services_.history, symbol, start, end, periodicity, mode);
    if (fetch.status == FetchStatus::Rejected) return -1;
    if (fetch.status == FetchStatus::Failed) {
        if (session_.providerUnreachable) reportNote_ = kProviderUnreachableNote;
        return 0;
    }
    // An empty answer must not empty a price file that is to be rebuilt.
    if (mode == DownloadMode::Overwrite && fetch.rows.empty()) return 0;

    StoreWriter* held = HeldWriter();
    if (held == nullptr) return 0;
    StoreWriter& writer = *held;
    // Read under the writer's lock, so nothing changes them before the rebuild.
    std::optional<std::vector<PriceBar>> stored;
    if (mode == DownloadMode::Overwrite) {
        stored = StoredBars(writer, symbol, periodicity);
        if (!stored) {
            prompt_.Show(NotStoredText(symbol, "its stored bars cannot be read, so they are kept"),
                         kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
            storeFailed_ = true;
            return kResultNotStored;
        }
    }
    const Merged merged =
        MergeRows(symbol, fetch.rows, writer, mode, stored.value_or(std::vector<PriceBar>{}));
    if (merged == Merged::Failed ||
        !EntryFollows(writer, symbol, periodicity, merged == Merged::Bars))
        return kResultNotStored;
    const int quote = AddDayQuote(symbol, end, periodicity);
    return quote == kResultNotStored ? quote : fetch.newRecords + quote;
}

int CDownloader::AddDayQuote(const std::string& symbol, std::int32_t end, Periodicity periodicity) {
    // Saves the second lookup when no quote can come of it.
    if (periodicity != Periodicity::Daily || !IsTradingDay()) return 0;
    const std::optional<SecurityRecord> entry = FindSecurity(symbol);
    if (!entry || ToLongDate(entry->lastDate) >= end) return 0;
    return FetchQuoteOnly(*entry);
}

int CDownloader::FetchQuoteOnly(const SecurityRecord& entry) {
    // The day's quote is a daily bar of a trading day.
    if (entry.periodicity != 'D' || !IsTradingDay()) return 0;
    const QuoteTarget target{UpperCase(entry.symbol), entry.firstDate, entry.lastDate,
                             entry.periodicity};
    const std::optional<DayQuote> quote = FetchDayQuote(session_, clock_, services_.quote, target);
    if (!quote) return 0;
    StoreWriter* writer = HeldWriter();
    if (writer == nullptr) return 0;
    // Another program may have changed the entry while the quote was on its way.
    const std::optional<SecurityRecord> now = writer->FindSecurity(entry.symbol);
    if (!now || now->periodicity != 'D') return 0;
    const int result = WriteDayQuote(*writer, target, *quote);
    if (result == kResultNotStored) ReportStoreFailure(entry.symbol, *writer);
    return result;
}

// Looked up through the run's writer, in the index as it holds it now.
std::optional<SecurityRecord> CDownloader::FindSecurity(const std::string& symbol) {
    StoreWriter* writer = HeldWriter();
    if (writer == nullptr) return std::nullopt;
    std::optional<SecurityRecord> entry = writer->FindSecurity(symbol);
    if (!entry && !writer->IsOpen()) {
        // Not "no such security": the index, read again whole, is in doubt.
        prompt_.Show(NotStoredText(symbol, writer->LastFailure()), kAppCaption, PromptIcon::Warning,
                     PromptButtons::Ok);
        session_.stopFlag = 1;
        storeFailed_ = true;
    }
    return entry;
}

// Where each entry of the directory stands, read once per directory: the
// requests asked ahead are planned from it, and the run's writer reads of
// XMASTER only the records of the securities it changes.
bool CDownloader::ReadPositions() {
    StoreReader reader(prompt_);
    if (reader.Open(directory_) != Result::Ok) {
        prompt_.Show("Directory " + directory_.string() + " cannot be read.", kAppCaption,
                     PromptIcon::Warning, PromptButtons::Ok);
        session_.stopFlag = 1;
        storeFailed_ = true;
        return false;
    }
    positions_.emplace(reader.ReadAllEntries());
    return true;
}

CDownloader::Merged CDownloader::MergeRows(const std::string& symbol,
                                           const std::vector<HistoryRow>& rows, StoreWriter& writer,
                                           DownloadMode mode, const std::vector<PriceBar>& stored) {
    const Result opened = mode == DownloadMode::Overwrite
                              ? writer.OpenPriceFileForWrite(symbol, true)
                              : writer.OpenPriceFileBySymbol(symbol);
    if (opened != Result::Ok) return ReportStoreFailure(symbol, writer), Merged::Failed;
    // The file's own last bar is the boundary, not the entry's last date: an
    // index left behind by a crash, or run ahead by another program, must
    // neither duplicate bars nor overwrite one with a later day.
    const std::optional<std::int32_t> fileLast =
        mode == DownloadMode::Update ? writer.GetLastBarDate() : std::nullopt;
    const std::int32_t boundary = fileLast ? ToLongDate(*fileLast) : 0;
    std::vector<PriceBar> appended;
    Result written = Result::Ok;
    bool overwritten = false;
    for (const HistoryRow& row : rows) {
        const PriceBar bar = RowToBar(row, adjustedFlag_);
        if (fileLast && row.date < boundary) continue;
        if (fileLast && row.date == boundary && appended.empty()) {
            overwritten = true;
            if (writer.OverwriteLastBar(bar) != Result::Ok) written = Result::Failed;
        } else if (appended.empty() || row.date > ToLongDate(appended.back().date)) {
            appended.push_back(bar);
        }
    }
    if (mode == DownloadMode::Overwrite) {
        const RebuildSeam seam = KeepStoredHistory(stored, appended);
        appended = RebuiltHistory(seam, appended);
        if (seam.Kept() > 0)
            reportNote_ =
                std::to_string(seam.Kept()) +
                (seam.Kept() == 1 ? " stored bar kept" : " stored bars kept") +
                (seam.unscaled ? " unscaled: no day in common" : " that the answer lacks");
    }
    // One write for all new bars.
    if (written == Result::Ok) written = writer.AppendBars(appended);
    if (written != Result::Ok) {
        ReportStoreFailure(symbol, writer);
        // A rebuild with a failed write is dropped whole; the old file stays.
        (void)writer.ClosePriceFile();
        return Merged::Failed;
    }
    if (writer.ClosePriceFile() != Result::Ok)
        return ReportStoreFailure(symbol, writer), Merged::Failed;
    const bool changed = mode == DownloadMode::Overwrite || overwritten || !appended.empty();
    return changed ? Merged::Bars : Merged::Nothing;
}

// Closing a file whose bars changed set the entry's dates from them; the
// periodicity is the request's. An entry whose file was left as it was takes
// its dates from the file here.
bool CDownloader::EntryFollows(StoreWriter& writer, const std::string& symbol,
                               Periodicity periodicity, bool datesSet) {
    const char wanted = PeriodicityChar(periodicity);
    if (datesSet) {
        const std::optional<SecurityRecord> entry = writer.FindSecurity(symbol);
        if (entry && entry->periodicity == wanted) return true;
    }
    if (writer.OpenPriceFileBySymbol(symbol) != Result::Ok)
        return ReportStoreFailure(symbol, writer);
    const auto firstBar = writer.GetFirstBarDate();
    const auto lastBar = writer.GetLastBarDate();
    if (writer.ClosePriceFile() != Result::Ok ||
        (firstBar && lastBar &&
         writer.UpdateSecurityInfo(symbol, *firstBar, *lastBar, wanted) != Result::Ok))
        return ReportStoreFailure(symbol, writer);
    return true;
}

// Always false, so callers can return it.
bool CDownloader::ReportStoreFailure(const std::string& symbol, StoreWriter& writer) {
    storeFailed_ = true;
    prompt_.Show(NotStoredText(symbol, writer.LastFailure()), kAppCaption, PromptIcon::Warning,
                 PromptButtons::Ok);
    return false;
}

// The bars a rebuild replaces, when they are of the rebuild's periodicity;
// nothing when they are there but cannot be read.
std::optional<std::vector<PriceBar>> CDownloader::StoredBars(StoreWriter& writer,
                                                             const std::string& symbol,
                                                             Periodicity periodicity) {
    const std::optional<SecurityRecord> entry = writer.FindSecurity(symbol);
    if (!entry || PeriodicityOf(entry->periodicity) != periodicity) return std::vector<PriceBar>{};
    return writer.ReadBars(symbol);
}

bool CDownloader::DirectoryOpens() {
    if (StoreReader::IsDataDirectory(directory_)) return true;
    prompt_.Show(NotDataDirectoryText(directory_.string()), kAppCaption, PromptIcon::Warning,
                 PromptButtons::Ok);
    session_.stopFlag = 1;
    return false;
}

bool CDownloader::IsTradingDay() const {
    const int weekday = DayOfWeek(clock_.Now().YyyyMmDd());
    return weekday != 0 && weekday != 6;
}

// The run's first writer reads and checks the whole index; later ones read
// of XMASTER only the records of the securities they change.
StoreWriter* CDownloader::HeldWriter() {
    if (writer_.IsOpen()) return &writer_;
    writer_.Close();  // after a failure that left it unusable
    if (positionsStale_ && !ReadPositions()) return nullptr;
    positionsStale_ = false;
    const Result opened = positions_ && indexChecked_
                              ? writer_.OpenKnown(directory_, *positions_, writerWait_)
                              : writer_.Open(directory_, writerWait_);
    if (opened == Result::Ok) {
        indexChecked_ = true;
        return &writer_;
    }
    prompt_.Show(writer_.OpenFailureMessage(), kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    session_.stopFlag = 1;
    return nullptr;
}

}  // namespace corvane
