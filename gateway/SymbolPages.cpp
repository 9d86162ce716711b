/*
 * Builds the browser pages for one symbol's daily bars: a candlestick chart page, a key statistics
 * page, and a 404 page for an unknown symbol. The chart page chooses its window, the bars after
 * the date kChartMonths before the last bar, with FirstAfter. ChartSvg then draws layers in order:
 * the price grid and axis, the month dividers, the volume pane, the candles, and the frames last,
 * so that they sit on top. The candles and volume bars use the same slot arithmetic, so each
 * volume bar lines up under its candle. The statistics page computes KeyFigures once and renders
 * rows whose figures carry fixed ids. Both pages add DemoNote and link to each other. Every
 * function reads bars.back() and binary-searches by date, so it needs at least one bar, sorted
 * oldest first.
 */
#include "gateway/SymbolPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gateway/CivilDate.h"
#include "gateway/TextFormat.h"

namespace corvane::gateway {
namespace {

// Placed inline in every page head, so a page needs no other request for its styling.
constexpr const char* kStyle =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;margin:20px 24px;color:#1f2328;"
    "background:#fff;max-width:1130px}"
    "h1{font-size:22px;margin:0 0 6px}"
    "p{margin:0 0 10px;line-height:1.4}"
    ".sub{color:#57606a}"
    ".demo{background:#fff8e1;border:1px solid #d4a72c;border-radius:4px;padding:8px 12px}"
    "svg{display:block;max-width:100%;height:auto;margin:4px 0 8px}"
    "table{border-collapse:collapse;margin:4px 0 12px}"
    "th,td{padding:6px 14px;border-bottom:1px solid #d8dee4;text-align:left;"
    "vertical-align:top}"
    "th{font-weight:600;white-space:nowrap}"
    "td.figure{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}"
    "td.note{color:#57606a}";

// The drawing's frame, in SVG user units: the price pane on top, a row of
// date labels, the volume pane below, and the right margin for the axis.
constexpr double kWidth = 1100, kHeight = 562;
// The plot is 962 units wide. The axis labels and the last-close box use the remaining 128 units
// on the right.
constexpr double kPlotLeft = 10, kPlotRight = 972;
// The price pane is 380 units tall. Scale maps prices into this band.
constexpr double kPriceTop = 12, kPriceBottom = 392;
// Baseline of the month labels, in the gap between the price pane and the volume pane.
constexpr double kDateRowY = 412;
// The volume pane is 120 units tall. Bars rise from its bottom edge.
constexpr double kVolumeTop = 426, kVolumeBottom = 546;
// Axis text starts 8 units past the plot's right edge.
constexpr double kAxisTextX = kPlotRight + 8;
// Date labels closer than this would run into each other.
constexpr double kMinLabelGap = 72;

// Shared by the candles and the volume bars, so a bar's colour matches its candle.
constexpr const char* kUpColour = "#1a7f37";
constexpr const char* kDownColour = "#cf222e";

// Escapes the title itself, so callers pass the raw symbol.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
           HtmlEscape(title) + "</title><style>" + kStyle + "</style></head><body>\n";
}

constexpr const char* kTail = "</body></html>\n";

// SVG coordinates with one decimal: enough for a screen, short to send.
std::string Coord(double value) {
    // "%.1f" rounds to one decimal, so 12.345 is written as "12.3".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The sign is dropped because DemoNote states the direction in words. Days are truncated to whole
// weeks: 13 days gives "1 week", and 6 days gives "0 weeks".
std::string Weeks(int days) {
    const int weeks = std::abs(days) / 7;
    return Thousands(weeks) + (weeks == 1 ? " week" : " weeks");
}

// Returns nothing unless the subject is demo data.
std::string DemoNote(const PageSubject& subject) {
    if (!subject.demo) return "";
    const std::string symbol = "<b>" + HtmlEscape(subject.symbol) + "</b>";
    // Bars are shown shifted forward by shiftDays, so subtracting the shift gives the trading
    // date: a last bar shown on 20240614 with a shift of 14 was traded on 20240531.
    const std::int32_t lastTraded = AddDays(subject.bars.back().date, -subject.shiftDays);
    std::string where;
    if (subject.shiftDays > 0)
        where = "every bar of " + symbol + " is shown " + Weeks(subject.shiftDays) +
                " after the day it was traded";
    else if (subject.shiftDays < 0)
        where = "every bar of " + symbol + " is shown " + Weeks(subject.shiftDays) +
                " before the day it was traded";
    else
        where = "the history of " + symbol +
                " already ends in the last week, so its bars keep "
                "the days they were traded";
    return "<p class=\"demo\"><strong>Demo data.</strong> These are historical prices replayed "
           "on shifted dates, not current market prices: " +
           where + " (the last one on " + DayAndDate(lastTraded) + ").</p>\n";
}

std::string PageLink(const char* path, const std::string& symbol, const char* text) {
    // The symbol is percent-encoded for the query first, then escaped for the attribute that holds
    // the link.
    return "<a href=\"" + std::string(path) + "?s=" + HtmlEscape(PercentEncode(symbol)) + "\">" +
           text + "</a>";
}

// The position of the first bar dated after `date`.
std::size_t FirstAfter(const std::vector<DailyBar>& bars, std::int32_t date) {
    // upper_bound needs bars sorted by date. With dates 1, 5, 5, 9 and date 5, it returns 3. When
    // no bar is later, it returns bars.size().
    return static_cast<std::size_t>(
        std::upper_bound(bars.begin(), bars.end(), date,
                         [](std::int32_t d, const DailyBar& bar) { return d < bar.date; }) -
        bars.begin());
}

// The position of the first bar dated `date` or later.
std::size_t FirstFrom(const std::vector<DailyBar>& bars, std::int32_t date) {
    // lower_bound on the same dates 1, 5, 5, 9 with date 5 returns 1.
    return static_cast<std::size_t>(
        std::lower_bound(bars.begin(), bars.end(), date,
                         [](const DailyBar& bar, std::int32_t d) { return bar.date < d; }) -
        bars.begin());
}

// Axis steps of 1, 2, 2.5 or 5 times a power of ten, about `wanted` of them
// over the range, with the decimals a label needs to tell them apart.
struct Ticks {
    // Tick values rise from the first multiple of the step at or above the low.
    std::vector<double> values;
    // The number of decimals that separates adjacent ticks, never fewer than the minimum
    // requested.
    int decimals = 2;
};

// Low 97.3, high 112.8 and 7 wanted give a span of 15.5, a raw step of 2.214 and a power of 1.
// Factors 1 and 2 are too small, so the step is 2.5, and the ticks are 97.5, 100, ... 112.5. A
// span that is zero, negative or not finite gives no ticks.
Ticks NiceTicks(double low, double high, int wanted, int minDecimals) {
    Ticks ticks;
    const double span = high - low;
    if (!(span > 0) || !std::isfinite(span)) return ticks;
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Used when the raw step is above five times the power: a raw step of 6 becomes 10.
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 2.5, 5.0})
        if (factor * power >= raw) {
            step = factor * power;
            break;
        }
    ticks.decimals = minDecimals;
    // Adds decimals until the step is whole at that scale: a step of 0.25 with a minimum of 0
    // needs 2. The count stops at 9.
    while (ticks.decimals < 9 && std::abs(step * std::pow(10.0, ticks.decimals) -
                                          std::round(step * std::pow(10.0, ticks.decimals))) > 1e-6)
        ++ticks.decimals;
    // Counted, not summed: a step too small to change a huge price would
    // otherwise never reach the top.
    const double first = std::ceil(low / step) * step;
    // Stops after at most 4*wanted+1 ticks.
    for (int k = 0; k <= 4 * wanted; ++k) {
        const double value = first + k * step;
        // The small tolerance keeps a top tick that equals `high` but lands a rounding error above
        // it.
        if (value > high + step * 1e-9) break;
        ticks.values.push_back(value);
    }
    return ticks;
}

