/*
 * Tests QSettingsStore on its own. Values written by one store must be read by a later store on
 * the same file, and texts must come back byte for byte whatever their encoding. A store built
 * without a path must write its file under XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/qt/QSettingsStore.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

TEST(QSettingsStoreTest, ValuesSurviveANewStoreOnTheSameFile) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Corvane.conf").string());
    {
        QSettingsStore settings(path);
        settings.WriteInt("Services", "Retries", 3);
        settings.WriteString("Services", "HistoryUrl", "http://127.0.0.1:8470");
    }
    QSettingsStore settings(path);
    EXPECT_EQ(settings.ReadInt("Services", "Retries", 0), 3);
    EXPECT_EQ(settings.ReadString("Services", "HistoryUrl", ""), "http://127.0.0.1:8470");
    EXPECT_EQ(settings.ReadInt("Services", "Missing", 42), 42);
    // HistoryUrl holds text, so ReadInt returns the default.
    EXPECT_EQ(settings.ReadInt("Services", "HistoryUrl", 9), 9);  // not a number
}

TEST(QSettingsStoreTest, TextsReadBackByteForByte) {
    // A preset name typed for the store is Latin-1 ("B\xFCro"), a folder path
    // UTF-8; both, and bytes that are neither, come back as they were written.
    const std::string texts[] = {"B\xFCro CSV", "/home/j\xC3\xBCrgen/metastock/",
                                 std::string("\xFF\x00\xC3", 3), "", "\xEF\xBF\xBD"};
    test::TempDir dir;
    const QString path = QString::fromStdString((dir / "Corvane.conf").string());
    {
        QSettingsStore settings(path);
        for (std::size_t i = 0; i < std::size(texts); ++i)
            settings.WriteString("Option1", "Text" + std::to_string(i), texts[i]);
    }
    QSettingsStore settings(path);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(settings.ReadString("Option1", "Text" + std::to_string(i), "?"), texts[i]) << i;
    // UTF-8 stays readable in the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The search runs over the raw bytes of the file, so an escaped form of the path would not
    // match.
    EXPECT_TRUE(file.readAll().contains("j\xC3\xBCrgen"));
}

TEST(QSettingsStoreTest, UserSettingsLiveUnderTheConfigHome) {
    // The default constructor picks the user's settings file. The expected path joins
    // XDG_CONFIG_HOME with the organisation folder and Corvane.conf, so the run needs that
    // variable set.
    QSettingsStore settings;
    settings.WriteInt("General", "Probe", 1);
    const QString expected = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                             QStringLiteral("/Halbrook Labs/Corvane.conf");
    EXPECT_TRUE(QFile::exists(expected)) << expected.toStdString();
}

}  // namespace
}  // namespace corvane
