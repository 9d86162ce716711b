/*
 * Turns header lines and a user's column map into a ColumnMap, the zero-based column of each
 * ImportField. Every comparison goes through Folded, so names match in any case and with spaces
 * removed. DetectHeader fills the map from header names and date tokens. ApplyColumnMap then lays
 * the user's pairs over that result, taking a column away from any field the header had put there.
 */
#include "import/ColumnMap.h"

#include <cctype>
#include <utility>

#include "import/TextFields.h"

namespace corvane {
namespace {

// Indexed by the enum's value, so the order here must follow ImportField's order.
constexpr std::array<const char*, kImportFieldCount> kFieldNames = {
    "symbol", "name", "period", "date",     "time",   "open",
    "high",   "low",  "close",  "adjclose", "volume", "oi"};

// Header names as compared: lower case, without spaces.
std::string Folded(const std::string& text) {
    std::string folded;
    // Only the space character is removed: "Adj Close" folds to "adjclose", while a tab stays in.
    for (const char c : text)
        if (c != ' ') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

const std::pair<const char*, ImportField> kHeaderNames[] = {
    {"<ticker>", ImportField::Symbol},
    {"<name>", ImportField::Name},
    {"<per>", ImportField::Period},
    {"<dtyyyymmdd>", ImportField::Date},
    {"<date>", ImportField::Date},
    {"<time>", ImportField::Time},
    {"<open>", ImportField::Open},
    {"<high>", ImportField::High},
    {"<low>", ImportField::Low},
    {"<close>", ImportField::Close},
    {"<vol>", ImportField::Volume},
    {"<openint>", ImportField::OpenInterest},
    {"symbol", ImportField::Symbol},
    {"ticker", ImportField::Symbol},
    {"name", ImportField::Name},
    {"per", ImportField::Period},
    {"period", ImportField::Period},
    {"periodicity", ImportField::Period},
    {"date", ImportField::Date},
    {"time", ImportField::Time},
    {"open", ImportField::Open},
    {"high", ImportField::High},
    {"low", ImportField::Low},
    {"close", ImportField::Close},
    {"adjclose", ImportField::AdjClose},
    {"adjustedclose", ImportField::AdjClose},
    {"volume", ImportField::Volume},
    {"vol", ImportField::Volume},
    {"openinterest", ImportField::OpenInterest},
    {"oi", ImportField::OpenInterest},
};

std::optional<ImportField> FieldOfName(const std::string& name) {
    const std::string folded = Folded(name);
    for (const auto& [text, field] : kHeaderNames)
        if (folded == text) return field;
    return std::nullopt;
}

// The column a map names: a number from 1, or a header name.
std::optional<std::size_t> FindColumn(const std::string& column,
                                      const std::vector<std::string>& header) {
    const auto number = ParseNumber(column);
    // A whole number from 1 to 10000 is a position, so "3" gives column 2. "0", "2.5" or a larger
    // number fall through to the header search.
    if (number && *number >= 1 && *number <= 10000 && *number == static_cast<int>(*number))
        return static_cast<std::size_t>(*number) - 1;
    const std::string folded = Folded(column);
    // The first header column whose folded name matches wins.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (Folded(header[i]) == folded) return i;
    return std::nullopt;
}

}  // namespace

std::string ImportFieldName(ImportField field) {
    // at() throws std::out_of_range for a value past the table.
    return kFieldNames.at(static_cast<std::size_t>(field));
}

std::optional<ImportField> ParseImportFieldName(const std::string& name) {
    const std::string folded = Folded(name);
    for (std::size_t i = 0; i < kFieldNames.size(); ++i)
        if (folded == kFieldNames[i]) return static_cast<ImportField>(i);
    return std::nullopt;
}

std::optional<ImportField> ColumnMap::FieldAt(std::size_t column) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == column) return static_cast<ImportField>(i);
    return std::nullopt;
}

bool LooksLikeHeader(const std::vector<std::string>& fields) {
    // Every row has a date or a price, and those begin with a digit or a sign.
    for (const std::string& field : fields)
        if (!field.empty() && (std::isdigit(static_cast<unsigned char>(field[0])) ||
                               field[0] == '-' || field[0] == '+' || field[0] == '.'))
            return false;
    return true;
}

HeaderLayout DetectHeader(const std::vector<std::string>& header) {
    HeaderLayout layout;
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::optional<ImportField> field = FieldOfName(header[i]);
        // A date-layout token marks its column as the date even when its name matched no field or
        // matched another one.
        const auto dateLayout = DateLayoutOfToken(header[i]);
        if (dateLayout) field = ImportField::Date;
        // The first column of a field keeps it. Later columns for that field, and their date
        // layouts, are skipped.
        if (!field || layout.columns.Has(*field)) continue;
        layout.columns.Set(*field, i);
        if (dateLayout) layout.dateLayout = dateLayout;
    }
    return layout;
}

std::optional<ColumnMap> ApplyColumnMap(const std::string& map,
                                        const std::vector<std::string>& header, ColumnMap columns,
                                        std::string& problem) {
    for (const std::string& pair : SplitFields(map, ",")) {
        const std::size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        const auto field = ParseImportFieldName(name);
        // Without '=' the whole pair is the name, so a bare field word such as "close" is refused
        // here too.
        if (equals == std::string::npos || !field) {
            problem = "\"" + pair +
                      "\" is not FIELD=COLUMN with FIELD one of symbol, name, "
                      "period, date, time, open, high, low, close, adjclose, "
                      "volume, oi";
            return std::nullopt;
        }
        const std::string column = pair.substr(equals + 1);
        const auto index = FindColumn(column, header);
        if (!index) {
            problem = "the column \"" + column + "\" of " + name + " is not in the header";
            return std::nullopt;
        }
        // A column holds one field: the map's choice takes it from the header's.
        if (const auto previous = columns.FieldAt(*index)) columns.Set(*previous, std::nullopt);
        columns.Set(*field, *index);
    }
    // Pairs apply in order, so a later pair for a field overrides an earlier one.
    return columns;
}

}  // namespace corvane
