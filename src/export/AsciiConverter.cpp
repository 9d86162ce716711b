/*
 * Converts stored price bars into text lines, either one file per symbol or one file for all
 * symbols. Convert first validates the output with CheckOutput and reads the directory's entry
 * table once. For each space-separated symbol, WriteSecurity then formats every bar through a
 * BarLineWriter into a shared buffer, which FlushText writes out in blocks. Each output goes to a
 * ".corvane-part" file first; CloseFile renames it over the target only if writing succeeded and
 * the file is to be kept, and otherwise removes it. Dates and numbers are written straight into
 * char buffers sized by MaxLineLength.
 */
#include "export/AsciiConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/NativeFile.h"
#include "store/Coding.h"
#include "store/DecimalText.h"
#include "store/StoreReader.h"

namespace corvane {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Codes 0 to 3 give a space, a comma, "//" and a tab; any other code gives no separator at all.
const char* SeparatorText(int separator) {
    switch (separator) {
        case 0:
            return " ";
        case 1:
            return ",";
        case 2:
            return "//";
        case 3:
            return "\t";
        default:
            return "";
    }
}

// A number of at least `width` digits with leading zeros, without its sign.
char* WriteDigits(char* out, std::int32_t value, int width) {
    // The value is negated through long long, so the most negative int32 does not overflow. With
    // width 2, the value 7 gives "07"; with width 4, -5 gives "0005".
    const auto magnitude =
        static_cast<unsigned long long>(value < 0 ? -static_cast<long long>(value) : value);
    for (int pad = DecimalDigits(magnitude); pad < width; ++pad) *out++ = '0';
    return WriteUnsigned(out, magnitude);
}

// Two digits of a value below 100.
char* WritePair(char* out, std::int32_t value) {
    // Tens then units, for values 0 to 99: 7 gives "07".
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

char* WriteBarDate(char* out, std::int32_t date, int dateFormat) {
    const std::int32_t full = ToLongDate(date);
    // 20240315 splits into year 2024, month 3 and day 15.
    const std::int32_t year = full / 10000, month = full / 100 % 100, day = full % 100;
    // Every stored date has a four-digit year and so parts below 100 that
    // are written as pairs; anything else goes through the general digits.
    const bool usual = year >= 1000 && year <= 9999;
    auto Y = [&](char* at) {
        return usual ? WritePair(WritePair(at, year / 100), year % 100) : WriteDigits(at, year, 4);
    };
    auto M = [&](char* at) { return usual ? WritePair(at, month) : WriteDigits(at, month, 2); };
    auto D = [&](char* at) { return usual ? WritePair(at, day) : WriteDigits(at, day, 2); };
    auto y = [&](char* at) {
        // The two-digit year: 2024 gives "24".
        return usual ? WritePair(at, year % 100) : WriteDigits(at, full / 10000 % 100, 2);
    };
    auto put = [](char* at, char c) {
        *at = c;
        return at + 1;
    };
    // The innermost call writes first. Code 0 gives MM/DD/YYYY, 1 DD/MM/YYYY, 2 MM/DD/YY, 3
    // DD/MM/YY, 5 YYYYDDMM, 6 YYYY/MM/DD, 7 YYYY/DD/MM and 8 DD-Mon-YY. Code 4 and any unknown
    // code give YYYYMMDD, so 20240315 becomes "20240315", or "15-Mar-24" under code 8.
    switch (dateFormat) {
        case 0:
            return Y(put(D(put(M(out), '/')), '/'));
        case 1:
            return Y(put(M(put(D(out), '/')), '/'));
        case 2:
            return y(put(D(put(M(out), '/')), '/'));
        case 3:
            return y(put(M(put(D(out), '/')), '/'));
        case 5:
            return M(D(Y(out)));
        case 6:
            return D(put(M(put(Y(out), '/')), '/'));
        case 7:
            return M(put(D(put(Y(out), '/')), '/'));
        case 8: {
            out = put(D(out), '-');
            // A month outside 1 to 12 is written as digits instead of indexing past kMonths.
            if (month >= 1 && month <= 12) {
                std::memcpy(out, kMonths[month - 1], 3);
                out += 3;
            } else {
                out = M(out);
            }
            return y(put(out, '-'));
        }
        default:
            return D(M(Y(out)));
    }
}

// Longer than any date WriteBarDate writes (a year has at most six digits).
constexpr std::size_t kMaxDateChars = 24;
// Output is written out in blocks of about this size.
constexpr std::size_t kOutputBlock = 1 << 20;

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The base name of a single-file run.
std::string SingleFileName(const ConversionOptions& options) {
    const std::string name = Trim(options.fileName);
    return name.empty() ? kDefaultSingleFileName : name;
}

// Creating a file is the one portable test of whether a folder takes new
// files: permission bits say nothing of read-only mounts, ACLs or root.
bool TakesNewFiles(const std::filesystem::path& directory) {
    // Up to 100 probe names are tried. A name that is already taken, even by a dangling link
    // (symlink_status does not follow it), is skipped, and if every name is taken the folder
    // counts as not writable.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto probe = directory / (".corvane-probe-" + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(probe, error))) continue;
        // "x": never over an existing file or through a link left in its place.
        std::FILE* file = std::fopen(probe.c_str(), "wx");
        // The first create that fails decides the answer, and no further names are tried.
        if (file == nullptr) return false;
        std::fclose(file);
        std::filesystem::remove(probe, error);
        return true;
    }
    return false;
}

}  // namespace

