#pragma once

#include "ui/ChartFrame.h"
#include "ui/gui/QCustomPlotHeader.h"

namespace corvane {

// Volumes run to millions: "2.5M" fits the axis where "2500000" would not.
class VolumeTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;
};

// A log price axis steps 1, 2, 5 through the decades; over a narrow range,
// where a decade's steps would leave the axis bare, it steps evenly.
class LogPriceTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

private:
    bool Stepped() const { return !LogPriceTicks(lower_, upper_).empty(); }

    double lower_ = 0;
    double upper_ = 0;
};

}  // namespace corvane