// Maps values onto a vertical stretch of the drawing, `low` at the bottom.
struct Scale {
    double low, high, top, bottom;
    // With low 100, high 200, top 12 and bottom 392, the value 150 maps to 392 - 0.5*380 = 202. A
    // flat range puts every value at the middle of the band.
    double Y(double value) const {
        return high > low ? bottom - (value - low) / (high - low) * (bottom - top)
                          : (top + bottom) / 2;
    }
};

// The range starts from the first bar's low and high. Opens and closes are included too, so a bar
// whose open or close lies outside its own low and high still fits.
Scale PriceScale(const std::vector<DailyBar>& bars, std::size_t first) {
    double low = bars[first].low, high = bars[first].high;
    for (std::size_t i = first; i < bars.size(); ++i) {
        low = std::min({low, bars[i].low, bars[i].open, bars[i].close});
        high = std::max({high, bars[i].high, bars[i].open, bars[i].close});
    }
    // A little room above and below, so no wick touches the frame.
    const double margin = high > low ? (high - low) * 0.04 : std::max(std::abs(high) * 0.01, 0.01);
    return {low - margin, high + margin, kPriceTop, kPriceBottom};
}

// Grid lines and labels at round prices, and the last close marked on the
// axis; a round label that the mark would cover is left out.
std::string PriceAxis(const Scale& scale, double lastClose, int decimals) {
    const Ticks ticks = NiceTicks(scale.low, scale.high, 7, 2);
    const double lastY = scale.Y(lastClose);
    std::string svg = "<g class=\"price-axis\" font-size=\"12\" fill=\"#57606a\">\n";
    for (double value : ticks.values) {
        const double y = scale.Y(value);
        svg += "<line x1=\"" + Coord(kPlotLeft) + "\" x2=\"" + Coord(kPlotRight) + "\" y1=\"" +
               Coord(y) + "\" y2=\"" + Coord(y) + "\" stroke=\"#eaeef2\"/>";
        // The last-close box is 16 units tall, so a round label within 16 units of it is dropped;
        // its grid line is still drawn.
        if (std::abs(y - lastY) < 16) continue;
        svg += "<text x=\"" + Coord(kAxisTextX) + "\" y=\"" + Coord(y + 4) + "\">" +
               Fixed(value, ticks.decimals) + "</text>\n";
    }
    // Uses whichever is finer, the price's decimals or the ticks' decimals, so the mark is never
    // rounder than the labels beside it.
    const std::string text = Fixed(lastClose, std::max(decimals, ticks.decimals));
    // The box widens with the text at 7.5 units per character plus 12: "123.45" gives 57.
    svg += "<rect class=\"last-close\" x=\"" + Coord(kPlotRight + 2) + "\" y=\"" +
           Coord(lastY - 8) + "\" width=\"" + Coord(12 + 7.5 * static_cast<double>(text.size())) +
           "\" height=\"16\" rx=\"2\" fill=\"#24292f\"/>";
    svg += "<text x=\"" + Coord(kAxisTextX) + "\" y=\"" + Coord(lastY + 4) +
           "\" fill=\"#ffffff\" font-weight=\"bold\">" + text + "</text>\n";
    return svg + "</g>\n";
}

