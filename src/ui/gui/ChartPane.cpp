/*
 * Shows one security's bars as a chart, with a toolbar for style, log scale and show-all above a
 * stacked layout that holds either the plot or a note. ShowSecurity and Reload read the series,
 * and Load chooses between plot and note. Redraw turns range_ into columns for the current pixel
 * width, draws them as candles, OHLC bars or a close line with volume, fits the value axes and
 * labels the dates. Wheel, drag and keys change range_ through ZoomAround, Pan or Clamped and then
 * call Redraw. An event filter on the plot handles this input only while there are bars.
 */
#include "ui/gui/ChartPane.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/Prompt.h"
#include "ui/gui/ChartTickers.h"
#include "ui/gui/QCustomPlotHeader.h"

namespace corvane {
namespace {

// Pixels a date label needs with room around it.
constexpr int kDateLabelPixels = 90;
// One wheel notch shows this share of the bars shown before.
constexpr double kZoomPerNotch = 0.8;
// Share of the price span added above and below the bars, or, on a log axis, a factor of 1.04 each
// way, so the extremes never touch the edges.
constexpr double kPricePadding = 0.04;

const QColor kRising(38, 140, 80);
const QColor kFalling(200, 50, 50);
const QColor kVolume(110, 130, 160);

// Latin-1 maps every byte to one character, so no text from the store fails to convert.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text);
}

}  // namespace

ChartPane::~ChartPane() = default;

