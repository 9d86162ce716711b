// Feeds fuzzed text to every reader of the quote services' answers.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "download/DayQuoteSource.h"
#include "download/ForexSource.h"
#include "download/HistorySource.h"
#include "platform/HttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace corvane;
    FuzzedDataProvider data(bytes, size);
    // The first bytes pick the start value and the flag; all the rest is the text, split once into
    // lines that every reader below receives unchanged.
    const std::int32_t start = data.ConsumeIntegral<std::int32_t>();
    const bool lowEntry = data.ConsumeBool();
    const std::string text = data.ConsumeRemainingBytesAsString();
    const std::vector<std::string> lines = SplitLines(text);

    int adjusted = 0;
    // Each page is read once as a stock history and once as a forex one, and each of its rows is
    // turned into a bar with the same adjusted variable.
    for (bool forex : {false, true}) {
        const HistoryPage page = ReadHistoryResponse(lines, start, forex);
        for (const HistoryRow& row : page.rows) (void)RowToBar(row, adjusted);
    }
    for (const std::string& line : lines) {
        (void)ParseRowDate(line);
        (void)ReshapeForexLine(line);
        (void)ParseQuoteLine(line, lowEntry);
    }
    (void)ParseIndexPage(lines, lowEntry, 2005);
    return 0;
}
