#include "ui/gui/TimeOfDayEdit.h"

#include <QKeyEvent>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

// Where the two words of the half of the day part: the letter that tells
// them apart (the first in English; the second in "de." and "du.").
// Nothing when they do not part there.
std::optional<qsizetype> PartingLetter(const QString& am, const QString& pm) {
    const qsizetype shorter = std::min(am.size(), pm.size());
    for (qsizetype at = 0; at < shorter; ++at)
        if (am.at(at).toUpper() != pm.at(at).toUpper()) return at;
    return std::nullopt;
}

bool IsLetterAt(const QString& typed, const QString& word, qsizetype at) {
    return typed.compare(word.mid(at, 1), Qt::CaseInsensitive) == 0;
}

}  // namespace

TimeOfDayEdit::TimeOfDayEdit(QWidget* parent) : QTimeEdit(parent) {
    setDisplayFormat(QStringLiteral("hh:mm AP"));
}

void TimeOfDayEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool printable = typed.size() == 1 && typed.at(0).isPrint();
    const QString am = locale().amText(), pm = locale().pmText();
    const auto parting = PartingLetter(am, pm);
    if (currentSection() != AmPmSection || !printable || !parting) {
        QTimeEdit::keyPressEvent(event);
        return;
    }
    if (IsLetterAt(typed, am, *parting)) {
        SetAfternoon(false);
    } else if (IsLetterAt(typed, pm, *parting)) {
        SetAfternoon(true);
    }
    event->accept();
}

void TimeOfDayEdit::SetAfternoon(bool afternoon) {
    const QTime now = time();
    setTime(QTime(now.hour() % 12 + (afternoon ? 12 : 0), now.minute()));
    setCurrentSection(AmPmSection);
}

}  // namespace corvane
