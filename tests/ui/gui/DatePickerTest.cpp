/*
 * Checks typing into a date picker reached as a user reaches it, by Tab from another button or by
 * a click on the month. It then asserts the date kept, the text shown, and the refusal message and
 * tooltip when the typed text is not a valid MM/dd/yyyy date. Each test builds a shown, active
 * window holding a button and the picker, so keyboard focus behaves as it does for a user.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "support/gui/QtTestApplication.h"
#include "ui/gui/DatePicker.h"

namespace corvane::test {
namespace {

// A picker behind a button in a shown window, reached as a user reaches it.
class DatePickerTest : public ::testing::Test {
protected:
    // The layout makes the window parent of both widgets; focus and key clicks take effect only
    // once the window is active.
    DatePickerTest() {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(button_);
        layout->addWidget(picker_);
        window_.show();
        window_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    enum class Reach { Tab, Click };
    void Focus(Reach reach) {
        button_->setFocus();
        if (reach == Reach::Tab) {
            QTest::keyClick(button_, Qt::Key_Tab);
        } else {
            // Into the month, through the window system.
            const QPoint month = picker_->mapTo(&window_, QPoint(8, picker_->height() / 2));
            QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, {}, month);
        }
        // Every case depends on the picker holding the focus, so the test stops here if it does
        // not.
        ASSERT_TRUE(picker_->hasFocus());
    }

    // Declared first so the application exists before window_ and the widgets below are built.
    QApplication& application_ = TestApplication();
    QWidget window_;
    // Created with window_ as parent, which owns and deletes them.
    QPushButton* button_ = new QPushButton(QStringLiteral("Other"), &window_);
    DatePicker* picker_ = new DatePicker(&window_);
};

TEST_F(DatePickerTest, ATypedDateReplacesTheWholeDateOrIsRefusedWithATip) {
    const QDate before(2013, 12, 1);
    struct Case {
        const char* typed;
        Reach reach;
        std::optional<Qt::Key> then;
        QDate expected;  // invalid: refused, the date stays
    };
    // Refused cases: February 30 and month 13 do not exist, a two-digit year is unfinished when
    // Tab or Return ends the typing, and digits without slashes are not taken.
    const Case cases[] = {
        {"11/01/2011", Reach::Tab, {}, QDate(2011, 11, 1)},
        {"11/01/2011", Reach::Click, {}, QDate(2011, 11, 1)},
        {"1/5/2011", Reach::Tab, {}, QDate(2011, 1, 5)},
        {"02/30/2011", Reach::Tab, {}, QDate()},
        {"13/01/2011", Reach::Click, {}, QDate()},
        {"1/5/20", Reach::Tab, Qt::Key_Tab, QDate()},  // the focus leaves an unfinished year
        {"2/5/20", Reach::Tab, Qt::Key_Return, QDate()},
        {"11012011", Reach::Click, Qt::Key_Tab, QDate()},
    };
    for (const Case& c : cases) {
        // Every case starts from December 1, 2013, the date expected back after a refusal.
        picker_->setDate(before);
        Focus(c.reach);
        QTest::keyClicks(picker_, QString::fromLatin1(c.typed));
        // The key goes to whichever widget has the focus, which may be the picker's own editor
        // rather than the picker.
        if (c.then) QTest::keyClick(QApplication::focusWidget(), *c.then);
        const QString shown = picker_->text();
        if (c.expected.isValid()) {
            EXPECT_EQ(picker_->date().toString(Qt::ISODate), c.expected.toString(Qt::ISODate))
                << c.typed;
            // Accepted dates are shown padded: 1/5/2011 becomes 01/05/2011.
            EXPECT_EQ(shown, c.expected.toString(QStringLiteral("MM/dd/yyyy"))) << c.typed;
            EXPECT_TRUE(picker_->Refusal().isEmpty()) << c.typed;
        } else {
            EXPECT_EQ(picker_->date().toString(Qt::ISODate), QStringLiteral("2013-12-01"))
                << c.typed;
            EXPECT_EQ(shown, QStringLiteral("12/01/2013")) << c.typed;
            // The message begins with what was typed, up to ten characters.
            EXPECT_TRUE(picker_->Refusal().startsWith(QString::fromLatin1(c.typed).left(10)))
                << c.typed << ": " << picker_->Refusal().toStdString();
            EXPECT_EQ(QToolTip::text(), picker_->Refusal()) << c.typed;
        }
    }
}

TEST_F(DatePickerTest, OneDateAfterAnotherAndEscapeGivesTheTypingUp) {
    picker_->setDate(QDate(2013, 12, 1));
    Focus(Reach::Tab);
    QTest::keyClicks(picker_, QStringLiteral("11/01/2011"));
    // Typing again after an accepted date replaces it, because the accepted date is left selected.
    QTest::keyClicks(picker_, QStringLiteral("12/24/2012"));  // the taken date is selected
    EXPECT_EQ(picker_->date().toString(Qt::ISODate), QStringLiteral("2012-12-24"));
    QTest::keyClicks(picker_, QStringLiteral("3/3"));
    // Incomplete text is shown as typed and not yet taken.
    EXPECT_EQ(picker_->text(), QStringLiteral("3/3"));
    QTest::keyClick(picker_, Qt::Key_Escape);
    // Escape drops the unfinished text and shows the last accepted date again, with no refusal.
    EXPECT_EQ(picker_->text(), QStringLiteral("12/24/2012"));
    EXPECT_TRUE(picker_->Refusal().isEmpty());
    EXPECT_TRUE(picker_->calendarPopup());
}

}  // namespace
}  // namespace corvane::test