// Two decimals, or four for a price under 2 such as a currency pair's, whose
// moves would not show at two.
int PriceDecimals(const std::vector<DailyBar>& bars) {
    // Based only on the last close: 1.0845 gives 4 decimals, 150.2 gives 2.
    return std::abs(bars.back().close) < 2 ? 4 : 2;
}

bool Up(const DailyBar& bar) {
    // A bar that closes at its open counts as up and is drawn hollow green.
    return bar.close >= bar.open;
}

std::string Candles(const std::vector<DailyBar>& bars, std::size_t first, const Scale& scale,
                    int decimals) {
    // 250 bars in the window give a slot of 962/250 = 3.848, and a body of 0.7 of that, 2.69, kept
    // within 1..16.
    const double slot = (kPlotRight - kPlotLeft) / static_cast<double>(bars.size() - first);
    const double body = std::clamp(slot * 0.7, 1.0, 16.0);
    std::string svg = "<g class=\"candles\" stroke-width=\"1.2\">\n";
    for (std::size_t i = first; i < bars.size(); ++i) {
        const DailyBar& bar = bars[i];
        // Each candle sits at the centre of its slot.
        const double x = kPlotLeft + (static_cast<double>(i - first) + 0.5) * slot;
        const char* colour = Up(bar) ? kUpColour : kDownColour;
        const double top = scale.Y(std::max(bar.open, bar.close));
        // A bar whose open equals its close still gets a body one unit tall, so it stays visible.
        const double height = std::max(scale.Y(std::min(bar.open, bar.close)) - top, 1.0);
        svg += "<line x1=\"" + Coord(x) + "\" x2=\"" + Coord(x) + "\" y1=\"" +
               Coord(scale.Y(bar.high)) + "\" y2=\"" + Coord(scale.Y(bar.low)) + "\" stroke=\"" +
               colour + "\"/>";
        // Up candles hollow, down candles filled: clear in colour and in grey alike.
        svg += "<rect class=\"candle " + std::string(Up(bar) ? "up" : "down") + "\" x=\"" +
               Coord(x - body / 2) + "\" y=\"" + Coord(top) + "\" width=\"" + Coord(body) +
               "\" height=\"" + Coord(height) + "\" stroke=\"" + colour + "\" fill=\"" +
               (Up(bar) ? "#ffffff" : colour) + "\"><title>" + DayAndDate(bar.date) + "  O " +
               Fixed(bar.open, decimals) + "  H " + Fixed(bar.high, decimals) + "  L " +
               Fixed(bar.low, decimals) + "  C " + Fixed(bar.close, decimals) + "  V " +
               WholeThousands(bar.volume) + "</title></rect>\n";
    }
    return svg + "</g>\n";
}