ChartPane::ChartPane(CCorvaneDoc& doc, QWidget* parent)
    : QWidget(parent),
      doc_(doc),
      stack_(new QStackedLayout),
      note_(new QLabel(this)),
      plot_(new QCustomPlot(this)) {
    setObjectName(QStringLiteral("chartPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateToolBar());
    layout->addLayout(stack_);
    note_->setObjectName(QStringLiteral("chartNote"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    CreatePlot();
    stack_->addWidget(plot_);
    stack_->addWidget(note_);
    // Starts on the note with no directory or symbol, so Reload does nothing until ShowSecurity is
    // called.
    Clear();
}

QToolBar* ChartPane::CreateToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("chartToolBar"));
    bar->setIconSize(QSize(16, 16));
    // The action group is exclusive, so checking one style unchecks the others; the one checked at
    // first matches style_.
    auto* styles = new QActionGroup(this);
    const std::pair<const char*, Style> choices[] = {
        {"Candles", Style::Candles}, {"OHLC", Style::Bars}, {"Line", Style::Line}};
    for (const auto& [text, style] : choices) {
        QAction* action = bar->addAction(QString::fromLatin1(text));
        action->setObjectName(QStringLiteral("chartStyle") + QString::fromLatin1(text));
        action->setCheckable(true);
        action->setChecked(style == style_);
        styles->addAction(action);
        connect(action, &QAction::triggered, this, [this, style = style] { SetStyle(style); });
    }
    bar->addSeparator();
    logScale_ = bar->addAction(QStringLiteral("Log"));
    logScale_->setObjectName(QStringLiteral("chartLogScale"));
    logScale_->setCheckable(true);
    logScale_->setToolTip(QStringLiteral("Logarithmic price axis"));
    // Connected to toggled rather than triggered, so SetLogScale also runs when the check is set
    // from code; SetLogScale sets the check only when it differs, which keeps this from looping.
    connect(logScale_, &QAction::toggled, this, &ChartPane::SetLogScale);
    QAction* all = bar->addAction(QStringLiteral("All"));
    all->setObjectName(QStringLiteral("chartShowAll"));
    all->setToolTip(QStringLiteral("Show the whole history (Home)"));
    connect(all, &QAction::triggered, this, &ChartPane::ShowAll);
    return bar;
}

void ChartPane::CreatePlot() {
    plot_->setObjectName(QStringLiteral("chartPlot"));
    plot_->setFocusPolicy(Qt::StrongFocus);
    plot_->setMouseTracking(true);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setNotAntialiasedElements(QCP::aeAll);
    // Plot events reach eventFilter first, which is how this pane takes over wheel, drag, keys and
    // the context menu.
    plot_->installEventFilter(this);
    priceRect_ = plot_->axisRect();
    // The volume rect sits in row 1 under the default price rect, at heights of 3 to 1; the margin
    // group lines up their left and right margins, so a bar's position matches in both panes.
    volumeRect_ = new QCPAxisRect(plot_);
    plot_->plotLayout()->addElement(1, 0, volumeRect_);
    plot_->plotLayout()->setRowStretchFactors({3, 1});
    plot_->plotLayout()->setRowSpacing(0);
    auto* margins = new QCPMarginGroup(plot_);
    priceRect_->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    volumeRect_->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    StyleAxes();

    // Candles and close line share the price axes; each Redraw gives data to only one of them.
    candles_ =
        new QCPFinancial(priceRect_->axis(QCPAxis::atBottom), priceRect_->axis(QCPAxis::atRight));
    // The width is in key units, so DrawColumns can set it from the column width.
    candles_->setWidthType(QCPFinancial::wtPlotCoords);
    candles_->setTwoColored(true);
    candles_->setBrushPositive(kRising);
    candles_->setBrushNegative(kFalling);
    candles_->setPenPositive(QPen(kRising));
    candles_->setPenNegative(QPen(kFalling));
    closeLine_ =
        new QCPGraph(priceRect_->axis(QCPAxis::atBottom), priceRect_->axis(QCPAxis::atRight));
    closeLine_->setPen(QPen(QColor(30, 80, 160), 1.5));
    volume_ =
        new QCPBars(volumeRect_->axis(QCPAxis::atBottom), volumeRect_->axis(QCPAxis::atRight));
    volume_->setPen(Qt::NoPen);
    volume_->setBrush(kVolume);

    crosshair_ = std::make_unique<ChartCrosshair>(*plot_, *priceRect_, *volumeRect_);
}

void ChartPane::StyleAxes() {
    for (QCPAxisRect* rect : {priceRect_, volumeRect_}) {
        // Prices on the right, where charting programs keep them.
        rect->axis(QCPAxis::atLeft)->setVisible(false);
        rect->axis(QCPAxis::atRight)->setVisible(true);
        rect->axis(QCPAxis::atBottom)->grid()->setVisible(true);
        // Empty orientations turn off QCustomPlot's own dragging and zooming, because eventFilter
        // does both on range_.
        rect->setRangeDrag(Qt::Orientations());
        rect->setRangeZoom(Qt::Orientations());
    }
    // Only the lowest pane shows date labels; PlaceVolumePane turns them back on for the prices
    // when the volume pane is removed.
    priceRect_->axis(QCPAxis::atBottom)->setTickLabels(false);
    priceRect_->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msTop);
    // The bottom margin is fixed at 4 pixels instead of automatic, which keeps the gap to the
    // volume pane small.
    priceRect_->setMargins(QMargins(0, 0, 0, 4));
    volumeRect_->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msBottom);
    auto volumeTicker = QSharedPointer<VolumeTicker>::create();
    volumeTicker->setTickCount(2);
    volumeRect_->axis(QCPAxis::atRight)->setTicker(volumeTicker);
}

void ChartPane::ShowSecurity(const std::filesystem::path& directory, const std::string& symbol) {
    directory_ = directory;
    symbol_ = symbol;
    Load(ReadChartSeries(directory, symbol));
    // range_ is reset only when there are bars; with none, Redraw just sets drawnColumns_ to zero.
    if (!series_.bars.empty()) range_ = OpeningRange(series_.bars);
    Redraw();
}

void ChartPane::Reload() {
    if (symbol_.empty()) return;
    const std::size_t before = series_.bars.size();
    // Measured before Load replaces series_: this tells whether the view reaches the last bar.
    const bool atEnd = range_.last >= WholeRange(before).last;
    Load(ReadChartSeries(directory_, symbol_));
    const std::size_t after = series_.bars.size();
    // With 100 bars before and 105 after, a view that reached the end pans 5 bars right so the new
    // bars come into view; the sizes are cast to double so that fewer bars gives a negative shift
    // instead of a wrapped one.
    if (before == 0 && after > 0)
        range_ = OpeningRange(series_.bars);
    else
        range_ = atEnd
                     ? Pan(range_, static_cast<double>(after) - static_cast<double>(before), after)
                     : Clamped(range_, after);
    Redraw();
}

void ChartPane::Clear() {
    directory_.clear();
    symbol_.clear();
    series_ = {};
    ShowNote(QStringLiteral("Select a security to see its chart."));
}

