/*
 * Drives a chart pane through its public calls and through mouse, wheel and key events sent to its
 * plot. Each test then checks the visible bar range, the number of candles, line points and
 * columns drawn, the axes, the crosshair readout, or the note shown instead of a chart. The
 * fixture writes four securities into a temporary data directory and shows the pane at 900 by 500
 * pixels, so pixel positions taken from the plot's own axis map back to bar positions. Ranges are
 * in bar positions with bar i centred on i, so 521.5 to 782.5 covers exactly bars 522 to 782.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

#include "store/StoreMessages.h"
#include "store/StoreWriter.h"
#include "support/ChartBars.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/QtTestApplication.h"
#include "ui/DisplayDate.h"
#include "ui/gui/ChartPane.h"
#include "ui/gui/QCustomPlotHeader.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// A shown pane over a directory of three years of daily bars (2019-2021),
// a weekly currency pair without volume, a security without bars and one
// whose price file is gone.
class ChartPaneTest : public ::testing::Test {
protected:
    // Creates the shared application once for the suite, before any fixture builds a widget.
    static void SetUpTestSuite() { TestApplication(); }

    // The initializers run in member declaration order, which puts prompt_ and clock_ before doc_
    // and doc_ before pane_. The securities are written after the pane exists but before any test
    // asks it to show one.
    ChartPaneTest() : doc_(prompt_, clock_), pane_(doc_) {
        // 783 daily bars from 2019-01-02; the opening-range test relies on this count ending on
        // bar 782.
        bars_ = WanderingBars(783, 20190102);
        EXPECT_TRUE(AddChartSecurity(directory_, "ACME", 'D', bars_));
        EXPECT_TRUE(AddChartSecurity(directory_, "$EURUSD", 'W', Mondays(200)));
        EXPECT_TRUE(AddChartSecurity(directory_, "EMPTY", 'D', {}));
        EXPECT_TRUE(AddChartSecurity(directory_, "GONE", 'D', WanderingBars(10, 20200106)));
        // Deleting this file leaves GONE listed but without readable bars, which the note test
        // expects to be reported inside the pane.
        fs::remove(directory_ / "F4.DAT");
        pane_.resize(900, 500);
        pane_.show();
        // Waiting for exposure fixes the plot's size and axis pixel mapping before tests turn bar
        // positions into pixels.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane_));
    }

    // Every fifth weekday from Monday 2018-01-01: weekly bars, without volume.
    static std::vector<PriceBar> Mondays(int count) {
        std::vector<PriceBar> weeks;
        // 200 weeks need 1000 days; the false argument gives bars without volume, so this pair
        // gets no volume pane.
        const std::vector<PriceBar> days = WanderingBars(count * 5, 20180101, false);
        // Keeps indices 0, 5, 10 and so on: one bar for every five.
        for (std::size_t i = 0; i < days.size(); i += 5) weeks.push_back(days[i]);
        return weeks;
    }

    QCustomPlot& Plot() { return pane_.Plot(); }
    QCPAxis& Dates() { return *pane_.PriceRect().axis(QCPAxis::atBottom); }
    QCPAxis& Prices() { return *pane_.PriceRect().axis(QCPAxis::atRight); }
    // The pixel of a bar position, and a point in the middle of the prices' height.
    QPointF At(double position) {
        // Uses the date axis's current mapping, so the point follows any zoom or pan already
        // applied.
        return {Dates().coordToPixel(position),
                static_cast<double>(pane_.PriceRect().rect().center().y())};
    }
    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Sent straight to the plot widget rather than through the window system, so delivery does
        // not depend on which window is on top.
        QMouseEvent event(type, at, Plot().mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&Plot(), &event);
    }
    void Wheel(QPointF at, int notches) {
        // One notch is 120 units of angle delta, the step of a standard wheel; positive notches
        // zoom in, as the wheel test shows.
        QWheelEvent event(at, Plot().mapToGlobal(at), QPoint(), QPoint(0, notches * 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Plot(), &event);
    }
    void Drag(QPointF from, QPointF to) {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A move halfway gives the pane an intermediate drag position before the end, as a real
        // drag would.
        Send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // Plottable 0 holds the candles and plottable 1 the line; the style test shows one empty while
    // the other is drawn.
    int DrawnCandles() { return Plot().plottable(0)->interface1D()->dataCount(); }
    int DrawnLinePoints() { return Plot().plottable(1)->interface1D()->dataCount(); }

    TempDir temp_;
    // Declared after temp_, so the temporary path exists when this initializer runs.
    fs::path directory_ = temp_.Path() / "data";
    std::vector<PriceBar> bars_;
    RecordingPrompt prompt_;
    FixedClock clock_;
    CCorvaneDoc doc_;
    ChartPane pane_;
};

TEST_F(ChartPaneTest, OpensOnTheLastYearWithACandlePerBarAndAxesAroundThem) {
    pane_.ShowSecurity(directory_, "ACME");
    EXPECT_EQ(pane_.Note(), QString());
    const ChartRange range = pane_.VisibleRange();
    EXPECT_EQ(range, OpeningRange(bars_));
    // 261 bars, indices 522 to 782: the last year of the 783 loaded.
    EXPECT_EQ(range, (ChartRange{521.5, 782.5}));  // 2021-01-01 to 2021-12-31
    EXPECT_EQ(pane_.DrawnColumns(), 261);
    EXPECT_EQ(DrawnCandles(), 261);
    EXPECT_DOUBLE_EQ(Dates().range().lower, 521.5);
    EXPECT_DOUBLE_EQ(Dates().range().upper, 782.5);
    // The bars inside the opening range, from index 522 to the end.
    const auto shown = std::vector<PriceBar>(bars_.begin() + 522, bars_.end());
    const float low = std::min_element(shown.begin(), shown.end(), [](auto& a, auto& b) {
                          return a.low < b.low;
                      })->low;
    const float high = std::max_element(shown.begin(), shown.end(), [](auto& a, auto& b) {
                           return a.high < b.high;
                       })->high;
    // The price axis holds every bar shown with a little room, and not much more.
    EXPECT_LT(Prices().range().lower, low);
    // Each margin must stay under a tenth of the span between the lowest low and the highest high
    // shown.
    EXPECT_GT(Prices().range().lower, low - (high - low) * 0.1);
    EXPECT_GT(Prices().range().upper, high);
    EXPECT_LT(Prices().range().upper, high + (high - low) * 0.1);
    EXPECT_TRUE(pane_.HasVolumePane());
}

TEST_F(ChartPaneTest, WheelZoomsAroundThePointerAndDragPans) {
    pane_.ShowSecurity(directory_, "ACME");
    // Bar 600 lies inside the opening range, so the pointer is over the drawn bars.
    const QPointF pointer = At(600);
    Wheel(pointer, 2);  // two notches in: 0.8 * 0.8 of the bars
    ChartRange range = pane_.VisibleRange();
    // 261 * 0.64 = 167.04 bars.
    EXPECT_NEAR(range.Width(), 261 * 0.64, 1e-9);
    // The zoom is anchored at the pointer: the same pixel still maps to bar 600, within half a
    // bar.
    EXPECT_NEAR(Dates().pixelToCoord(pointer.x()), 600, 0.5);
    EXPECT_EQ(DrawnCandles(), pane_.DrawnColumns());
    Wheel(pointer, -2);
    // Two notches out undo two notches in: 167.04 / 0.64 = 261.
    EXPECT_NEAR(pane_.VisibleRange().Width(), 261, 1e-9);

    // Dragging to the right by a quarter of the plot shows earlier bars.
    range = pane_.VisibleRange();
    const double quarter = pane_.PriceRect().width() / 4.0;
    Drag(At(650), At(650) + QPointF(quarter, 0));
    // A quarter of the plot's width is a quarter of the bars shown, 65.25 of 261, so the range
    // starts that much earlier and keeps its width.
    EXPECT_NEAR(pane_.VisibleRange().first, range.first - range.Width() / 4, 1e-6);
    EXPECT_NEAR(pane_.VisibleRange().Width(), range.Width(), 1e-9);
    // Past the last bar it stops.
    Drag(At(650), At(650) - QPointF(3 * quarter, 0));
    EXPECT_DOUBLE_EQ(pane_.VisibleRange().last, 782.5);
}

TEST_F(ChartPaneTest, DoubleClickOrHomeShowsTheWholeHistory) {
    pane_.ShowSecurity(directory_, "ACME");
    Send(QEvent::MouseButtonDblClick, At(700), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(pane_.VisibleRange(), WholeRange(bars_.size()));
    Wheel(At(700), 3);
    // Key presses reach the plot only once it has the keyboard focus.
    Plot().setFocus();
    QTest::keyClick(&Plot(), Qt::Key_Home);
    EXPECT_EQ(pane_.VisibleRange(), WholeRange(bars_.size()));
    // All 783 bars get a candle each.
    EXPECT_EQ(DrawnCandles(), 783);
}

TEST_F(ChartPaneTest, KeysMoveAndZoomFromTheLastBar) {
    pane_.ShowSecurity(directory_, "ACME");
    Plot().setFocus();
    struct Case {
        Qt::Key key;
        ChartRange expected;
    };
    // Each case starts from the range the previous key left. Left shifts by 26.1, a tenth of 261;
    // Right cannot pass 782.5; Plus keeps the end and shrinks the width to 208.8, so the start is
    // 782.5 - 208.8 = 573.7; Minus restores 261.
    const Case cases[] = {
        {Qt::Key_Left, {495.4, 756.4}},   // a tenth of the 261 bars shown
        {Qt::Key_Right, {521.5, 782.5}},  // and back
        {Qt::Key_Right, {521.5, 782.5}},  // nothing beyond the last bar
        {Qt::Key_Plus, {573.7, 782.5}},   // in by a notch, the last bar kept
        {Qt::Key_Minus, {521.5, 782.5}},
    };
    for (const Case& c : cases) {
        QTest::keyClick(&Plot(), c.key);
        EXPECT_NEAR(pane_.VisibleRange().first, c.expected.first, 1e-9) << c.key;
        EXPECT_NEAR(pane_.VisibleRange().last, c.expected.last, 1e-9) << c.key;
    }
}

// After a download the chart reads the bars again: a view on the last bar
// moves on to the new ones, a view further back stays where it is.
TEST_F(ChartPaneTest, ReloadFollowsNewBarsOnlyFromTheEnd) {
    pane_.ShowSecurity(directory_, "ACME");
    // Bars from index 783 on are the ones appended to ACME's stored history.
    const std::vector<PriceBar> more = WanderingBars(800, 20190102);
    auto append = [&](std::size_t from, std::size_t to) {
        // A prompt of its own keeps the writer's messages out of prompt_, which other tests check
        // for emptiness.
        RecordingPrompt prompt;
        StoreWriter writer(prompt, clock_);
        ASSERT_EQ(writer.Open(directory_), Result::Ok);
        ASSERT_EQ(writer.OpenPriceFileForWrite("ACME", false), Result::Ok);
        ASSERT_EQ(writer.AppendBars(std::span(more).subspan(from, to - from)), Result::Ok);
        ASSERT_EQ(writer.ClosePriceFile(), Result::Ok);
        writer.Close();
    };
    append(783, 790);
    pane_.Reload();
    EXPECT_EQ(pane_.Series().bars.size(), 790u);
    // Seven new bars move a view that ended on the last bar by seven: 521.5 + 7 = 528.5 and 782.5
    // + 7 = 789.5.
    EXPECT_EQ(pane_.VisibleRange(), (ChartRange{528.5, 789.5}));
    pane_.SetVisibleRange({99.5, 199.5});
    append(790, 800);
    pane_.Reload();
    EXPECT_EQ(pane_.Series().bars.size(), 800u);
    // This view does not reach the last bar, so ten new bars leave it unchanged.
    EXPECT_EQ(pane_.VisibleRange(), (ChartRange{99.5, 199.5}));
}

TEST_F(ChartPaneTest, CrosshairReadsOutTheBarUnderThePointer) {
    pane_.ShowSecurity(directory_, "ACME");
    // 700.3 falls inside bar 700's column, which spans 699.5 to 700.5, so the readout is for bar
    // 700.
    Send(QEvent::MouseMove, At(700.3), Qt::NoButton, Qt::NoButton);
    const ChartSeries& series = pane_.Series();
    EXPECT_EQ(pane_.Readout(), QString::fromLatin1(ReadoutText(series, 700)));
    EXPECT_TRUE(
        pane_.Readout().startsWith(QString::fromLatin1(FormatDisplayDate(bars_[700].date))));
    EXPECT_TRUE(pane_.Readout().contains(QStringLiteral("  V 1700")));
    // Leaving the plot clears the readout.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&Plot(), &leave);
    EXPECT_EQ(pane_.Readout(), QString());
}

TEST_F(ChartPaneTest, ACurrencyPairWithoutVolumeGivesThePricesTheWholeHeight) {
    pane_.ShowSecurity(directory_, "$EURUSD");
    EXPECT_FALSE(pane_.HasVolumePane());
    // The Mondays of the last year: 10/26/2020 to 10/25/2021.
    EXPECT_EQ(pane_.VisibleRange(), (ChartRange{146.5, 199.5}));
    // Bar 150 is among the weeks shown, 147 to 199.
    Send(QEvent::MouseMove, At(150), Qt::NoButton, Qt::NoButton);
    // Without volume the readout has no volume field.
    EXPECT_FALSE(pane_.Readout().contains(QStringLiteral("V ")));
    pane_.ShowSecurity(directory_, "ACME");
    // Switching back to a security with volume brings the volume pane back.
    EXPECT_TRUE(pane_.HasVolumePane());
}

TEST_F(ChartPaneTest, NoBarsOrAnUnreadableFileShowANoteInsteadOfAChart) {
    pane_.ShowSecurity(directory_, "EMPTY");
    EXPECT_EQ(pane_.Note(),
              QStringLiteral("EMPTY has no bars yet: download its quotes to see the chart."));
    pane_.ShowSecurity(directory_, "GONE");
    EXPECT_EQ(pane_.Note(), QString::fromLatin1(kCanNotOpenSecurityFile));
    EXPECT_TRUE(prompt_.shown.empty());  // said in the pane, not in a box
    // Mouse and wheel events reach a pane that shows only a note, with no chart to act on, before
    // a chart is shown again.
    Send(QEvent::MouseMove, QPointF(100, 100), Qt::NoButton, Qt::NoButton);
    Wheel(QPointF(100, 100), 1);
    pane_.ShowSecurity(directory_, "ACME");
    EXPECT_EQ(pane_.Note(), QString());
    // Clear shows the pane's starting note rather than an empty one.
    pane_.Clear();
    EXPECT_EQ(pane_.Note(), QStringLiteral("Select a security to see its chart."));
}

TEST_F(ChartPaneTest, StylesFromThePanesToolbar) {
    pane_.ShowSecurity(directory_, "ACME");
    // Found by object name, so renaming the toolbar or its actions breaks this lookup.
    auto* toolBar = pane_.findChild<QToolBar*>(QStringLiteral("chartToolBar"));
    ASSERT_NE(toolBar, nullptr);
    auto click = [&](const char* name) {
        QAction* action = pane_.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        // Clicks the toolbar's button for the action, as a user would, rather than triggering the
        // action directly.
        QTest::mouseClick(toolBar->widgetForAction(action), Qt::LeftButton);
    };
    click("chartStyleLine");
    EXPECT_EQ(DrawnCandles(), 0);
    EXPECT_EQ(DrawnLinePoints(), 261);
    click("chartStyleOHLC");
    EXPECT_EQ(DrawnCandles(), 261);
    EXPECT_EQ(DrawnLinePoints(), 0);
    click("chartLogScale");
    EXPECT_EQ(Prices().scaleType(), QCPAxis::stLogarithmic);
    // A log axis cannot show zero or less, so its lower bound must be positive.
    EXPECT_GT(Prices().range().lower, 0);
}

// 30,000 bars over 900 pixels: every column folds its bars into one.
TEST_F(ChartPaneTest, LongHistoriesDrawAColumnPerPixelAtMost) {
    ASSERT_TRUE(AddChartSecurity(directory_, "LONG", 'D', WanderingBars(30000, 19060101)));
    pane_.ShowSecurity(directory_, "LONG");
    // Opening on about a year of bars, fewer than the pixels, gives one column per bar, so the
    // column count equals the range's width in bars.
    EXPECT_EQ(pane_.DrawnColumns(), static_cast<int>(pane_.VisibleRange().Width()));
    pane_.ShowAll();
    // Across 30,000 bars the columns are folded to no more than the price area's pixel width, yet
    // still fill more than half of it.
    EXPECT_LE(pane_.DrawnColumns(), pane_.PriceRect().width());
    EXPECT_GT(pane_.DrawnColumns(), pane_.PriceRect().width() / 2);
}

TEST_F(ChartPaneTest, SavesAndCopiesThePictureShown) {
    pane_.ShowSecurity(directory_, "ACME");
    const QString path = QString::fromStdString((temp_.Path() / "acme.png").string());
    ASSERT_TRUE(pane_.SavePicture(path));
    QImage saved(path, "PNG");
    ASSERT_FALSE(saved.isNull());
    // The saved picture is in device pixels, so a high-DPI screen multiplies the widget size.
    EXPECT_EQ(saved.size(), Plot().size() * Plot().devicePixelRatioF());
    EXPECT_FALSE(
        pane_.SavePicture(QString::fromStdString((temp_.Path() / "no" / "a.png").string())));
    pane_.CopyPicture();
    // The copied image has the same size as the saved one.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), saved.size());
}

// Right-click, "Save Chart As...", a file name typed and Enter: the PNG is there.
TEST_F(ChartPaneTest, RightClickSavesTheChartWhereTheUserSays) {
    pane_.ShowSecurity(directory_, "ACME");
    const fs::path file = temp_.Path() / "acme-chart.png";
    QWindow* window = pane_.window()->windowHandle();
    // Clicks through the window handle so the context menu opens as a real right click opens it;
    // the point is mapped from plot to pane coordinates.
    QTest::mouseClick(window, Qt::RightButton, {}, Plot().mapTo(&pane_, At(600).toPoint()));
    // The context menu is the active popup once it is open.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* save = menu->actions().value(0);
    ASSERT_EQ(save->text(), QStringLiteral("Save Chart As..."));
    // The first function clicks the menu entry that opens the modal file dialog; the second runs
    // against that dialog while it is open.
    WithModal<QFileDialog>(
        [&] { QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center()); },
        [&](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The suggested name is the symbol with a .png suffix.
            EXPECT_EQ(name->text(), QStringLiteral("ACME.png"));
            name->setText(QString::fromStdString(file.string()));
            QTest::keyClick(name, Qt::Key_Return);
        });
    QImage saved(QString::fromStdString(file.string()), "PNG");
    EXPECT_FALSE(saved.isNull());
    // No message box came up while saving.
    EXPECT_TRUE(prompt_.shown.empty());
}

}  // namespace
}  // namespace corvane::test
