/*
 * Checks that TimeOfDayEdit, once focus leaves it, turns a typed time into the right half of the
 * day under the field's locale. Each case starts from a set time, enters the field by Tab, types,
 * then tabs away and compares the resulting time and, where given, the shown text.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/gui/QtTestApplication.h"
#include "ui/gui/TimeOfDayEdit.h"

namespace corvane::test {
namespace {

TEST(TimeOfDayEditTest, ATypedTimeKeepsItsHalfOfTheDayOnceTheFieldIsLeft) {
    QApplication& application = TestApplication();
    (void)application;
    struct Case {
        const char* locale;
        const char* typed;
        QTime before;
        QTime expected;
        const char* shown;
    };
    // The shorthand 0945p still means 21:45, and 12:30 a means 00:30. An unknown suffix keeps the
    // half of the earlier time: 07:05 x after 20:00 becomes 19:05. Hungarian cases leave shown
    // null, so their text is not compared.
    const Case cases[] = {
        {"en_US", "09:45 PM", QTime(8, 0), QTime(21, 45), "09:45 PM"},
        {"en_US", "0945p", QTime(8, 0), QTime(21, 45), "09:45 PM"},
        {"en_US", "09:45 AM", QTime(20, 0), QTime(9, 45), "09:45 AM"},
        {"en_US", "12:30 a", QTime(20, 0), QTime(0, 30), "12:30 AM"},
        {"en_US", "07:05 x", QTime(20, 0), QTime(19, 5), "07:05 PM"},
        // Both words start with the same letter: the second tells them apart.
        {"hu_HU", "09:45 du.", QTime(8, 0), QTime(21, 45), nullptr},
        {"hu_HU", "09:45 de.", QTime(20, 0), QTime(9, 45), nullptr},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QPushButton(QStringLiteral("Other"), &window);
        auto* field = new TimeOfDayEdit(&window);
        field->setLocale(QLocale(QString::fromLatin1(c.locale)));
        layout->addWidget(other);
        layout->addWidget(field);
        field->setTime(c.before);
        window.show();
        window.activateWindow();
        // Key clicks and focus changes are only checked once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        // The field is entered by Tab, and leaving it by Tab is what fixes the typed time.
        QTest::keyClick(other, Qt::Key_Tab);
        ASSERT_TRUE(field->hasFocus());

        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus()) << c.typed;
        EXPECT_EQ(field->time(), c.expected) << c.typed;
        if (c.shown != nullptr) {
            EXPECT_EQ(field->text(), QString::fromLatin1(c.shown)) << c.typed;
        }
    }
}

}  // namespace
}  // namespace corvane::test