std::string Volumes(const std::vector<DailyBar>& bars, std::size_t first) {
    double most = 0;
    // The tallest volume in the window sets the pane's scale.
    for (std::size_t i = first; i < bars.size(); ++i) most = std::max(most, bars[i].volume);
    std::string svg = "<g class=\"volume\" font-size=\"12\" fill=\"#57606a\">\n";
    svg +=
        "<text x=\"" + Coord(kAxisTextX) + "\" y=\"" + Coord(kVolumeBottom) + "\">Volume</text>\n";
    // With no positive volume there is nothing to scale, so the pane shows a note instead of bars.
    if (!(most > 0) || !std::isfinite(most)) {
        svg += "<text x=\"" + Coord((kPlotLeft + kPlotRight) / 2) + "\" y=\"" +
               Coord((kVolumeTop + kVolumeBottom) / 2 + 4) +
               "\" text-anchor=\"middle\">No volume in the data</text>\n";
        return svg + "</g>\n";
    }
    // The top of the scale sits 5% above the largest volume, so the tallest bar stops short of the
    // frame.
    const Scale scale{0, most * 1.05, kVolumeTop, kVolumeBottom};
    for (double value : NiceTicks(0, most, 4, 0).values) {
        // The zero tick lies on the pane's bottom edge and needs no line.
        if (value <= 0) continue;
        const std::string y = Coord(scale.Y(value));
        svg += "<line x1=\"" + Coord(kPlotLeft) + "\" x2=\"" + Coord(kPlotRight) + "\" y1=\"" + y +
               "\" y2=\"" + y + "\" stroke=\"#eaeef2\"/>";
        svg += "<text x=\"" + Coord(kAxisTextX) + "\" y=\"" + Coord(scale.Y(value) + 4) + "\">" +
               WholeThousands(value) + "</text>\n";
    }
    const double slot = (kPlotRight - kPlotLeft) / static_cast<double>(bars.size() - first);
    const double width = std::clamp(slot * 0.7, 1.0, 16.0);
    for (std::size_t i = first; i < bars.size(); ++i) {
        const double x = kPlotLeft + (static_cast<double>(i - first) + 0.5) * slot;
        // A negative volume is drawn as zero, so its bar has no height.
        const double top = scale.Y(std::max(bars[i].volume, 0.0));
        svg += "<rect class=\"vol\" x=\"" + Coord(x - width / 2) + "\" y=\"" + Coord(top) +
               "\" width=\"" + Coord(width) + "\" height=\"" + Coord(kVolumeBottom - top) +
               "\" fill=\"" + (Up(bars[i]) ? kUpColour : kDownColour) +
               "\" fill-opacity=\"0.55\"/>\n";
    }
    return svg + "</g>\n";
}

