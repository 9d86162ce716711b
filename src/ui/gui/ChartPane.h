#pragma once

#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "ui/ChartFrame.h"
#include "ui/ChartSeries.h"
#include "ui/gui/CCorvaneDoc.h"
#include "ui/gui/ChartCrosshair.h"

class QAction;
class QCPAxisRect;
class QCPBars;
class QCPFinancial;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QStackedLayout;
class QToolBar;
class QWheelEvent;

namespace corvane {

// The chart of one security under the list: its bars over their volume, one
// bar beside the next without calendar gaps. The wheel zooms around the
// pointer, dragging pans, a double-click or Home shows every bar, and a
// crosshair reads out the bar under the pointer.
class ChartPane : public QWidget {
    Q_OBJECT

public:
    enum class Style { Candles, Bars, Line };

    explicit ChartPane(CCorvaneDoc& doc, QWidget* parent = nullptr);
    ~ChartPane() override;

    // Reads the security's bars afresh and opens on their last year.
    void ShowSecurity(const std::filesystem::path& directory, const std::string& symbol);
    // Reads the shown security again (after a download, say), keeping the
    // range, or its end on the last bar when it was there.
    void Reload();
    // Nothing selected: the pane says so.
    void Clear();

    const std::string& Symbol() const { return symbol_; }
    const std::filesystem::path& Directory() const { return directory_; }
    const ChartSeries& Series() const { return series_; }
    ChartRange VisibleRange() const { return range_; }
    void SetVisibleRange(ChartRange range);
    void ShowAll();
    void SetStyle(Style style);
    void SetLogScale(bool logarithmic);
    // The note shown instead of the chart; empty while the chart shows.
    QString Note() const;
    QString Readout() const;
    // The columns drawn: one per bar, or per pixel column when bars outnumber them.
    int DrawnColumns() const { return drawnColumns_; }
    QCustomPlot& Plot() const { return *plot_; }
    QCPAxisRect& PriceRect() const { return *priceRect_; }
    bool HasVolumePane() const;

    QPixmap Picture() const;
    bool SavePicture(const QString& path) const;
    // Asks for a file name and saves the picture there, saying when it cannot.
    void SaveChartAs();
    void CopyPicture() const;
    // The keyboard focus is in the chart: Copy copies the picture.
    bool HasChartFocus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* CreateToolBar();
    void CreatePlot();
    void StyleAxes();
    void Load(ChartSeries series);
    void ShowNote(const QString& text);
    void PlaceVolumePane(bool shown);
    void Redraw();
    void DrawColumns(const std::vector<ChartColumn>& columns);
    void FitValueAxes(const std::vector<ChartColumn>& columns);
    void LabelDates();
    void OnWheel(QWheelEvent* event);
    void OnMousePress(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void MoveCrosshair(QPointF pointer);
    bool OnKey(int key);
    int PlotPixels() const;
    void ShowContextMenu(const QPoint& globalPosition);

    CCorvaneDoc& doc_;
    std::filesystem::path directory_;
    std::string symbol_;
    ChartSeries series_;
    ChartRange range_;
    Style style_ = Style::Candles;
    int drawnColumns_ = 0;
    QStackedLayout* stack_;
    QLabel* note_;
    QCustomPlot* plot_;
    QCPAxisRect* priceRect_ = nullptr;
    QCPAxisRect* volumeRect_ = nullptr;
    QCPFinancial* candles_ = nullptr;
    QCPGraph* closeLine_ = nullptr;
    QCPBars* volume_ = nullptr;
    std::unique_ptr<ChartCrosshair> crosshair_;
    QAction* logScale_ = nullptr;
    // Where a drag began, in pixels, and the range then.
    double dragStartX_ = 0;
    ChartRange dragStartRange_;
    bool dragging_ = false;
};

}  // namespace corvane