std::string FormatBarDate(std::int32_t date, int dateFormat) {
    char text[kMaxDateChars];
    // The buffer is longer than any date, so the returned end pointer stays inside it.
    return std::string(text, WriteBarDate(text, date, dateFormat));
}

std::string FormatBarLine(const PriceBar& bar, const std::string& symbol, char periodicity,
                          const ConversionOptions& options) {
    const BarLineWriter writer(symbol, periodicity, options);
    // The line is first sized to the writer's bound and then cut down to what Write produced.
    std::string line(writer.MaxLineLength(), '\0');
    line.resize(static_cast<std::size_t>(writer.Write(line.data(), bar) - line.data()));
    return line;
}

BarLineWriter::BarLineWriter(const std::string& symbol, char periodicity,
                             const ConversionOptions& options)
    : separator_(SeparatorText(options.separator)), options_(options) {
    // The fixed parts of each line, the symbol and the periodicity letter each followed by the
    // separator, are built once per writer. Any periodicity other than 'D' or 'W' shows as "M".
    if (options.symbol) prefix_ += symbol + separator_;
    if (options.periodicity)
        prefix_ += (periodicity == 'D' ? "D" : periodicity == 'W' ? "W" : "M") + separator_;
    // The separator's bytes go into a fixed array, so Write can copy two bytes without checking
    // the length.
    std::copy(separator_.begin(), separator_.end(), separatorBytes_.begin());
    // One byte to spare: a separator is written two bytes at a time.
    maxLength_ = prefix_.size() + kMaxDateChars + 7 * (kMaxFixedChars + separator_.size()) + 1;
}

char* BarLineWriter::Write(char* out, const PriceBar& bar) const {
    char* const start = out;
    std::memcpy(out, prefix_.data(), prefix_.size());
    out += prefix_.size();
    // Separators have two bytes at most: both are copied, as many kept.
    auto separate = [&] {
        // Two bytes are copied, but the pointer moves only by the separator's length. After a
        // one-byte separator the extra byte is overwritten by the next field, and an empty
        // separator moves nothing.
        std::memcpy(out, separatorBytes_.data(), 2);
        out += separator_.size();
    };
    // Each chosen field writes its value and then a separator.
    if (options_.date) out = WriteBarDate(out, bar.date, options_.dateFormat), separate();
    // Prices are written without their sign; volume and open interest keep it.
    if (options_.open) out = WriteFixed(out, std::fabs(bar.open), 2), separate();
    if (options_.high) out = WriteFixed(out, std::fabs(bar.high), 2), separate();
    if (options_.low) out = WriteFixed(out, std::fabs(bar.low), 2), separate();
    if (options_.close) out = WriteFixed(out, std::fabs(bar.close), 2), separate();
    if (options_.volume) out = WriteFixed(out, bar.volume, 2), separate();
    if (options_.openInterest) out = WriteFixed(out, bar.openInterest, 2), separate();
    // Strips the trailing separator bytes after the last field. If no field was chosen, this also
    // removes the prefix's last separator.
    while (out > start && !separator_.empty() &&
           (out[-1] == separatorBytes_[0] || out[-1] == separatorBytes_[separator_.size() - 1]))
        --out;
    return out;
}

