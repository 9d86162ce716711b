#pragma once

#include <QString>

class QCPAxisRect;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;

namespace corvane {

// The crosshair over a chart: a dashed line through the bar under the
// pointer, across prices and volume, one through the pointer's price, and
// the bar's readout in the top left corner. It lives on a layer of its own,
// so that moving it redraws nothing else.
class ChartCrosshair {
public:
    ChartCrosshair(QCustomPlot& plot, QCPAxisRect& prices, QCPAxisRect& volume);

    // At bar position `key` and `price`; the price line only while the
    // pointer is over the prices.
    void Show(double key, double price, bool overPrices, const QString& readout);
    void Hide();
    // Empty while hidden.
    QString Readout() const;

private:
    QCPItemStraightLine* Line(QCPAxisRect& rect);
    void Redraw();

    QCustomPlot& plot_;
    QCPItemStraightLine* vertical_;
    QCPItemStraightLine* horizontal_;
    QCPItemStraightLine* volumeVertical_;
    QCPItemText* readout_;
};

}  // namespace corvane