void ChartPane::Load(ChartSeries series) {
    series_ = std::move(series);
    // Hidden because the bar index it was showing may not exist in the new series.
    crosshair_->Hide();
    // A read error takes precedence over the empty-series note; the volume pane is still placed in
    // either case.
    if (!series_.error.empty())
        ShowNote(Latin1(series_.error));
    else if (series_.bars.empty())
        ShowNote(Latin1(symbol_) + QStringLiteral(" has no bars yet: download its quotes to see "
                                                  "the chart."));
    else
        stack_->setCurrentWidget(plot_);
    PlaceVolumePane(series_.hasVolume);
}

void ChartPane::ShowNote(const QString& text) {
    note_->setText(text);
    stack_->setCurrentWidget(note_);
    // Nothing is drawn while the note shows.
    drawnColumns_ = 0;
}

QString ChartPane::Note() const {
    return stack_->currentWidget() == note_ ? note_->text() : QString();
}

bool ChartPane::HasVolumePane() const {
    // After take the cell can exist without an element in it, so both are checked.
    return plot_->plotLayout()->hasElement(1, 0) && plot_->plotLayout()->element(1, 0);
}

// A security without volume (a currency pair) gives the prices the whole height.
void ChartPane::PlaceVolumePane(bool shown) {
    QCPLayoutGrid* grid = plot_->plotLayout();
    // Returns early when the layout already matches, so loading securities of the same kind leaves
    // the layout alone.
    if (shown == HasVolumePane()) return;
    if (shown) {
        grid->addElement(1, 0, volumeRect_);
        grid->setRowStretchFactors({3, 1});
    } else {
        // take removes the rect without deleting it, so it can be added back later; simplify then
        // drops the empty row so the prices fill the height.
        grid->take(volumeRect_);
        grid->simplify();
    }
    priceRect_->axis(QCPAxis::atBottom)->setTickLabels(!shown);
    // Without volume, the price rect also sizes its bottom margin, which must hold the date
    // labels.
    priceRect_->setAutoMargins(shown ? QCP::msLeft | QCP::msRight | QCP::msTop : QCP::msAll);
    volumeRect_->setVisible(shown);
}

void ChartPane::SetVisibleRange(ChartRange range) {
    range_ = Clamped(range, series_.bars.size());
    Redraw();
}

void ChartPane::ShowAll() {
    SetVisibleRange(WholeRange(series_.bars.size()));
}

void ChartPane::SetStyle(Style style) {
    style_ = style;
    Redraw();
}

void ChartPane::SetLogScale(bool logarithmic) {
    if (logScale_->isChecked() != logarithmic) logScale_->setChecked(logarithmic);
    QCPAxis* axis = priceRect_->axis(QCPAxis::atRight);
    axis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    // A fresh ticker matching the scale is installed on each switch.
    if (logarithmic)
        axis->setTicker(QSharedPointer<LogPriceTicker>::create());
    else
        axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    Redraw();
}

int ChartPane::PlotPixels() const {
    const int width = priceRect_->width();
    // The rect's width is zero before the first layout; the fallback is at least 1, so OnMouseMove
    // never divides by zero.
    return width > 0 ? width : std::max(1, plot_->width() - 60);
}

void ChartPane::Redraw() {
    if (series_.bars.empty()) {
        drawnColumns_ = 0;
        return;
    }
    // Columns depend on the pixel width as well as range_; drawnColumns_ keeps how many were
    // drawn.
    const std::vector<ChartColumn> columns = ColumnsInRange(series_.bars, range_, PlotPixels());
    drawnColumns_ = static_cast<int>(columns.size());
    DrawColumns(columns);
    FitValueAxes(columns);
    for (QCPAxisRect* rect : {priceRect_, volumeRect_})
        rect->axis(QCPAxis::atBottom)->setRange(range_.first, range_.last);
    LabelDates();
    plot_->replot();
}