// A line and a label where each month starts; the first bar is labelled with
// its day when no month starts in the window, so a short history has a date too.
std::string DateLabels(const std::vector<DailyBar>& bars, std::size_t first) {
    // Dividers use the same slot as the candles. They sit at slot edges, without the half-slot
    // offset, so a line falls between a month's last bar and the next month's first bar.
    const double slot = (kPlotRight - kPlotLeft) / static_cast<double>(bars.size() - first);
    std::string svg = "<g class=\"dates\" font-size=\"12\" fill=\"#57606a\">\n";
    double lastLabel = -1e9;
    for (std::size_t i = first + 1; i < bars.size(); ++i) {
        // Dividing by 100 keeps YYYYMM, so a change in it marks the first bar of a new month.
        if (bars[i].date / 100 == bars[i - 1].date / 100) continue;
        const double x = kPlotLeft + static_cast<double>(i - first) * slot;
        svg += "<line x1=\"" + Coord(x) + "\" x2=\"" + Coord(x) + "\" y1=\"" + Coord(kPriceTop) +
               "\" y2=\"" + Coord(kVolumeBottom) +
               "\" stroke=\"#d0d7de\" stroke-dasharray=\"3 3\"/>";
        // The divider line is still drawn; only its label is skipped when it falls within 72 units
        // of the previous label or within 36 units of either side of the plot.
        if (x - lastLabel < kMinLabelGap || x < kPlotLeft + kMinLabelGap / 2 ||
            x > kPlotRight - kMinLabelGap / 2)
            continue;
        svg += "<text x=\"" + Coord(x) + "\" y=\"" + Coord(kDateRowY) +
               "\" text-anchor=\"middle\">" + MonthYear(bars[i].date) + "</text>\n";
        lastLabel = x;
    }
    // lastLabel is still -1e9 only when no label was placed, because any placed label is at least
    // 46.
    if (lastLabel < 0)
        svg += "<text x=\"" + Coord(kPlotLeft) + "\" y=\"" + Coord(kDateRowY) + "\">" +
               LongDate(bars[first].date) + "</text>\n";
    return svg + "</g>\n";
}

// Layers are drawn in this order, so later layers cover earlier ones: a white background, the
// grid, the dates, the volume, the candles, then the frames.
std::string ChartSvg(const PageSubject& subject, std::size_t first) {
    const std::vector<DailyBar>& bars = subject.bars;
    const Scale scale = PriceScale(bars, first);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Coord(kWidth) +
                      "\" height=\"" + Coord(kHeight) + "\" viewBox=\"0 0 " + Coord(kWidth) + " " +
                      Coord(kHeight) + "\" role=\"img\" aria-label=\"Daily candles of " +
                      HtmlEscape(subject.symbol) + "\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Coord(kWidth) + "\" height=\"" + Coord(kHeight) +
           "\" fill=\"#ffffff\"/>\n";
    const int decimals = PriceDecimals(bars);
    svg += PriceAxis(scale, bars.back().close, decimals);
    svg += DateLabels(bars, first);
    svg += Volumes(bars, first);
    svg += Candles(bars, first, scale, decimals);
    // One frame is drawn for each pane, with the bottom edge that matches its top.
    for (double top : {kPriceTop, kVolumeTop}) {
        const double bottom = top == kPriceTop ? kPriceBottom : kVolumeBottom;
        svg += "<rect x=\"" + Coord(kPlotLeft) + "\" y=\"" + Coord(top) + "\" width=\"" +
               Coord(kPlotRight - kPlotLeft) + "\" height=\"" + Coord(bottom - top) +
               "\" fill=\"none\" stroke=\"#8c959f\"/>\n";
    }
    return svg + "</svg>\n";
}

// What the statistics page shows, each over its stated window of bars.
struct KeyFigures {
    // Always the newest bar.
    const DailyBar* last = nullptr;
    // Null when only one bar is held.
    const DailyBar* previous = nullptr;
    // First date of the range window, which ends on the last bar's date.
    std::int32_t rangeFrom = 0;
    // Ties keep the earliest bar, because only a strictly lower low replaces it.
    const DailyBar* lowest = nullptr;
    // Likewise, only a strictly higher high replaces the current bar.
    const DailyBar* highest = nullptr;
    std::int32_t volumeFrom = 0;  // date of the first bar averaged
    // Bars averaged; also the divisor of averageVolume.
    std::size_t volumeBars = 0;
    double averageVolume = 0;
    int decimals = 2;  // of every price
};

