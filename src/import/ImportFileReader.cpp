/*
 * Reads delimited text files into an ImportBatch, one bar per row. FindLayout settles a file's
 * layout once: FindHeader skips leading lines and finds the separator and any header, then the
 * column options, symbol and date layout are applied and checked. ReadText hands each non-blank
 * line after that to ReadRow. ReadRow either adds a PriceBar to the batch or names the row's fault
 * there. PreviewFile runs the same layout search over a throwaway batch, and FilesToImport lists
 * the paths to read.
 */
#include "import/ImportFileReader.h"

#include <algorithm>

#include "import/TextFields.h"
#include "platform/NativeFile.h"
#include "store/Coding.h"
#include "store/DirectoryFiles.h"

namespace corvane {
namespace {

// ReadSymbol refuses longer symbols; its message names the same 14.
constexpr std::size_t kMaxSymbol = 14;

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

const std::string& FieldText(const std::vector<std::string>& fields, const ColumnMap& columns,
                             ImportField field) {
    // A missing column, or a row too short to reach it, reads as empty text, so a short row fails
    // as an empty required field.
    static const std::string empty;
    const auto column = columns.Column(field);
    return column && *column < fields.size() ? fields[*column] : empty;
}

// The value of a number column; `required` makes an empty one bad. The value
// must be one a price file can hold.
std::optional<float> ReadValue(const std::string& text, const std::string& what, bool required,
                               bool decimalComma, std::string& reason) {
    if (text.empty() && !required) return 0.0f;
    if (text.empty()) {
        reason = "no " + what;
        return std::nullopt;
    }
    std::string number = text;
    // A comma becomes the decimal point only when it is the number's one comma and no point is
    // present. "1,5" reads 1.5, while "1,234.5" and "1,234,5" go to ParseNumber as they are.
    if (decimalComma && number.find('.') == std::string::npos &&
        std::count(number.begin(), number.end(), ',') == 1)
        number[number.find(',')] = '.';
    const auto value = ParseNumber(number);
    if (!value) {
        reason = "the " + what + " \"" + text + "\" is not a number";
        return std::nullopt;
    }
    // A value for which IeeeToMbf gives nothing is refused here, not when the file is written.
    if (!IeeeToMbf(static_cast<float>(*value))) {
        reason = "the " + what + " " + text + " is too large for a price file";
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

std::optional<char> ReadPeriodicity(const std::string& text, std::string& reason) {
    const std::string letter = UpperCase(text);
    if (letter == "D" || letter == "W" || letter == "M") return letter[0];
    reason = "the periodicity \"" + text + "\" is not D, W or M";
    return std::nullopt;
}

std::optional<std::int32_t> ReadDate(const std::string& text, DateLayout layout,
                                     std::string& reason) {
    const auto date = ParseDate(text, layout);
    if (!date) {
        reason = "the date \"" + text + "\" does not read as " + DateLayoutName(layout);
        return std::nullopt;
    }
    // Dates are kept to 1900..2099, so 18991231 and 21000101 are refused.
    if (*date < 19000101 || *date > 20991231) {
        reason = "the date " + text + " is outside 1900-2099";
        return std::nullopt;
    }
    return date;
}

std::optional<std::string> ReadSymbol(const std::string& text, std::string& reason) {
    const std::string symbol = UpperCase(text);
    // The checks run on the uppercased text, so "ibm" is kept as IBM.
    if (symbol.empty())
        reason = "no symbol";
    else if (symbol.size() > kMaxSymbol)
        reason = "the symbol " + symbol + " is longer than the 14 characters an entry holds";
    else if (HoldsControlCharacter(symbol) || symbol.find_first_of(" ,") != std::string::npos)
        reason = "the symbol \"" + symbol + "\" holds a space, a comma or a control character";
    else
        return symbol;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ImportFileReader::Load(const std::filesystem::path& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        // The refusal goes to the batch; a preview's own batch is discarded.
        batch_.RefuseFile(path.string(), "can not be read");
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

bool ImportFileReader::ReadFile(const std::filesystem::path& path) {
    const auto text = Load(path);
    return text && ReadText(*text, path);
}

bool ImportFileReader::ReadText(const std::string& text, const std::filesystem::path& name) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::size_t firstRow = 0;
    std::string problem;
    FileLayout layout;
    if (!FindLayout(lines, firstRow, name, layout, problem)) {
        batch_.RefuseFile(name.string(), problem);
        return false;
    }
    // The name is kept once in the batch, and every row's source points at it.
    RowSource source{batch_.KeepFileName(name.string()), 0};
    for (std::size_t i = firstRow; i < lines.size(); ++i) {
        if (IsBlank(lines[i])) continue;
        // Line numbers count every line from 1, blank and skipped lines included.
        source.line = static_cast<int>(i) + 1;
        ReadRow(lines[i], layout, source);
    }
    return true;
}

bool ImportFileReader::FindHeader(const std::vector<std::string_view>& lines, std::size_t& firstRow,
                                  FileLayout& layout, std::optional<DateLayout>& headerDate,
                                  std::string& problem) const {
    // A negative skipLines counts as 0, and one past the end leaves no rows.
    std::size_t at =
        std::min(static_cast<std::size_t>(std::max(options_.skipLines, 0)), lines.size());
    while (at < lines.size() && IsBlank(lines[at])) ++at;
    firstRow = at;
    if (at == lines.size()) {
        problem = "no rows to read";
        return false;
    }
    const std::string firstSeparator = options_.separator.value_or(DetectSeparator(lines[at]));
    std::vector<std::string> first = SplitFields(lines[at], firstSeparator);
    // The export writes its header with commas whatever the rows' separator.
    if (first.size() == 1 && first[0].find(',') != std::string::npos)
        first = SplitFields(lines[at], ",");
    if (LooksLikeHeader(first)) {
        layout.header = first;
        const HeaderLayout found = DetectHeader(first);
        layout.columns = found.columns;
        headerDate = found.dateLayout;
        ++at;
        while (at < lines.size() && IsBlank(lines[at])) ++at;
    }
    firstRow = at;
    // The rows' separator is found again on the first row after the header, since the header may
    // have been split by commas alone. With no row left, the header's separator stands.
    layout.separator = options_.separator.value_or(at < lines.size() ? DetectSeparator(lines[at])
                                                                     : firstSeparator);
    // Where commas do not part fields they may be decimal commas; with a comma separator they
    // never are.
    layout.decimalComma = layout.separator != ",";
    return true;
}

bool ImportFileReader::FindLayout(const std::vector<std::string_view>& lines, std::size_t& firstRow,
                                  const std::filesystem::path& name, FileLayout& layout,
                                  std::string& problem) const {
    std::optional<DateLayout> headerDate;
    if (!FindHeader(lines, firstRow, layout, headerDate, problem)) return false;
    // Dropping what the header named leaves the --columns mapping below as the only source of
    // columns; the header text stays for that mapping to name.
    if (options_.onlyMappedColumns) layout.columns = ColumnMap{};
    if (!options_.columns.empty()) {
        const auto mapped =
            ApplyColumnMap(options_.columns, layout.header, layout.columns, problem);
        if (!mapped) return false;
        layout.columns = *mapped;
    }
    const ColumnMap& columns = layout.columns;
    const bool anyPrice = columns.Has(ImportField::Open) || columns.Has(ImportField::High) ||
                          columns.Has(ImportField::Low) || columns.Has(ImportField::Close);
    // A date column and at least one of open, high, low and close are needed.
    if (!columns.Has(ImportField::Date) || !anyPrice) {
        problem = layout.header.empty()
                      ? "no header line: give the columns, as in --columns date=1,close=2"
                      : "the header names no date or no price column: give them, as in "
                        "--columns date=DATE1,close=CLOSE_PRICE";
        return false;
    }
    if (options_.adjusted && !columns.Has(ImportField::AdjClose)) {
        problem = "adjusted prices need an Adj Close column";
        return false;
    }
    // Without a symbol option the file's stem is the symbol: "ibm.csv" gives ibm, uppercased when
    // read.
    layout.symbol = options_.symbol.empty() ? name.stem().string() : options_.symbol;
    // One symbol for the whole file: a bad one is said once, not for every row.
    if (!columns.Has(ImportField::Symbol) && !ReadSymbol(layout.symbol, problem)) {
        // The hint is added only when the symbol came from the file's name.
        problem += options_.symbol.empty() ? " (taken from the file's name): give the symbol" : "";
        return false;
    }
    // The date option wins over the header's token, and the rows' dates are read for detection
    // only when neither gives a layout.
    const auto dateLayout = options_.dateLayout ? options_.dateLayout
                            : headerDate        ? headerDate
                                                : FindDateLayout(lines, firstRow, layout, problem);
    if (!dateLayout) return false;
    layout.dateLayout = *dateLayout;
    return true;
}

std::optional<DateLayout> ImportFileReader::FindDateLayout(
    const std::vector<std::string_view>& lines, std::size_t firstRow, const FileLayout& layout,
    std::string& problem) const {
    // Only the date of each row is cut out, where the row allows it.
    const std::size_t column = *layout.columns.Column(ImportField::Date);
    std::vector<std::string> split;  // dates of rows that had to be split whole
    std::vector<std::string_view> texts;
    std::vector<std::string> fields;
    for (std::size_t i = firstRow; i < lines.size(); ++i) {
        if (IsBlank(lines[i])) continue;
        if (const auto date = PlainFieldAt(lines[i], layout.separator, column)) {
            texts.push_back(*date);
            continue;
        }
        SplitFieldsInto(lines[i], layout.separator, fields);
        split.push_back(FieldText(fields, layout.columns, ImportField::Date));
    }
    // The split dates are added only now: views into `split` taken while it still grew could be
    // left dangling when it reallocated.
    texts.insert(texts.end(), split.begin(), split.end());
    return DetectDateLayout(texts, problem);
}

void ImportFileReader::ReadRow(std::string_view line, const FileLayout& layout,
                               const RowSource& source) {
    // fields_ keeps its strings' storage from row to row.
    SplitFieldsInto(line, layout.separator, fields_);
    const std::vector<std::string>& fields = fields_;
    const ColumnMap& columns = layout.columns;
    auto text = [&](ImportField field) -> const std::string& {
        return FieldText(fields, columns, field);
    };
    std::string reason;
    const auto symbol = ReadSymbol(
        columns.Has(ImportField::Symbol) ? text(ImportField::Symbol) : layout.symbol, reason);
    // With no symbol no security is refused; the row is only named.
    if (!symbol) return batch_.RefuseRow("", source, reason);
    auto refuse = [&] { batch_.RefuseRow(*symbol, source, *symbol + ": " + reason); };

    const auto date = ReadDate(text(ImportField::Date), layout.dateLayout, reason);
    if (!date) return refuse();
    // The date goes into the bar in the store's short form; the other fields start at 0 and stay 0
    // for columns the file lacks.
    PriceBar bar{TruncateToInt(ToShortDate(*date)), 0, 0, 0, 0, 0, 0, 0};
    const struct {
        ImportField field;
        const char* what;
        float* value;
        bool price;
    } numbers[] = {
        {ImportField::Open, "open", &bar.open, true},
        {ImportField::High, "high", &bar.high, true},
        {ImportField::Low, "low", &bar.low, true},
        {ImportField::Close, "close", &bar.close, true},
        {ImportField::Volume, "volume", &bar.volume, false},
        {ImportField::OpenInterest, "open interest", &bar.openInterest, false},
    };
    // Where a price column exists its value is required; an empty volume or open interest reads as
    // 0.
    for (const auto& number : numbers) {
        if (!columns.Has(number.field)) continue;
        const auto value =
            ReadValue(text(number.field), number.what, number.price, layout.decimalComma, reason);
        if (!value) return refuse();
        *number.value = *value;
    }
    // Checked only when both columns exist, since a missing one stays 0.
    if (columns.Has(ImportField::High) && columns.Has(ImportField::Low) && bar.high < bar.low) {
        reason =
            "the high " + text(ImportField::High) + " is below the low " + text(ImportField::Low);
        return refuse();
    }
    if (columns.Has(ImportField::Time)) {
        const auto time = ReadValue(text(ImportField::Time), "time", false, false, reason);
        if (!time) return refuse();
        // An empty or zero time is a daily row; any other value refuses the row.
        if (*time != 0) {
            reason = "a time of day: intraday bars are not imported";
            return refuse();
        }
    }
    if (options_.adjusted) {
        const auto adjusted = ReadValue(text(ImportField::AdjClose), "adjusted close", true,
                                        layout.decimalComma, reason);
        if (!adjusted) return refuse();
        // A zero close has no ratio to the adjusted one; such a row stays as it is.
        if (bar.close != 0 && *adjusted != bar.close) {
            // Open, high and low are scaled by adjusted over close: a close of 100 and an adjusted
            // close of 50 give 0.5, so an open of 102 becomes 51. Volume and open interest are
            // left as read.
            const float ratio = *adjusted / bar.close;
            bar.open *= ratio;
            bar.high *= ratio;
            bar.low *= ratio;
            bar.close = *adjusted;
        }
    }
    // The periodicity option, else daily, unless a period column gives it row by row.
    char periodicity = options_.periodicity.value_or('D');
    if (columns.Has(ImportField::Period)) {
        const auto period = ReadPeriodicity(text(ImportField::Period), reason);
        if (!period) return refuse();
        periodicity = *period;
    }
    // An empty name text leaves the security's name as it is.
    batch_.Add(*symbol, text(ImportField::Name), periodicity, {bar, source});
}

FilePreview PreviewFile(const std::filesystem::path& path, const ImportOptions& options,
                        std::size_t rows) {
    ImportBatch batch;
    // The reader files into a batch of its own that is then dropped, so a preview leaves no
    // problems behind.
    ImportFileReader reader(options, batch);
    FilePreview preview;
    const auto text = reader.Load(path);
    if (!text) {
        preview.problem = "can not be read";
        return preview;
    }
    const std::vector<std::string_view> lines = SplitLines(*text);
    // FindLayout moves `at` to the first row after any header. Its result is not checked, since
    // the preview shows the layout and problem found up to a failure.
    std::size_t at = 0;
    (void)reader.FindLayout(lines, at, path, preview.layout, preview.problem);
    for (; at < lines.size() && preview.rows.size() < rows; ++at)
        if (!IsBlank(lines[at]))
            preview.rows.push_back(SplitFields(lines[at], preview.layout.separator));
    return preview;
}

std::vector<std::filesystem::path> FilesToImport(const std::filesystem::path& fileOrFolder) {
    std::error_code error;
    // A path that is not a folder, or cannot be checked, is returned as it is; one that cannot be
    // read is refused when Load reads it.
    if (!std::filesystem::is_directory(fileOrFolder, error)) return {fileOrFolder};
    std::vector<std::filesystem::path> files;
    // With the error_code overloads a folder that cannot be listed gives no files instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(fileOrFolder, error))
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    // Sorted by path, so the files are read in name order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace corvane
