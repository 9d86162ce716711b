/*
 * Lists or fires the scheduled download tasks kept in the user's settings. Both actions read the
 * shared record of when each task last fired, kept in the user data folder. RunDueTasks first
 * claims the due tasks in that record, and nothing runs when the claim fails. It then runs each
 * claimed task through its own CDownloader and copies the report file after that task's line.
 */
#include "cli/SchedulerCommands.h"

#include <fstream>

#include "app/AppSettings.h"
#include "app/FiredRecord.h"
#include "app/ScheduleRule.h"
#include "app/ScheduledTaskRun.h"
#include "cli/CliApp.h"
#include "cli/CliSettings.h"
#include "download/CDownloader.h"
#include "download/DownloadReport.h"
#include "download/ServiceSettings.h"
#include "platform/CurlHttpClient.h"
#include "platform/Progress.h"
#include "platform/UserPaths.h"

namespace corvane {
namespace {

std::string MinuteText(const std::optional<LocalMinute>& minute) {
    return minute ? FormatLocalMinute(*minute) : "never";
}

int ListTasks(const TaskTable& tasks, CliContext& context) {
    const std::optional<FiredRecord> record = ReadFiredRecord(FiredRecordFolder(UserDataDir()));
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) {
        const ScheduleTask& task = tasks[slot];
        // A slot with no title is unused; the printed slot number is the table index.
        if (task.title.empty()) continue;
        context.out << slot << '\t' << (task.enabled != 0 ? "on" : "off") << '\t' << task.title
                    << '\t' << DayRuleText(task.days) << '\t'
                    << FormatTaskTime(task.hour, task.minute) << '\t' << task.path << '\t'
                    << (record ? MinuteText(record->fired[slot]) : "unknown") << '\n';
    }
    // An unreadable record still lists the tasks, with unknown as their last run, but the command
    // then fails.
    if (record) return kExitOk;
    context.prompt.Show("The record of scheduled runs in " +
                            FiredRecordFolder(UserDataDir()).string() + " cannot be read.",
                        kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    return kExitFailure;
}

int RunDueTasks(const TaskTable& tasks, const CommandLine& line, CliContext& context) {
    SlotMask armable{};
    // Each slot is judged armable on its own, and the mask goes with the tasks to ClaimDueTasks.
    for (std::size_t slot = 0; slot < kTaskSlots; ++slot) armable[slot] = TaskArmable(tasks[slot]);
    const LocalDateTime now = context.clock.Now();
    const TaskClaim claim = ClaimDueTasks(FiredRecordFolder(UserDataDir()), tasks, armable, now);
    // When the claim fails, the message names every task it lists as missed, and no task runs.
    if (claim.result != Result::Ok) {
        std::string text = "Scheduled tasks were not checked: " + claim.failure + ".";
        for (std::size_t slot : claim.missed)
            text += " Task \"" + tasks[slot].title + "\" is due and did not run.";
        context.prompt.Show(text, kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        return kExitFailure;
    }
    if (!claim.note.empty())
        context.prompt.Show(claim.note + ".", kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    // Nothing due starts nothing: cron runs this every minute.
    if (claim.slots.empty()) return kExitOk;
    // The services and settings are looked up only once some task is due.
    const auto found = CommandServices(line, context);
    if (!found) return kExitFailure;
    const ServiceUrls& services = *found;
    const int requestsInFlight = LoadRequestsInFlight(*UserSettings());
    const std::filesystem::path reportPath = DefaultReportPath();
    int status = kExitOk;
    for (std::size_t slot : claim.slots) {
        context.out << "task " << slot << ' ' << tasks[slot].title << '\n';
        CurlHttpClient http;
        NullEventPump events;
        NullProgress progress;
        CDownloader downloader(http, context.prompt, context.clock, events, services, reportPath);
        // An explicit --wait wins; otherwise a scheduled run waits kScheduledWriterWait.
        downloader.SetWriterWait(line.Has("--wait") ? context.wait : kScheduledWriterWait);
        downloader.SetRequestsInFlight(requestsInFlight);
        const TaskRunOutcome outcome =
            RunScheduledTask(downloader, tasks[slot], now, progress, context.prompt, reportPath);
        // Whatever happened, report.txt says it; its lines follow the task's.
        std::ifstream report(reportPath);
        for (std::string text; std::getline(report, text);) context.out << text << '\n';
        // One failed task fails the command, but the later claimed tasks still run.
        if (outcome.result != Result::Ok) status = kExitFailure;
    }
    return status;
}

}  // namespace

int SchedulerCommand(const CommandLine& line, CliContext& context) {
    const std::string& action = line.Positional().front();
    // Both actions read the tasks from the user's settings. Any action but list runs tasks, since
    // RunCommand lets through only run and list.
    const TaskTable tasks = LoadSettings(*UserSettings()).tasks;
    if (action == "list") return ListTasks(tasks, context);
    return RunDueTasks(tasks, line, context);
}

}  // namespace corvane