// rangeFrom goes back kRangeWeeks*7-1 days, so the window covers exactly kRangeWeeks*7 calendar
// days including the last one: with 2 weeks, the last date and the 13 days before it.
KeyFigures Figures(const std::vector<DailyBar>& bars) {
    KeyFigures figures;
    figures.last = &bars.back();
    figures.decimals = PriceDecimals(bars);
    if (bars.size() > 1) figures.previous = &bars[bars.size() - 2];
    figures.rangeFrom = AddDays(figures.last->date, -(kRangeWeeks * 7 - 1));
    for (std::size_t i = FirstFrom(bars, figures.rangeFrom); i < bars.size(); ++i) {
        if (figures.lowest == nullptr || bars[i].low < figures.lowest->low)
            figures.lowest = &bars[i];
        if (figures.highest == nullptr || bars[i].high > figures.highest->high)
            figures.highest = &bars[i];
    }
    // FirstAfter leaves out a bar dated exactly kAverageVolumeMonths months before the last bar,
    // so the average starts the day after that date.
    const std::size_t first =
        FirstAfter(bars, MonthsBefore(figures.last->date, kAverageVolumeMonths));
    double total = 0;
    for (std::size_t i = first; i < bars.size(); ++i) total += bars[i].volume;
    figures.volumeFrom = bars[first].date;
    figures.volumeBars = bars.size() - first;
    figures.averageVolume = total / static_cast<double>(figures.volumeBars);
    return figures;
}

// Picks the singular form only for a count of exactly 1; 0 takes the plural.
const char* BarsWord(std::size_t count, const char* one, const char* more) {
    return count == 1 ? one : more;
}

// Adds '+' unless the text is negative, or consists only of '0', '.' and ',', so an unchanged
// price shows no sign.
std::string Signed(double value, int decimals) {
    const std::string text = Fixed(value, decimals);
    return text.front() == '-' || text.find_first_not_of("0.,") == std::string::npos ? text
                                                                                     : "+" + text;
}

// Each figure gets a fixed id, so a figure can be found in the page markup by that id.
std::string Figure(const char* id, const std::string& text) {
    return "<span id=\"" + std::string(id) + "\">" + text + "</span>";
}

// Inserts its arguments as given, so callers escape any text that needs it.
std::string Row(const std::string& name, const std::string& figure, const std::string& note) {
    return "<tr><th>" + name + "</th><td class=\"figure\">" + figure + "</td><td class=\"note\">" +
           note + "</td></tr>\n";
}

// A previous close of 50 and a last close of 51 give a change of +1 and +2.00%. A previous close
// of 0 shows n/a, so no division by zero takes place.
std::string ChangeRow(const KeyFigures& figures) {
    if (figures.previous == nullptr)
        return Row("Change", Figure("change", "n/a"), "only one bar is held");
    const double change = figures.last->close - figures.previous->close;
    const std::string percent = figures.previous->close != 0
                                    ? Signed(change / figures.previous->close * 100, 2) + "%"
                                    : "n/a";
    return Row("Change",
               Figure("change", Signed(change, figures.decimals)) + " (" +
                   Figure("change-percent", percent) + ")",
               "against the close of " + DayAndDate(figures.previous->date) + ", " +
                   Figure("previous-close", Fixed(figures.previous->close, figures.decimals)));
}

