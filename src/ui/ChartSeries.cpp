/*
 * Loads one security's bars for the chart through a StoreReader whose Prompt collects messages
 * instead of showing them, so a failure ends up in ChartSeries::error. ReadoutText then formats
 * one bar of the loaded series with the DisplayDate helpers.
 */
#include "ui/ChartSeries.h"

#include <algorithm>

#include "platform/Prompt.h"
#include "store/StoreReader.h"
#include "ui/DisplayDate.h"

namespace corvane {
namespace {

// Keeps the first message the reader would have shown: the one that says why.
class KeptMessage : public Prompt {
public:
    PromptAnswer Show(const std::string& text, const std::string&, PromptIcon,
                      PromptButtons) override {
        // Every prompt is answered Ok, so the reader goes on as if the user had dismissed it; only
        // the first text is kept.
        if (text_.empty()) text_ = text;
        return PromptAnswer::Ok;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace

ChartSeries ReadChartSeries(const std::filesystem::path& directory, const std::string& symbol) {
    ChartSeries series;
    // Symbols starting with '$' show 5 decimals; all others, and an empty symbol, show 2.
    series.decimals = !symbol.empty() && symbol.front() == '$' ? 5 : 2;
    KeptMessage message;
    StoreReader reader(message);
    if (reader.Open(directory) != Result::Ok) {
        // A fallback text covers a failure that produced no message.
        series.error = message.Text().empty() ? "The directory cannot be read." : message.Text();
        return series;
    }
    if (reader.ReadBarsBySymbol(symbol, series.bars) != Result::Ok) {
        // Bars are cleared on failure so the chart never draws a partial read; periodicity and
        // layout still come from the open reader.
        series.bars.clear();
        series.error = message.Text().empty() ? "The price file cannot be read." : message.Text();
    }
    series.periodicity = reader.GetPeriodicity();
    series.intraday = reader.GetLayout().HasTime();
    reader.Close();
    series.hasVolume = std::any_of(series.bars.begin(), series.bars.end(),
                                   [](const PriceBar& bar) { return bar.volume > 0; });
    return series;
}

std::string ReadoutText(const ChartSeries& series, std::size_t index) {
    // An index past the bars gives an empty line. Prices go through PriceCellText, which prints
    // their absolute value.
    if (index >= series.bars.size()) return {};
    const PriceBar& bar = series.bars[index];
    std::string text = FormatDisplayDate(bar.date);
    if (series.intraday) text += " " + FormatDisplayTime(bar.time);
    text += "  O " + PriceCellText(bar.open, series.decimals);
    text += "  H " + PriceCellText(bar.high, series.decimals);
    text += "  L " + PriceCellText(bar.low, series.decimals);
    text += "  C " + PriceCellText(bar.close, series.decimals);
    if (series.hasVolume) text += "  V " + VolumeCellText(bar.volume);
    return text;
}

}  // namespace corvane
