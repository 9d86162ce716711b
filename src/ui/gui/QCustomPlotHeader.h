#pragma once

// QCustomPlot's header spells out Qt's keywords, which this project switches
// off; they are lent to it for the include only.
#define signals Q_SIGNALS
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef foreach
#undef signals
