/*
 * Turns the import command's options into ImportOptions, collects the files named after DIR, and
 * runs AsciiImport over them with the command's --wait. It then prints the summary: problems and
 * refused securities go to err, per-security counts go to out, and an overall failure goes to the
 * prompt. The exit status follows the summary's Complete.
 */
#include "cli/ImportCommands.h"

#include "cli/CommandRunner.h"
#include "import/AsciiImport.h"
#include "import/ImportFileReader.h"
#include "import/TextFields.h"
#include "store/DirectoryFiles.h"

namespace corvane {
namespace {

// The options as the command line gives them; nothing, with `problem` set,
// for a value that does not read.
std::optional<ImportOptions> ReadOptions(const CommandLine& line, std::string& problem) {
    ImportOptions options;
    options.columns = line.Value("--columns").value_or("");
    if (const auto format = line.Value("--date-format")) {
        options.dateLayout = ParseDateLayoutName(*format);
        // Each bad value overwrites problem, so only the last bad option is reported, after every
        // option has been read.
        if (!options.dateLayout) problem = "unknown date format " + *format;
    }
    if (const auto separator = line.Value("--separator")) {
        options.separator = ParseSeparator(*separator);
        if (!options.separator) problem = "--separator takes comma, semicolon, tab, space or slash";
    }
    if (const auto skip = line.Value("--skip-lines")) {
        // Up to six digits keeps stoi within int's range.
        if (skip->empty() || skip->size() > 6 ||
            skip->find_first_not_of("0123456789") != std::string::npos)
            problem = "--skip-lines takes a number of lines";
        else
            options.skipLines = std::stoi(*skip);
    }
    options.symbol = UpperCase(line.Value("--symbol").value_or(""));
    // RunCommand has already checked this as D, W or M in either case, so at(0) finds a character
    // and uppercasing gives D, W or M.
    if (const auto periodicity = line.Value("--periodicity"))
        options.periodicity = UpperCase(periodicity->at(0));
    options.adjusted = line.Has("--adjusted");
    options.dryRun = line.Has("--dry-run");
    if (!problem.empty()) return std::nullopt;
    return options;
}

void Print(const ImportSummary& summary, CliContext& context) {
    for (const std::string& problem : summary.problems) context.err << problem << '\n';
    for (const SecurityOutcome& security : summary.securities) {
        if (security.refusal.empty())
            context.out << security.symbol << '\t' << security.added << '\t' << security.replaced
                        << '\n';
        else
            context.err << security.symbol << ": not imported: " << security.refusal << '\n';
    }
    if (!summary.failure.empty())
        context.prompt.Show(summary.failure, kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
}

}  // namespace

int ImportCommand(const CommandLine& line, CliContext& context) {
    std::string problem;
    const auto options = ReadOptions(line, problem);
    if (!options) {
        context.err << "corvane-cli: " << problem << '\n';
        return kExitUsage;
    }
    const auto& words = line.Positional();
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 1; i < words.size(); ++i)
        for (const auto& file : FilesToImport(words[i])) files.push_back(file);
    NullProgress progress;
    AsciiImport import(context.prompt, context.clock, progress);
    const ImportSummary summary = import.Run(words[0], files, *options, context.wait);
    Print(summary, context);
    return summary.Complete() ? kExitOk : kExitFailure;
}

}  // namespace corvane
