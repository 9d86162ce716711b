#pragma once

#include <QTimeEdit>

namespace corvane {

// A time field in the "hh:mm AM" form. QTimeEdit keeps a typed "P" or "A"
// as unfinished text and puts the old half of the day back when the field
// loses the focus, so "09:45 PM" became 09:45 in the morning. Here the letter
// that tells the two words apart sets the half of the day at once; the other
// letters and spaces typed in that part are dropped.
class TimeOfDayEdit : public QTimeEdit {
public:
    explicit TimeOfDayEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetAfternoon(bool afternoon);
};

}  // namespace corvane
