#include "ui/gui/ChartTickers.h"

#include "ui/ChartFrame.h"

namespace corvane {

QString VolumeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromLatin1(VolumeAxisLabel(tick));
}

// The axis asks for the step first: the range it gives is the one the ticks
// and sub-ticks are then asked for.
double LogPriceTicker::getTickStep(const QCPRange& range) {
    lower_ = range.lower;
    upper_ = range.upper;
    return QCPAxisTicker::getTickStep(range);
}

int LogPriceTicker::getSubTickCount(double tickStep) {
    return Stepped() ? 0 : QCPAxisTicker::getSubTickCount(tickStep);
}

QVector<double> LogPriceTicker::createTickVector(double tickStep, const QCPRange& range) {
    const std::vector<double> ticks = LogPriceTicks(range.lower, range.upper);
    if (ticks.empty()) return QCPAxisTicker::createTickVector(tickStep, range);
    return QVector<double>(ticks.begin(), ticks.end());
}

}  // namespace corvane