std::filesystem::path OutputFileName(const std::filesystem::path& directory,
                                     const std::string& baseName, const std::string& extension) {
    std::string name = baseName;
    // "MSFT" with "txt" gives "MSFT.txt", with ".csv" gives "MSFT.csv", and with an empty
    // extension gives "MSFT".
    if (!extension.empty() && extension[0] != '.') name += ".";
    name += extension;
    return directory / name;
}

bool IsSafeFileName(const std::string& name) {
    // Rejects names holding a slash, a backslash or a NUL, as well as "." and "..". The
    // three-character string constructor is needed to put the NUL into the set.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos && name != "." &&
           name != "..";
}

std::optional<std::string> OutputNameProblem(const ConversionOptions& options) {
    if (options.extension.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return "File extension \"" + options.extension + "\" can not be part of a file name";
    if (options.singleFile && !IsSafeFileName(SingleFileName(options)))
        return "Output file name \"" + Trim(options.fileName) +
               "\" can not name a file in the output directory";
    return std::nullopt;
}

Result AsciiConverter::CheckOutput(const std::filesystem::path& outputDirectory,
                                   const ConversionOptions& options) {
    std::string problem;
    std::error_code error;
    const auto status = std::filesystem::status(outputDirectory, error);
    const std::string named = "Output directory " + outputDirectory.string();
    // Checks run in order, and only the first problem found is reported. TakesNewFiles creates and
    // removes a probe file, so it runs only after the directory is known to exist.
    if (outputDirectory.empty())
        problem = "Please enter the output directory";
    else if (!std::filesystem::exists(status))
        problem = named + " does not exist";
    else if (!std::filesystem::is_directory(status))
        problem = named + " is not a directory";
    else if (!TakesNewFiles(outputDirectory))
        problem = named + " can not be written";
    else if (const auto nameProblem = OutputNameProblem(options))
        problem = *nameProblem;
    else if (!options.ChoosesAField())
        problem =
            "The conversion options choose no field, so every line would be empty: choose the "
            "fields with Options (its Default button gives date, prices and volume), or run "
            "corvane-cli convert with --defaults";
    if (problem.empty()) return Result::Ok;
    // Every failed check ends in this one warning.
    Warn(problem + "; nothing was converted.");
    return Result::Failed;
}

int AsciiConverter::Convert(const std::filesystem::path& directory, const std::string& symbolsText,
                            const std::filesystem::path& outputDirectory,
                            ConversionOptions& options) {
    // Returns the number of files kept in per-symbol mode, or the number of securities written in
    // single-file mode, and 0 when the checks fail. The options are normalised in place, so the
    // caller sees the dotted extension and the default file name.
    if (CheckOutput(outputDirectory, options) != Result::Ok) return 0;
    if (!options.extension.empty() && options.extension[0] != '.')
        options.extension = "." + options.extension;
    if (options.singleFile && Trim(options.fileName).empty())
        options.fileName = kDefaultSingleFileName;

    const std::string symbols = Trim(symbolsText);
    std::vector<std::string> tokens;
    // Every single space separates tokens, so two spaces in a row give an empty token, and an
    // empty list gives one empty token.
    for (std::size_t begin = 0;;) {
        const std::size_t space = symbols.find(' ', begin);
        tokens.push_back(symbols.substr(begin, space - begin));
        if (space == std::string::npos) break;
        begin = space + 1;
    }

    // One reader for the run: the directory's entries are read once and each
    // symbol is found in that table.
    StoreReader reader(prompt_);
    // If the directory can't be opened, the store stays null and WriteSecurity fails for every
    // symbol, so no output file is kept.
    StoreReader* store = reader.Open(directory) == Result::Ok ? &reader : nullptr;
    if (store != nullptr) store->LoadEntryTable();

    int written = 0;
    if (options.singleFile) {
        const auto path =
            OutputFileName(outputDirectory, SingleFileName(options), options.extension);
        std::FILE* file = CreateFile(path);
        if (file == nullptr) return 0;
        if (options.headers) std::fprintf(file, "%s\n", options.headerLine.c_str());
        int converted = 0;
        for (const auto& token : tokens)
            converted += WriteSecurity(file, store, token, options) ? 1 : 0;
        FlushText(file);
        // The single file is kept only if at least one security was written. A write or close
        // failure returns 0 even when securities were counted.
        return CloseFile(file, path, converted > 0) ? converted : 0;
    }
    for (const auto& token : tokens) {
        // A symbol that can't be a file name is skipped with a warning, and the remaining symbols
        // still run.
        if (!IsSafeFileName(token)) {
            Warn("Can not convert security \"" + token + "\": its symbol can not name a file.");
            continue;
        }
        const auto path = OutputFileName(outputDirectory, token, options.extension);
        std::FILE* file = CreateFile(path);
        // CreateFile has already warned about the failure.
        if (file == nullptr) continue;
        if (options.headers) std::fprintf(file, "%s\n", options.headerLine.c_str());
        const bool found = WriteSecurity(file, store, token, options);
        FlushText(file);
        // For a symbol that isn't found, keep is false, so its part file is removed without a
        // warning.
        written += CloseFile(file, path, found) ? 1 : 0;
    }
    return written;
}

bool AsciiConverter::WriteSecurity(std::FILE* file, StoreReader* reader, const std::string& symbol,
                                   const ConversionOptions& options) {
    // bars_ is a member, so its storage is reused from one security to the next.
    if (reader == nullptr || reader->ReadBarsBySymbol(symbol, bars_) != Result::Ok) return false;
    const BarLineWriter lines(symbol, reader->GetPeriodicity(), options);
    // One more byte for the newline.
    const std::size_t line = lines.MaxLineLength() + 1;
    // The buffer grows only when a single line might not fit. Pending text is flushed first
    // because the old buffer is replaced.
    if (textCapacity_ < line) {
        FlushText(file);
        const std::size_t capacity = std::max(kOutputBlock, line);
        text_ = std::make_unique_for_overwrite<char[]>(capacity);
        textCapacity_ = capacity;
    }
    char* const begin = text_.get();
    char* out = begin + textUsed_;
    for (const PriceBar& bar : bars_) {
        // Flushes before a line that might not fit. textUsed_ must be set first, because FlushText
        // writes exactly that many bytes.
        if (static_cast<std::size_t>(begin + textCapacity_ - out) < line) {
            textUsed_ = static_cast<std::size_t>(out - begin);
            FlushText(file);
            out = begin;
        }
        out = lines.Write(out, bar);
        *out++ = '\n';
    }
    // Leftover text stays buffered between securities, and Convert flushes it before each file is
    // closed.
    textUsed_ = static_cast<std::size_t>(out - begin);
    return true;
}

void AsciiConverter::FlushText(std::FILE* file) {
    // The result of fwrite is not checked here; CloseFile sees any failure through ferror.
    if (textUsed_ > 0) std::fwrite(text_.get(), 1, textUsed_, file);
    textUsed_ = 0;
}

namespace {

std::filesystem::path PartPath(const std::filesystem::path& path) {
    return path.string() + ".corvane-part";
}

}  // namespace

std::FILE* AsciiConverter::CreateFile(const std::filesystem::path& path) {
    const std::filesystem::path part = PartPath(path);
    // "x": a file or link left in the way by an earlier run goes, never followed.
    std::FILE* file = RemoveFile(part) ? std::fopen(part.c_str(), "wx") : nullptr;
    if (file == nullptr) Warn("Can not create file " + path.string() + ".");
    return file;
}

bool AsciiConverter::CloseFile(std::FILE* file, const std::filesystem::path& path, bool keep) {
    const bool failed = std::ferror(file) != 0;
    // A file counts as written only when the stream has no error and fclose succeeds.
    const bool closed = std::fclose(file) == 0 && !failed;
    const std::filesystem::path part = PartPath(path);
    // On any failure, or when the file is not to be kept, the part file is removed. The warning
    // appears only when the output was meant to be kept.
    if (closed && keep && RenameFile(part, path)) return true;
    (void)RemoveFile(part);
    if (keep) Warn("Can not write file " + path.string() + ".");
    return false;
}

void AsciiConverter::Warn(const std::string& text) {
    prompt_.Show(text, kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
}

}  // namespace corvane
