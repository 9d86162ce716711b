#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/ColumnMap.h"
#include "import/ImportBatch.h"
#include "import/ImportOptions.h"

namespace corvane {

// How one file's rows are laid out, as found from its first lines and the
// options.
struct FileLayout {
    std::string separator;
    bool decimalComma = false;        // "1,5" is 1.5 where the comma parts no fields
    std::vector<std::string> header;  // empty when the file has none
    ColumnMap columns;
    DateLayout dateLayout = DateLayout::YearMonthDay;
    std::string symbol;  // for rows without a symbol column
};

// Reads the rows of text files into an ImportBatch: one row a bar, a bad
// row named with its file, line and reason.
class ImportFileReader {
public:
    ImportFileReader(const ImportOptions& options, ImportBatch& batch)
        : options_(options), batch_(batch) {}

    // False, with the reason in the batch, when the file cannot be read or
    // its layout cannot be found; its rows then count for nothing.
    bool ReadFile(const std::filesystem::path& path);
    // The same for text in hand; `name` stands for the file in messages and
    // gives the symbol of a file without a symbol column.
    bool ReadText(const std::string& text, const std::filesystem::path& name);
    // The text of a file; nothing, with the reason in the batch, when it
    // cannot be read.
    std::optional<std::string> Load(const std::filesystem::path& path);

    // The layout of the text's rows, without reading them; false, with
    // `problem` set, when it cannot be found, and `layout` holds what was
    // found up to there (the header, the separator, the columns).
    bool FindLayout(const std::vector<std::string_view>& lines, std::size_t& firstRow,
                    const std::filesystem::path& name, FileLayout& layout,
                    std::string& problem) const;

private:
    // The header line where there is one, the columns it names and the
    // separator of the rows; false when no line is left to read.
    bool FindHeader(const std::vector<std::string_view>& lines, std::size_t& firstRow,
                    FileLayout& layout, std::optional<DateLayout>& headerDate,
                    std::string& problem) const;
    std::optional<DateLayout> FindDateLayout(const std::vector<std::string_view>& lines,
                                             std::size_t firstRow, const FileLayout& layout,
                                             std::string& problem) const;
    void ReadRow(std::string_view line, const FileLayout& layout, const RowSource& source);

    const ImportOptions& options_;
    ImportBatch& batch_;
    std::vector<std::string> fields_;  // of the row read last, reused
};

// The start of a file as an import would read it, for a preview.
struct FilePreview {
    FileLayout layout;                           // as far as it was found
    std::string problem;                         // why the rows cannot be read
    std::vector<std::vector<std::string>> rows;  // the first rows' fields, header left out
};
FilePreview PreviewFile(const std::filesystem::path& path, const ImportOptions& options,
                        std::size_t rows);

// The files an argument names: every regular file of a folder, in name
// order, or the file itself.
std::vector<std::filesystem::path> FilesToImport(const std::filesystem::path& fileOrFolder);

}  // namespace corvane
