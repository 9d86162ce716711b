/*
 * Implements the commands that read or change one data directory through StoreReader and
 * StoreWriter. Reading commands print tab-separated lines to out. Changing commands open the
 * directory with the command's --wait, make the change and close it. Failures reach the user
 * through the prompt, and each is told once. Numbers and times are formatted by hand, so the
 * output does not depend on the locale.
 */
#include "cli/StoreCommands.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "cli/CommandRunner.h"
#include "store/Coding.h"
#include "store/StoreCheck.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"

namespace corvane {
namespace {

void Warn(CliContext& context, const std::string& text) {
    context.prompt.Show(text, kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
}

// Numbers as printf's "%.9g" gives them in the C locale, whatever the user's
// locale: other programs parse them.
void AppendNumber(std::string& line, float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(
        buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 9);
    // If to_chars fails, end is replaced by buffer and the field is left empty. With 9 significant
    // digits, a double's general form fits in 32 bytes.
    line.append(buffer, error == std::errc() ? end : buffer);
}

// An intraday record's time, HHMMSS, as printf's "%06d" gives it.
void AppendTime(std::string& line, std::int32_t time) {
    // Widening to 64 bits before abs keeps the most negative int32 from overflowing.
    const std::string digits = std::to_string(std::abs(static_cast<std::int64_t>(time)));
    if (time < 0) line.push_back('-');
    // %06d counts the sign in the width: 930 becomes "000930", and -42 becomes "-00042".
    const std::size_t width = time < 0 ? 5 : 6;
    if (digits.size() < width) line.append(width - digits.size(), '0');
    line.append(digits);
}

bool OpenForReading(StoreReader& reader, const std::string& directory, CliContext& context) {
    if (reader.Open(directory) == Result::Ok) return true;
    Warn(context, "Can not open data directory " + directory + ".");
    return false;
}

bool OpenForUpdate(StoreWriter& writer, const std::string& directory, CliContext& context) {
    if (writer.Open(directory, context.wait) == Result::Ok) return true;
    Warn(context, writer.OpenFailureMessage());
    return false;
}

// A failed change, told once: the writer has shown its own refusals.
int Failure(CliContext& context, const StoreWriter& writer, const std::string& what) {
    // LastFailureShown tells whether the writer has already shown this failure, so it is not shown
    // twice.
    if (!writer.LastFailureShown()) Warn(context, what + ": " + writer.LastFailure() + ".");
    return kExitFailure;
}

}  // namespace

int CreateCommand(const CommandLine& line, CliContext& context) {
    StoreWriter writer(context.prompt, context.clock);
    const std::string& directory = line.Positional().at(0);
    if (writer.CreateDirectory(directory) == Result::Ok) return kExitOk;
    Warn(context, writer.OpenFailureMessage());
    return kExitFailure;
}

int ListCommand(const CommandLine& line, CliContext& context) {
    StoreReader reader(context.prompt);
    if (!OpenForReading(reader, line.Positional().at(0), context)) return kExitFailure;
    // Securities come out in the reader's order: symbol, name, periodicity, first and last dates,
    // and price file.
    while (reader.GetRemainingSecurities() > 0) {
        reader.NextSecurity();
        context.out << reader.GetSymbol() << '\t' << reader.GetName() << '\t'
                    << reader.GetPeriodicity() << '\t' << ToLongDate(reader.GetFirstDate()) << '\t'
                    << ToLongDate(reader.GetLastDate()) << '\t' << reader.GetPriceFileName()
                    << '\n';
    }
    reader.Close();
    return kExitOk;
}

namespace {

// The bars of the security open in `reader`, one line each, after `prefix`.
void PrintBars(StoreReader& reader, const std::string& prefix, std::ostream& out) {
    // Only a layout with a time column gets the HHMMSS field after the date.
    const bool intraday = reader.GetLayout().HasTime();
    std::string line;
    while (reader.GetRemainingBars() > 0) {
        reader.ReadNextBar();
        const PriceBar& bar = reader.CurrentBar();
        // One buffer is reused for every bar and written in a single call.
        line.assign(prefix);
        line.append(std::to_string(ToLongDate(bar.date))).push_back('\t');
        if (intraday) {
            AppendTime(line, bar.time);
            line.push_back('\t');
        }
        for (const float value : {bar.open, bar.high, bar.low, bar.close, bar.volume}) {
            AppendNumber(line, value);
            line.push_back('\t');
        }
        AppendNumber(line, bar.openInterest);
        line.push_back('\n');
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

}  // namespace

// Many securities in one process, through one reader: their lines carry the
// symbol, so that a script can tell them apart.
int BarsCommand(const CommandLine& line, CliContext& context) {
    StoreReader reader(context.prompt);
    if (!OpenForReading(reader, line.Positional().at(0), context)) return kExitFailure;
    std::vector<std::string> symbols(line.Positional().begin() + 1, line.Positional().end());
    // RunCommand refuses symbols together with --all, so here the list is just the directory's
    // entries.
    if (line.Has("--all"))
        for (const SecurityRecord& entry : reader.ReadAllEntries()) symbols.push_back(entry.symbol);
    // --all labels lines even when it finds one security, so a script's format does not depend on
    // the count.
    const bool labelled = symbols.size() > 1 || line.Has("--all");
    // The entry table is loaded once, before the lookups by symbol below.
    reader.LoadEntryTable();
    int status = kExitOk;
    for (const std::string& symbol : symbols) {
        if (reader.OpenPriceFileBySymbol(symbol) != Result::Ok) {
            status = kExitFailure;  // the reader has named it
            continue;
        }
        PrintBars(reader, labelled ? symbol + '\t' : std::string(), context.out);
        reader.ClosePriceFile();
    }
    reader.Close();
    return status;
}

int AddCommand(const CommandLine& line, CliContext& context) {
    const std::string& directory = line.Positional().at(0);
    const std::string& symbol = line.Positional().at(1);
    // The name defaults to the symbol.
    const std::string name = line.Positional().size() > 2 ? line.Positional()[2] : symbol;
    const char periodicity = line.Value("--periodicity").value_or("D").at(0);
    StoreWriter writer(context.prompt, context.clock);
    // A folder that is not yet a data directory becomes one; one that is in
    // use or damaged is left alone.
    if (writer.Open(directory, context.wait) != Result::Ok &&
        (writer.GetOpenFailure() != StoreWriter::OpenFailure::NotDataDirectory ||
         writer.CreateDirectory(directory) != Result::Ok ||
         writer.Open(directory, context.wait) != Result::Ok)) {
        // The message is that of whichever open or create failed last.
        Warn(context, writer.OpenFailureMessage());
        return kExitFailure;
    }
    const Result result = writer.AddSecurity(symbol, name, periodicity);
    writer.Close();
    return result == Result::Ok ? kExitOk
                                : Failure(context, writer, "Can not add security " + symbol);
}

int DeleteCommand(const CommandLine& line, CliContext& context) {
    StoreWriter writer(context.prompt, context.clock);
    const std::string& directory = line.Positional().at(0);
    int status = kExitOk;
    for (std::size_t i = 1; i < line.Positional().size(); ++i) {
        const std::string& symbol = line.Positional()[i];
        // The writer is opened and closed around each symbol.
        if (writer.Open(directory, context.wait) != Result::Ok) {
            // A failure on the first symbol, or a failure of any other kind, stops the command.
            if (i == 1 || writer.GetOpenFailure() != StoreWriter::OpenFailure::NotDataDirectory) {
                Warn(context, writer.OpenFailureMessage());
                return kExitFailure;
            }
            // An earlier deletion took the last entry, and the index files with it.
            context.prompt.Show(kCanNotFindSecurity + symbol, kStoreCaption, PromptIcon::None,
                                PromptButtons::Ok);
            status = kExitFailure;
            continue;
        }
        if (writer.DeleteSecurity(symbol) != Result::Ok)
            status = Failure(context, writer, "Can not delete security " + symbol);
        writer.Close();
    }
    return status;
}

int RenameCommand(const CommandLine& line, CliContext& context) {
    StoreWriter writer(context.prompt, context.clock);
    const std::string& directory = line.Positional().at(0);
    if (!OpenForUpdate(writer, directory, context)) return kExitFailure;
    const auto& words = line.Positional();
    // The words go as SYMBOL, NEWNAME, NEWSYMBOL; on the command line the last two come in the
    // other order.
    const Result result = writer.RenameSecurity(words.at(1), words.at(3), words.at(2));
    writer.Close();
    return result == Result::Ok
               ? kExitOk
               : Failure(context, writer, "Can not rename security " + words.at(1));
}

// Every finding on its own line; with --repair, first what was mended
// ("mended: ..."), what it left for the user to decide ("not mended: ..."),
// then what is left. Exit 1 while anything is found.
int CheckCommand(const CommandLine& line, CliContext& context) {
    const std::string& directory = line.Positional().at(0);
    // Shared by the repair and check paths, so a directory in use is told the same way on both.
    auto inUse = [&] {
        Warn(context, DirectoryInUseText(directory));
        return kExitFailure;
    };
    if (line.Has("--repair")) {
        const RepairReport repair = RepairStore(directory, context.wait);
        if (repair.inUse) return inUse();
        for (const std::string& done : repair.done) context.out << "mended: " << done << '\n';
        for (const std::string& left : repair.undecided)
            context.out << "not mended: " << left << '\n';
        // A failed repair stops before the check, after printing what it did mend.
        if (repair.result != Result::Ok) {
            Warn(context, NotRepairedText(directory, repair.failure));
            return kExitFailure;
        }
    }
    const CheckReport report = CheckStore(directory);
    // A folder that is not a data directory is told so before the in-use test.
    if (!report.dataDirectory) {
        Warn(context, NotDataDirectoryText(directory));
        return kExitFailure;
    }
    if (report.inUse) return inUse();
    for (const std::string& finding : report.findings) context.out << finding << '\n';
    return report.findings.empty() ? kExitOk : kExitFailure;
}

}  // namespace corvane