std::string StatisticsTable(const std::vector<DailyBar>& bars) {
    // The figures are computed once and shared by every row. The lambda formats every price with
    // the same decimals.
    const KeyFigures f = Figures(bars);
    std::string table = "<table>\n";
    const auto price = [&f](double value) { return Fixed(value, f.decimals); };
    table += Row("Last close", Figure("last-close", price(f.last->close)),
                 Figure("last-date", DayAndDate(f.last->date)));
    table += ChangeRow(f);
    table += Row("Day's range",
                 Figure("day-low", price(f.last->low)) + " &ndash; " +
                     Figure("day-high", price(f.last->high)),
                 "open " + price(f.last->open));
    // The low and high may come from different bars, and each shows its own date.
    table += Row("52-week range",
                 Figure("range-low", price(f.lowest->low)) + " &ndash; " +
                     Figure("range-high", price(f.highest->high)),
                 "low on " + LongDate(f.lowest->date) + ", high on " + LongDate(f.highest->date) +
                     " (52 weeks from " + LongDate(f.rangeFrom) + ")");
    table += Row("Volume", Figure("last-volume", WholeThousands(f.last->volume)),
                 "on " + LongDate(f.last->date));
    // averageVolume is the total volume divided by the number of bars in the window, not by
    // calendar days.
    table +=
        Row("Average volume", Figure("average-volume", WholeThousands(f.averageVolume)),
            "per day over the last " + std::to_string(kAverageVolumeMonths) + " months: " +
                Figure("average-volume-bars", Thousands(static_cast<long long>(f.volumeBars))) +
                BarsWord(f.volumeBars, " bar", " bars") + " from " + LongDate(f.volumeFrom) +
                " to " + LongDate(f.last->date));
    // bars.front() is the oldest bar, because bars are held oldest first.
    table += Row("First date held", Figure("first-date", DayAndDate(bars.front().date)), "");
    table += Row("Last date held", Figure("last-date-held", DayAndDate(f.last->date)),
                 Figure("bar-count", Thousands(static_cast<long long>(bars.size()))) +
                     BarsWord(bars.size(), " daily bar held", " daily bars held"));
    return table + "</table>\n";
}

}  // namespace

Answer ChartPage(const PageSubject& subject) {
    const std::vector<DailyBar>& bars = subject.bars;
    // The window is the bars after the date kChartMonths months before the newest bar; the
    // subtitle and the chart both use it.
    const std::size_t first = FirstAfter(bars, MonthsBefore(bars.back().date, kChartMonths));
    const std::string symbol = HtmlEscape(subject.symbol);
    const std::string period = std::to_string(kChartMonths) + " months";
    std::string body = Head(subject.symbol + ": daily chart, " + period);
    body += "<h1>" + symbol + ": daily chart, " + period + "</h1>\n";
    // The subtitle gives the window's dates and bar count, then the last close with the same
    // decimals as the chart, then a link to the statistics page.
    body += "<p class=\"sub\">" + LongDate(bars[first].date) + " &ndash; " +
            LongDate(bars.back().date) + " &middot; " +
            Thousands(static_cast<long long>(bars.size() - first)) +
            BarsWord(bars.size() - first, " daily bar", " daily bars") + " &middot; last close " +
            Fixed(bars.back().close, PriceDecimals(bars)) + " on " + DayAndDate(bars.back().date) +
            " &middot; " + PageLink("/q/ks", subject.symbol, "Key statistics") + "</p>\n";
    body += DemoNote(subject);
    body += ChartSvg(subject, first);
    body +=
        "<p class=\"sub\">Hollow green candle: closed above its open. Filled red candle: "
        "closed below its open. The wicks reach the day's high and low; each day's volume "
        "is drawn below in its candle's colour.</p>\n";
    // Status 200 even when the window is short; the page is built from whatever bars are held.
    return {200, "text/html", body + kTail};
}

Answer StatisticsPage(const PageSubject& subject) {
    const std::string symbol = HtmlEscape(subject.symbol);
    std::string body = Head(subject.symbol + ": key statistics");
    body += "<h1>" + symbol + ": key statistics</h1>\n";
    // The link to the chart is escaped by PageLink.
    body += "<p class=\"sub\">From the daily bars the gateway serves &middot; " +
            PageLink("/q/ta", subject.symbol, "Chart") + "</p>\n";
    body += DemoNote(subject);
    body += StatisticsTable(subject.bars);
    return {200, "text/html", body + kTail};
}

// Status 404 in both cases. An empty symbol gets a hint on how to ask for the page; any other
// symbol is echoed back, escaped.
Answer UnknownSymbolPage(const std::string& symbol) {
    std::string body = Head("Unknown symbol");
    body += "<h1>Unknown symbol</h1>\n";
    body += symbol.empty()
                ? "<p>No symbol was given: ask for the page with <code>?s=SYMBOL</code>.</p>\n"
                : "<p>The symbol <b>" + HtmlEscape(symbol) +
                      "</b> is not known to the gateway: it holds no bars of it.</p>\n";
    return {404, "text/html", body + kTail};
}

}  // namespace corvane::gateway