void ChartPane::DrawColumns(const std::vector<ChartColumn>& columns) {
    QVector<QCPFinancialData> prices;
    QVector<QCPGraphData> closes;
    QVector<QCPBarsData> volumes;
    const bool line = style_ == Style::Line;
    if (line)
        closes.reserve(columns.size());
    else
        prices.reserve(columns.size());
    if (series_.hasVolume) volumes.reserve(columns.size());
    for (const ChartColumn& column : columns) {
        if (line)
            closes.append(QCPGraphData(column.position, column.close));
        else
            prices.append(QCPFinancialData(column.position, column.open, column.high, column.low,
                                           column.close));
        if (series_.hasVolume) volumes.append(QCPBarsData(column.position, column.volume));
    }
    // The unused series receives an empty vector, which clears what it drew before; true tells
    // QCustomPlot the data is already sorted by key.
    candles_->data()->set(prices, true);
    closeLine_->data()->set(closes, true);
    volume_->data()->set(volumes, true);
    // All columns use the first column's width; 0.7 and 0.8 of it leave gaps between neighbouring
    // bars.
    const double width = columns.front().width;
    candles_->setChartStyle(style_ == Style::Bars ? QCPFinancial::csOhlc
                                                  : QCPFinancial::csCandlestick);
    candles_->setWidth(width * 0.7);
    volume_->setWidth(width * 0.8);
}

void ChartPane::FitValueAxes(const std::vector<ChartColumn>& columns) {
    const ValueSpan span = SpanOf(columns);
    QCPAxis* price = priceRect_->axis(QCPAxis::atRight);
    if (price->scaleType() == QCPAxis::stLogarithmic) {
        // A log axis cannot reach zero: bars at or below it lie under the floor.
        const double high = std::max(span.high, 1e-6);
        const double low = span.low > 0 ? span.low : high / 1000;
        price->setRange(low / (1 + kPricePadding), high * (1 + kPricePadding));
    } else {
        // The 1% floor keeps a flat series visible: 100 to 100 gives a padding of 1 × 0.04, so the
        // axis runs from 99.96 to 100.04.
        const double padding =
            std::max(span.high - span.low, std::abs(span.high) * 0.01) * kPricePadding;
        price->setRange(span.low - padding, span.high + padding);
    }
    // The floor of 1 keeps the range nonzero when there is no volume, and 5% leaves headroom above
    // the tallest bar.
    volumeRect_->axis(QCPAxis::atRight)->setRange(0, std::max(span.volume, 1.0) * 1.05);
}

void ChartPane::LabelDates() {
    QCPAxisRect* dated = HasVolumePane() ? volumeRect_ : priceRect_;
    // A new text ticker on each redraw holds only the ticks DateTicks picks for this range and
    // width, spaced for labels of kDateLabelPixels.
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (const DateTick& tick :
         DateTicks(series_.bars, series_.periodicity, range_, PlotPixels(), kDateLabelPixels))
        ticker->addTick(tick.position, Latin1(tick.label));
    dated->axis(QCPAxis::atBottom)->setTicker(ticker);
    // The price pane gets the same ticker, so its grid lines fall at the same dates while its
    // labels stay hidden.
    if (dated != priceRect_) priceRect_->axis(QCPAxis::atBottom)->setTicker(ticker);
}

