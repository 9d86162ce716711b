/*
 * Checks a command line against a table of commands and runs the matching entry with a context
 * built for it. RunCommand looks the first word up in the table and parses the rest with that
 * entry's option sets. It then applies the checks shared by all commands: word counts,
 * periodicity, stored symbols, scheduler actions, the form of bars, and --wait. Each failure there
 * exits with the usage code and the usage text before any command runs. StoreCommandTable gives
 * the entries for the directory commands; RunCommand takes whichever table it is handed.
 */
#include "cli/CommandRunner.h"

#include <chrono>
#include <optional>
#include <utility>

#include "cli/ExportCommands.h"
#include "cli/ImportCommands.h"
#include "platform/StreamPrompt.h"

namespace corvane {
namespace {

constexpr const char* kUsage =
    "usage: corvane-cli COMMAND ARGS...\n"
    "  create DIR\n"
    "  list DIR\n"
    "  bars DIR SYMBOL... | bars DIR --all\n"
    "           with more than one security, each line starts with its symbol\n"
    "  add DIR SYMBOL [NAME] [--periodicity D|W|M]\n"
    "  delete DIR SYMBOL...\n"
    "  rename DIR SYMBOL NEWSYMBOL NEWNAME\n"
    "  download DIR [SYMBOL...] [--from D] [--to D] [--period daily|weekly|monthly]\n"
    "           [--overwrite] [--services URL]\n"
    "  batch DIR... [--services URL]\n"
    "  check DIR [--repair]\n"
    "  convert DIR SYMBOL... --out OUTDIR [--preset NAME | --defaults]\n"
    "  import DIR FILE-OR-FOLDER... [--columns MAP] [--date-format F] [--separator S]\n"
    "           [--skip-lines N] [--symbol S] [--periodicity D|W|M] [--adjusted]\n"
    "           [--dry-run]\n"
    "  breadth DIR --from D --to D [SYMBOL...]\n"
    "  index DIR --type equal|cap|volume [SYMBOL...] [--services URL]\n"
    "  scheduler run [--wait SECONDS] [--services URL]\n"
    "           fires the scheduled tasks that are due (run it every minute from cron\n"
    "           or a systemd timer); a scheduled run waits 10 seconds by default\n"
    "  scheduler list\n"
    "Commands that change a directory take --wait SECONDS to wait for another\n"
    "program that is changing it (default: give up at once).\n"
    "Dates are YYYYMMDD or YYYY-MM-DD. See man corvane-cli.\n";

// A missing --periodicity passes; a given one must be D, W or M in either case, so commands may
// read its first character.
bool ValidPeriodicity(const CommandLine& line) {
    const auto value = line.Value("--periodicity");
    return !value || *value == "D" || *value == "W" || *value == "M" || *value == "d" ||
           *value == "w" || *value == "m";
}

// Whole seconds, at most a day.
std::optional<std::chrono::milliseconds> WaitOf(const CommandLine& line) {
    // A missing --wait means 0 seconds. The five-digit limit keeps stoi from overflowing before
    // the day check: "90000" reaches it and fails, and "100000" fails on length.
    const std::string text = line.Value("--wait").value_or("0");
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int seconds = std::stoi(text);
    if (seconds > 86400) return std::nullopt;
    return std::chrono::seconds(seconds);
}

// What the dialogs refuse too: an empty symbol, one longer than the 14
// characters an entry holds, and characters that would split it in a list,
// the clipboard text or report.txt.
std::optional<std::string> SymbolProblem(const std::string& symbol) {
    if (symbol.empty()) return "a symbol cannot be empty";
    if (symbol.size() > 14) return "the symbol " + symbol + " is longer than 14 characters";
    if (symbol.find_first_of(" ,\r\n\t") != std::string::npos)
        return "a symbol cannot hold a space, a comma or a line break";
    return std::nullopt;
}

// The symbols a command would store: add's, rename's new one, import's --symbol.
std::optional<std::string> StoredSymbolProblem(const std::string& command,
                                               const std::vector<std::string>& words,
                                               const std::optional<std::string>& symbol) {
    // at() finds these words because RunCommand checks the word count first: add takes at least 2
    // (DIR SYMBOL), and rename exactly 4, where word 2 is NEWSYMBOL.
    if (command == "add") return SymbolProblem(words.at(1));
    if (command == "rename") return SymbolProblem(words.at(2));
    if (command == "import" && symbol) return SymbolProblem(*symbol);
    return std::nullopt;
}

bool ValidAction(const std::string& command, const std::vector<std::string>& words) {
    // Only scheduler has actions to check, and its first positional word must be run or list.
    return command != "scheduler" || words.at(0) == "run" || words.at(0) == "list";
}

int UsageError(std::ostream& err, const std::string& problem) {
    // Prints the problem, then the whole usage text, both to err, and returns kExitUsage so that
    // callers can return it directly.
    err << "corvane-cli: " << problem << '\n' << kUsage;
    return kExitUsage;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Clock& clock, const CommandTable& commands,
               std::function<GatewayOutcome::State(const SettingsStore&)> startServices) {
    if (args.empty()) return UsageError(err, "no command given");
    // The help words are tried before the table lookup, so they work with any table, print to out
    // and exit 0.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << kUsage;
        return kExitOk;
    }
    const auto found = commands.find(args[0]);
    if (found == commands.end()) return UsageError(err, "unknown command " + args[0]);
    const CliCommand& command = found->second;

