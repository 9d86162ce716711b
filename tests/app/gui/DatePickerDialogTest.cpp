/*
 * GUI tests that type dates into the QDateEdit fields of two dialogs, as a user would. The dialogs
 * run modally through exec, so WhenModal sets a timer that waits for the modal dialog and then
 * clicks and types into it. The fixture moves the working directory to the temporary folder and
 * restores it afterwards. Its fixed clock sets today to 8 November 2013.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "analytics/gui/DlgBreadth.h"
#include "download/ServiceSettings.h"
#include "download/gui/DlgDownloadHistQuotes.h"
#include "platform/CurlHttpClient.h"
#include "platform/InMemorySettingsStore.h"
#include "platform/qt/QtEventPump.h"
#include "support/DataDirBuilder.h"
#include "support/FixedClock.h"
#include "support/GatewayProcess.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/QtTestApplication.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// Runs `use` on the modal dialog once it shows.
void WhenModal(std::function<void(QDialog&)> use) {
    // The timer has no parent; it polls every 20 ms until exec has shown the dialog, then stops
    // and deletes itself.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, use = std::move(use)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        use(*dialog);
    });
    timer->start(20);
}

// A click into a widget of a modal dialog, through the window system.
void Click(QWidget& widget, QPoint at) {
    // Goes through the window's handle so the click reaches the modal dialog as a real one would,
    // at the widget's point mapped into window coordinates.
    QTest::mouseClick(widget.window()->windowHandle(), Qt::LeftButton, {},
                      widget.mapTo(widget.window(), at));
}

// Clicks into the month of a date field and types a whole date over it.
void TypeDate(QDateEdit& picker, const char* date) {
    Click(picker, QPoint(8, picker.height() / 2));
    QTest::keyClicks(&picker, QString::fromLatin1(date));
}

// The date fields of the dialogs that take a period, opened modally as the
// main window opens them and typed into as a user types.
class DatePickerDialogTest : public ::testing::Test {
protected:
    // The working directory moves to the temporary folder for the test.
    DatePickerDialogTest() { fs::current_path(data_.parent_path()); }
    ~DatePickerDialogTest() override {
        std::error_code error;
        // The error_code overload keeps a failed restore from throwing out of the destructor.
        fs::current_path(startDirectory_, error);
    }

    QApplication& application_ = TestApplication();
    // Captured as a member is initialised, before the constructor body changes the working
    // directory.
    fs::path startDirectory_ = fs::current_path();
    TempDir dir_;
    fs::path data_ = dir_ / "quotes";
    RecordingPrompt prompt_;
    FixedClock clock_{LocalDateTime{2013, 11, 8, 12, 0, 0, 5}};
    CurlHttpClient http_;
    QtEventPump pump_;
    InMemorySettingsStore store_;
};

TEST_F(DatePickerDialogTest, TheDownloadRunsOverTheTypedPeriod) {
    GatewayProcess gateway(DemoDataDir(), {"--today", "20131108"});
    ASSERT_TRUE(gateway.Running());
    MakeDataDir(data_, {{"MSFT", "MICROSOFT", 0}});
    fs::current_path(data_);
    DlgDownloadHistQuotes dialog(
        DownloadContext{http_, prompt_, clock_, pump_, AllServicesAt(gateway.BaseUrl()),
                        dir_ / "report.txt", nullptr, nullptr},
        " MSFT");
    QDate shownStart, shownEnd;
    WhenModal([&](QDialog&) {
        TypeDate(Child<QDateEdit>(dialog, "startDate"), "06/03/2013");
        // Single-digit month and day are taken too, as the check for 2013-06-07 shows.
        TypeDate(Child<QDateEdit>(dialog, "endDate"), "6/7/2013");
        shownStart = Child<QDateEdit>(dialog, "startDate").date();
        shownEnd = Child<QDateEdit>(dialog, "endDate").date();
        QPushButton& getQuotes = Child<QPushButton>(dialog, "getQuotes");
        Click(getQuotes, getQuotes.rect().center());
    });
    dialog.exec();
    EXPECT_EQ(shownStart.toString(Qt::ISODate), QStringLiteral("2013-06-03"));
    EXPECT_EQ(shownEnd.toString(Qt::ISODate), QStringLiteral("2013-06-07"));
    ASSERT_TRUE(dialog.Ran());
    const std::vector<PriceBar> bars = ReadBars(data_, "MSFT");
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front().date, 1130603);
    // The stored bars must start and end on the typed period's first and last days.
    EXPECT_EQ(bars.back().date, 1130607);
}

TEST_F(DatePickerDialogTest, BreadthTakesATypedPeriodAndRefusesWhatIsNoDate) {
    MakeDataDir(data_, {{"MSFT", "MICROSOFT", 3}, {"AAPL", "APPLE", 3}});
    DlgBreadth dialog(AnalyticsContext{prompt_, clock_, pump_, store_, nullptr, data_,
                                       [] {
                                           return std::vector<SelectionRow>{
                                               {"MSFT", 20050103, 20050105},
                                               {"AAPL", 20050103, 20050105}};
                                       },
                                       [](const std::vector<std::string>&) {}, [] {}, nullptr},
                      [](const std::string&, std::int32_t, std::int32_t) {});
    std::int32_t typedFirst = 0, afterRefusal = 0;
    QString lastShown;
    WhenModal([&](QDialog&) {
        TypeDate(Child<QDateEdit>(dialog, "firstDate"), "01/03/2005");
        typedFirst = dialog.FirstDate();
        // 2005 has no 29 February, so the field refuses the typed text.
        TypeDate(Child<QDateEdit>(dialog, "lastDate"), "02/29/2005");  // no such day
        afterRefusal = dialog.LastDate();
        lastShown = Child<QDateEdit>(dialog, "lastDate").text();
        QPushButton& close = Child<QPushButton>(dialog, "closeButton");
        Click(close, close.rect().center());
    });
    dialog.exec();
    EXPECT_EQ(typedFirst, 20050103);
    // The last date stays at the fixed clock's today, and the field still shows it.
    EXPECT_EQ(afterRefusal, 20131108);
    EXPECT_EQ(lastShown, QStringLiteral("11/08/2013"));
    EXPECT_TRUE(Child<QDateEdit>(dialog, "firstDate").calendarPopup());
}

}  // namespace
}  // namespace corvane::test