bool ChartPane::eventFilter(QObject* watched, QEvent* event) {
    // With no bars, all input goes to the plot as usual; MoveCrosshair needs at least one bar.
    if (watched != plot_ || series_.bars.empty()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Wheel:
            OnWheel(static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
            OnMousePress(static_cast<QMouseEvent*>(event));
            // Press and move are passed on as well, so the plot still receives them.
            return false;
        case QEvent::MouseMove:
            OnMouseMove(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return false;
        case QEvent::MouseButtonDblClick:
            ShowAll();
            return true;
        case QEvent::KeyPress:
            return OnKey(static_cast<QKeyEvent*>(event)->key());
        case QEvent::Leave:
            crosshair_->Hide();
            return false;
        case QEvent::ContextMenu:
            ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::Resize:
            // Queued, so Redraw runs after this resize has been handled and PlotPixels sees the
            // new width.
            QMetaObject::invokeMethod(this, &ChartPane::Redraw, Qt::QueuedConnection);
            return false;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void ChartPane::OnWheel(QWheelEvent* event) {
    // One notch is an angle of 120; touchpads can give fractions. One notch forward shows 0.8 of
    // the bars shown before, and one back shows 1.25.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    const double anchor = priceRect_->axis(QCPAxis::atBottom)->pixelToCoord(event->position().x());
    range_ = ZoomAround(range_, anchor, std::pow(kZoomPerNotch, notches), series_.bars.size());
    Redraw();
    // The bar under the pointer has changed, so the crosshair moves with it.
    MoveCrosshair(event->position());
}

void ChartPane::OnMousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStartX_ = event->position().x();
    // Every move pans from the start position and range, not from the last move, so rounding does
    // not build up during a drag.
    dragStartRange_ = range_;
}

void ChartPane::OnMouseMove(QMouseEvent* event) {
    // The button is checked again because the release may have happened outside the plot.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        // Pixels become bars: a view 200 bars wide over 800 pixels, dragged 40 pixels left, pans
        // 10 bars toward later dates.
        const double bars =
            (dragStartX_ - event->position().x()) * dragStartRange_.Width() / PlotPixels();
        range_ = Pan(dragStartRange_, bars, series_.bars.size());
        Redraw();
    }
    MoveCrosshair(event->position());
}

void ChartPane::MoveCrosshair(QPointF pointer) {
    // The pointer snaps to the nearest bar and is clamped to the series: 12.6 gives bar 13, and
    // any point past the end gives the last bar.
    const double position =
        std::round(priceRect_->axis(QCPAxis::atBottom)->pixelToCoord(pointer.x()));
    const auto last = static_cast<double>(series_.bars.size() - 1);
    const auto index = static_cast<std::size_t>(std::clamp(position, 0.0, last));
    crosshair_->Show(
        static_cast<double>(index), priceRect_->axis(QCPAxis::atRight)->pixelToCoord(pointer.y()),
        priceRect_->rect().contains(pointer.toPoint()), Latin1(ReadoutText(series_, index)));
}

QString ChartPane::Readout() const {
    return crosshair_->Readout();
}

bool ChartPane::OnKey(int key) {
    // Left and Right pan by a tenth of the shown width, and SetVisibleRange clamps the result.
    const double step = range_.Width() / 10;
    switch (key) {
        case Qt::Key_Home:
            ShowAll();
            return true;
        case Qt::Key_Left:
            SetVisibleRange({range_.first - step, range_.last - step});
            return true;
        case Qt::Key_Right:
            SetVisibleRange({range_.first + step, range_.last + step});
            return true;
        case Qt::Key_Plus:
        // Equal zooms in too, since it shares a key with plus on many keyboards; both zooms keep
        // the right edge fixed.
        case Qt::Key_Equal:
            range_ = ZoomAround(range_, range_.last, kZoomPerNotch, series_.bars.size());
            Redraw();
            return true;
        case Qt::Key_Minus:
            range_ = ZoomAround(range_, range_.last, 1 / kZoomPerNotch, series_.bars.size());
            Redraw();
            return true;
        default:
            // Unhandled keys return false, so the plot still receives them.
            return false;
    }
}

QPixmap ChartPane::Picture() const {
    return plot_->toPixmap();
}

bool ChartPane::SavePicture(const QString& path) const {
    return plot_->savePng(path);
}

void ChartPane::SaveChartAs() {
    // Offered among the user's pictures, not in the data directory; a symbol
    // may hold a slash ("BRK/B"), which no file name can.
    const QString name = Latin1(symbol_).replace(u'/', u'_') + QStringLiteral(".png");
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart As"),
                                                      QDir(pictures).filePath(name),
                                                      QStringLiteral("PNG images (*.png)"));
    // An empty path means the dialog was cancelled; only a failed save reaches the warning.
    if (path.isEmpty() || SavePicture(path)) return;
    (void)doc_.GetPrompt().Show("The chart could not be saved to " + path.toStdString() + ".",
                                kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
}

void ChartPane::CopyPicture() const {
    QGuiApplication::clipboard()->setPixmap(Picture());
}

bool ChartPane::HasChartFocus() const {
    return plot_->hasFocus();
}

void ChartPane::ShowContextMenu(const QPoint& globalPosition) {
    if (series_.bars.empty()) return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("chartMenu"));
    // The menu deletes itself on close, and popup does not block, so nothing here keeps or frees
    // it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Save Chart As..."), this, &ChartPane::SaveChartAs);
    menu->addAction(QStringLiteral("&Copy"), this, &ChartPane::CopyPicture);
    menu->popup(globalPosition);
}

}  // namespace corvane
