#include "ui/gui/TimeOfDayEdit.h"

#include <QKeyEvent>

namespace corvane {

namespace {

bool StartsWord(const QString& typed, const QString& word) {
    return !word.isEmpty() && typed.compare(word.left(1), Qt::CaseInsensitive) == 0;
}

}  // namespace

TimeOfDayEdit::TimeOfDayEdit(QWidget* parent) : QTimeEdit(parent) {
    setDisplayFormat(QStringLiteral("hh:mm AP"));
}

void TimeOfDayEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool printable = typed.size() == 1 && typed.at(0).isPrint();
    if (currentSection() != AmPmSection || !printable) {
        QTimeEdit::keyPressEvent(event);
        return;
    }
    if (StartsWord(typed, locale().amText())) {
        SetAfternoon(false);
    } else if (StartsWord(typed, locale().pmText())) {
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
