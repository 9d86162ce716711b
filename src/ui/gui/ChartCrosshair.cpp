/*
 * Draws the chart's crosshair as items on the plot's overlay layer, which is set to buffered mode
 * so that Show and Hide replot only that layer. The constructor builds three dashed straight
 * lines, two in the price rect and one in the volume rect, plus a text readout, and then hides
 * them all. Show moves and reveals them, and Hide conceals them again.
 */
#include "ui/gui/ChartCrosshair.h"

#include "ui/gui/QCustomPlotHeader.h"

namespace corvane {
namespace {

const QString kLayer = QStringLiteral("overlay");

}  // namespace

ChartCrosshair::ChartCrosshair(QCustomPlot& plot, QCPAxisRect& prices, QCPAxisRect& volume)
    : plot_(plot) {
    // Buffered, the layer gets a pixmap of its own, so Redraw's layer replot leaves the bars, axes
    // and grid untouched.
    plot_.layer(kLayer)->setMode(QCPLayer::lmBuffered);
    vertical_ = Line(prices);
    horizontal_ = Line(prices);
    volumeVertical_ = Line(volume);
    readout_ = new QCPItemText(&plot_);
    readout_->setLayer(kLayer);
    readout_->setClipToAxisRect(false);
    // Ratio coordinates of the price rect: (0, 0) is its top left corner, whatever the axis ranges
    // are.
    readout_->position->setType(QCPItemPosition::ptAxisRectRatio);
    readout_->position->setAxisRect(&prices);
    readout_->position->setCoords(0, 0);
    readout_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    readout_->setPadding(QMargins(6, 3, 6, 3));
    readout_->setBrush(QColor(255, 255, 255, 220));
    Hide();
}

QCPItemStraightLine* ChartCrosshair::Line(QCPAxisRect& rect) {
    auto* line = new QCPItemStraightLine(&plot_);
    line->setLayer(kLayer);
    line->setClipAxisRect(&rect);
    line->setPen(QPen(QColor(90, 90, 90), 0, Qt::DashLine));
    // Both ends use the bottom key axis and the right value axis, the same axes ChartPane plots
    // its series on.
    for (QCPItemPosition* end : {line->point1, line->point2})
        end->setAxes(rect.axis(QCPAxis::atBottom), rect.axis(QCPAxis::atRight));
    return line;
}

void ChartCrosshair::Show(double key, double price, bool overPrices, const QString& readout) {
    for (QCPItemStraightLine* line : {vertical_, volumeVertical_}) {
        // Two points with the same key, at values 0 and 1, make a straight line that runs the
        // rect's full height, whatever its value range.
        line->point1->setCoords(key, 0);
        line->point2->setCoords(key, 1);
        line->setVisible(true);
    }
    horizontal_->point1->setCoords(0, price);
    horizontal_->point2->setCoords(1, price);
    horizontal_->setVisible(overPrices);
    readout_->setText(readout);
    readout_->setVisible(true);
    Redraw();
}

void ChartCrosshair::Hide() {
    for (QCPItemStraightLine* line : {vertical_, horizontal_, volumeVertical_})
        line->setVisible(false);
    readout_->setVisible(false);
    readout_->setText(QString());
    Redraw();
}

QString ChartCrosshair::Readout() const {
    return readout_->visible() ? readout_->text() : QString();
}

void ChartCrosshair::Redraw() {
    if (plot_.isVisible()) plot_.layer(kLayer)->replot();
}

}  // namespace corvane
