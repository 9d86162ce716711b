// Reads fuzzed text as an import file under several settings. Whatever the
// text, every bar taken has a date of 1900-2099, and each security's bars are
// in date order, one a date.
#include <cstdlib>
#include <string>

#include "import/ImportBatch.h"
#include "import/ImportFileReader.h"
#include "store/Coding.h"

namespace {

using namespace corvane;

std::vector<ImportOptions> Settings() {
    std::vector<ImportOptions> settings(4);
    settings[1].columns = "symbol=1,date=2,open=3,high=4,low=5,close=6,volume=7";
    settings[2].separator = ";";
    settings[2].dateLayout = DateLayout::DayMonthYear;
    settings[3].skipLines = 1;
    settings[3].adjusted = true;
    settings[3].periodicity = 'W';
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const std::vector<ImportOptions> settings = Settings();
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    for (const ImportOptions& options : settings) {
        ImportBatch batch;
        ImportFileReader reader(options, batch);
        (void)reader.ReadText(text, "FUZZ.csv");
        batch.SortAndDropDuplicates();
        for (const SecurityRows& security : batch.Securities()) {
            std::int32_t previous = 0;
            for (const ImportedBar& row : security.bars) {
                const std::int32_t date = ToLongDate(row.bar.date);
                if (date < 19000101 || date > 20991231 || date <= previous) std::abort();
                previous = date;
            }
        }
    }
    return 0;
}
