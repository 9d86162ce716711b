#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "import/ImportDate.h"

namespace corvane {

// What a column of an imported file holds.
enum class ImportField {
    Symbol,
    Name,
    Period,
    Date,
    Time,
    Open,
    High,
    Low,
    Close,
    AdjClose,
    Volume,
    OpenInterest,
};
inline constexpr std::size_t kImportFieldCount = 12;

// The word a column map and the dialog use for a field: "symbol", "adjclose", "oi", ...
std::string ImportFieldName(ImportField field);
std::optional<ImportField> ParseImportFieldName(const std::string& name);

// Which column (from 0) holds each field.
class ColumnMap {
public:
    std::optional<std::size_t> Column(ImportField field) const {
        return columns_[static_cast<std::size_t>(field)];
    }
    bool Has(ImportField field) const { return Column(field).has_value(); }
    void Set(ImportField field, std::optional<std::size_t> column) {
        columns_[static_cast<std::size_t>(field)] = column;
    }
    // The field of a column, if any.
    std::optional<ImportField> FieldAt(std::size_t column) const;

private:
    std::array<std::optional<std::size_t>, kImportFieldCount> columns_{};
};

// What a header line says: the columns it names, and the date layout when
// it is one the export writes ("<MM/DD/YYYY>").
struct HeaderLayout {
    ColumnMap columns;
    std::optional<DateLayout> dateLayout;
};

// Whether a first line is a header: none of its fields begins as a number or
// a date does.
bool LooksLikeHeader(const std::vector<std::string>& fields);
// The columns a header names: the MetaStock ASCII names ("<TICKER>",
// "<DTYYYYMMDD>", "<VOL>", ...), the export's date tokens, and the usual
// English names (Symbol, Ticker, Date, Adj Close, Open Interest, OI, ...) in
// any case, with or without spaces. The first column of a field counts.
HeaderLayout DetectHeader(const std::vector<std::string>& header);

// The user's map, "FIELD=COLUMN,...": COLUMN is a header name (case and
// spaces around it ignored) or a number from 1. Applied over `columns`, so
// fields it leaves out stay as the header gave them. Nothing, and `problem`
// set, for a map that does not read or names a column the header lacks.
std::optional<ColumnMap> ApplyColumnMap(const std::string& map,
                                        const std::vector<std::string>& header, ColumnMap columns,
                                        std::string& problem);

}  // namespace corvane