    std::string problem;
    // The command name is dropped, so positional word 0 is the command's first argument, such as
    // DIR.
    const std::vector<std::string> words(args.begin() + 1, args.end());
    const auto line = CommandLine::Parse(words, command.valueOptions, command.flagOptions, problem);
    if (!line) return UsageError(err, problem);
    const std::size_t count = line->Positional().size();
    // The counts include DIR; kAny in the table leaves the top open.
    if (count < command.minWords || count > command.maxWords)
        return UsageError(err, "wrong number of arguments for " + args[0]);
    if (!ValidPeriodicity(*line)) return UsageError(err, "periodicity must be D, W or M");
    if (const auto problem =
            StoredSymbolProblem(args[0], line->Positional(), line->Value("--symbol")))
        return UsageError(err, *problem);
    if (!ValidAction(args[0], line->Positional()))
        return UsageError(err, args[0] + " takes run or list");
    // bars takes symbols after DIR or --all, never both or neither. With DIR alone and no --all,
    // true == true refuses it. With DIR, two symbols and --all, false == false refuses it. DIR
    // with --all gives true == false and passes.
    if (args[0] == "bars" && (count < 2) == !line->Has("--all"))
        return UsageError(err, "bars takes SYMBOL... or --all");
    const auto wait = WaitOf(*line);
    if (!wait) return UsageError(err, "--wait takes whole seconds, at most 86400");

    StreamPrompt prompt(err);
    // Messages that commands show through the prompt go to err.
    CliContext context{out, err, prompt, clock, *wait, std::move(startServices)};
    const int status = command.run(*line, context);
    // Downloads against a gateway that could not serve may each look merely
    // rejected: the tool still fails, so that cron and scripts see it.
    return status == kExitOk && context.servicesFailed ? kExitFailure : status;
}

const CommandTable& StoreCommandTable() {
    // Each entry gives the fewest and most positional words (DIR included), the options taking a
    // value, the flags, and the function to run. The table is built once, on the first call.
    constexpr std::size_t kAny = SIZE_MAX;
    static const CommandTable commands = {
        {"create", {1, 1, {"--wait"}, {}, CreateCommand}},
        {"list", {1, 1, {}, {}, ListCommand}},
        {"bars", {1, kAny, {}, {"--all"}, BarsCommand}},
        {"add", {2, 3, {"--periodicity", "--wait"}, {}, AddCommand}},
        {"delete", {2, kAny, {"--wait"}, {}, DeleteCommand}},
        {"rename", {4, 4, {"--wait"}, {}, RenameCommand}},
        {"check", {1, 1, {"--wait"}, {"--repair"}, CheckCommand}},
        {"convert", {2, kAny, {"--out", "--preset"}, {"--defaults"}, ConvertCommand}},
        {"import",
         {2,
          kAny,
          {"--columns", "--date-format", "--separator", "--skip-lines", "--symbol", "--periodicity",
           "--wait"},
          {"--adjusted", "--dry-run"},
          ImportCommand}},
    };
    return commands;
}

}  // namespace corvane
