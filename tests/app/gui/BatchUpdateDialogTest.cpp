/*
 * GUI tests of the batch dialog and the updates dialog, driven by mouse clicks through QTest.
 * DlgBatch runs the batch scan into its table and lists the folders found; a click toggles a row's
 * tick and moves the info labels to that row. UpdatesDialog asks a local gateway for an offer and
 * passes page URLs to a callback instead of opening them, with errors going through the recording
 * prompt.
 */
#include <gmock/gmock.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "app/gui/DlgBatch.h"
#include "app/gui/UpdatesDialog.h"
#include "platform/CurlHttpClient.h"
#include "platform/InMemorySettingsStore.h"
#include "support/DataDirBuilder.h"
#include "support/GatewayProcess.h"
#include "support/RecordingPrompt.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriving.h"
#include "support/gui/ProgressClicks.h"
#include "support/gui/QtTestApplication.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class BatchDialogTest : public ::testing::Test {
protected:
    std::vector<std::string> Ticked(const DlgBatch& dialog) const {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.Table().filled; ++i)
            if (dialog.Table().slots[i].selected) names.push_back(dialog.Table().slots[i].name);
        return names;
    }
    void Click(DlgBatch& dialog, int row) {
        QListWidget& list = dialog.List();
        // Clicks the centre of the row's rectangle in the list's viewport, where a user's click
        // would land.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
    }

    QApplication& application_ = TestApplication();
    TempDir dir_;
    RecordingPrompt prompt_;
    InMemorySettingsStore store_;
    QWidget window_;
    int signals_ = 0;
};

TEST_F(BatchDialogTest, TheScanListsTheDirectoriesTickedAndAClickTogglesOne) {
    MakeDataDir(dir_ / "us", {{"IBM", "IBM", 1}, {"MSFT", "MSFT", 1}});
    MakeDataDir(dir_ / "us" / "weekly", {{"IBM", "IBM", 1}});
    DlgBatch dialog(prompt_, store_, &window_, [this] { ++signals_; });
    EXPECT_EQ(dialog.Scan({dir_.Path()}), ScanEnd::Completed);
    dialog.show();
    // The callback given to the constructor ran once for the scan and show.
    EXPECT_EQ(signals_, 1);
    ASSERT_EQ(dialog.List().count(), 2);
    EXPECT_EQ(dialog.List().item(0)->text(), QStringLiteral("us"));  // the parent first
    // The first row is current, so the info labels describe us with its two symbols.
    EXPECT_EQ(dialog.List().currentRow(), 0);
    EXPECT_EQ(Child<QLabel>(dialog, "infoPath").text(),
              QString::fromStdString(FullPathInfo((dir_ / "us").string())));
    EXPECT_EQ(Child<QLabel>(dialog, "infoCount").text(), QStringLiteral("Number of symbols: 2"));
    EXPECT_EQ(Child<QLabel>(dialog, "infoSymbols").text(), QStringLiteral("Symbols: IBM MSFT"));
    EXPECT_THAT(Ticked(dialog), ElementsAre("us", "weekly"));  // opening changes no tick

    Click(dialog, 1);
    EXPECT_THAT(Ticked(dialog), ElementsAre("us"));
    // The click also makes weekly current, so the count label shows its single symbol.
    EXPECT_EQ(Child<QLabel>(dialog, "infoCount").text(), QStringLiteral("Number of symbols: 1"));
    QTest::mouseClick(&Child<QPushButton>(dialog, "deselectAll"), Qt::LeftButton);
    EXPECT_TRUE(Ticked(dialog).empty());
    QTest::mouseClick(&Child<QPushButton>(dialog, "selectAll"), Qt::LeftButton);
    EXPECT_THAT(Ticked(dialog), ElementsAre("us", "weekly"));
    QTest::mouseClick(&Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(BatchDialogTest, AClickOnCancelStopsTheScanAndKeepsWhatWasFound) {
    for (int i = 0; i < 30; ++i) MakeDataDir(dir_ / ("d" + std::to_string(i)), {{"A", "A", 1}});
    DlgBatch dialog(prompt_, store_, &window_, {});
    // Clicks the progress window's cancel button once it shows during the scan.
    CancelProgressByMouseOnceShown();
    EXPECT_EQ(dialog.Scan({dir_.Path()}), ScanEnd::Cancelled);
    EXPECT_THAT(prompt_.Texts(), ElementsAre("Scan is cancelled by user."));
    EXPECT_LT(dialog.List().count(), 30);
    // The list shows exactly what the table kept when the scan stopped.
    EXPECT_EQ(dialog.List().count(), dialog.Table().filled);
    // The parent window is enabled again after the cancelled scan.
    EXPECT_TRUE(window_.isEnabled());
}

// Reuses the batch fixture's temporary folder, prompt and parent window.
class UpdatesDialogTest : public BatchDialogTest {
protected:
    std::vector<QUrl> opened_;
    CurlHttpClient http_;
};

TEST_F(UpdatesDialogTest, AnOfferOpensItsPagesAndNoneDisablesThem) {
    {
        GatewayProcess gateway(dir_.Path(), {"--latest-version", "108001"});
        UpdatesDialog dialog(http_, gateway.BaseUrl(), 108000, prompt_,
                             [this](const QUrl& url) { opened_.push_back(url); });
        EXPECT_EQ(dialog.ResultText(), QStringLiteral("Corvane version 1.08.001"));
        QTest::mouseClick(&Child<QPushButton>(dialog, "downloadButton"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // A second dialog, because the download click has already closed the first one.
        UpdatesDialog again(http_, gateway.BaseUrl(), 108000, prompt_,
                            [this](const QUrl& url) { opened_.push_back(url); });
        QTest::mouseClick(&Child<QPushButton>(again, "detailsButton"), Qt::LeftButton);
        ASSERT_EQ(opened_.size(), 2u);
        // The setup page path carries the setup code 108 taken from the answer.
        EXPECT_EQ(opened_[0].path(), QStringLiteral("/crv108_setup.exe"));
        EXPECT_EQ(opened_[1].path(), QStringLiteral("/corvane.htm"));
    }
    GatewayProcess current(dir_.Path());
    UpdatesDialog none(http_, current.BaseUrl(), 108000, prompt_, {});
    EXPECT_EQ(none.ResultText(), QStringLiteral("There are no updates available at this time."));
    EXPECT_FALSE(Child<QPushButton>(none, "detailsButton").isEnabled());
    EXPECT_FALSE(Child<QPushButton>(none, "downloadButton").isEnabled());
    // No offer is not an error, so nothing is prompted.
    EXPECT_TRUE(prompt_.shown.empty());

    UpdatesDialog unreachable(http_, "http://127.0.0.1:9", 108000, prompt_, {});
    // An unreachable server gives exactly one error prompt and leaves the result text empty.
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.shown[0].caption, "Corvane Error");
    EXPECT_TRUE(unreachable.ResultText().isEmpty());
}

}  // namespace
}  // namespace corvane::test
