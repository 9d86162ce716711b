/*
 * Checks that import layouts round-trip through an in-memory settings store. A layout is saved
 * under a name and read back with every layout field kept, while symbol and dryRun come back at
 * their defaults. Names are listed in sorted order, an empty name is refused, and saving an
 * existing name replaces it rather than adding a second one.
 */
#include <gmock/gmock.h>

#include "import/ImportLayouts.h"
#include "platform/InMemorySettingsStore.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;

TEST(ImportLayoutsTest, SavedByNameLoadedAgainAndOverwritten) {
    InMemorySettingsStore settings;
    ImportOptions day;
    day.columns = "date=3,close=5";
    day.onlyMappedColumns = true;
    day.dateLayout = DateLayout::DayMonYear;
    day.separator = "\t";
    day.skipLines = 2;
    day.periodicity = 'W';
    day.adjusted = true;
    day.symbol = "NOT KEPT";
    day.dryRun = true;
    ASSERT_EQ(SaveImportLayout(settings, "exchange", day), Result::Ok);
    ASSERT_EQ(SaveImportLayout(settings, "another", ImportOptions{}), Result::Ok);
    // An empty name fails, and nothing is added under it.
    EXPECT_EQ(SaveImportLayout(settings, "", day), Result::Failed);
    EXPECT_THAT(ImportLayoutNames(settings), ElementsAre("another", "exchange"));

    const auto loaded = LoadImportLayout(settings, "exchange");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->columns, day.columns);
    EXPECT_TRUE(loaded->onlyMappedColumns);
    EXPECT_EQ(loaded->dateLayout, DateLayout::DayMonYear);
    EXPECT_EQ(loaded->separator, "\t");
    EXPECT_EQ(loaded->skipLines, 2);
    EXPECT_EQ(loaded->periodicity, 'W');
    EXPECT_TRUE(loaded->adjusted);
    EXPECT_EQ(loaded->symbol, "");
    EXPECT_FALSE(loaded->dryRun);

    const auto plain = LoadImportLayout(settings, "another");
    ASSERT_TRUE(plain);
    // Options left unset are saved unset and load back as empty optionals, not as defaults.
    EXPECT_FALSE(plain->dateLayout);
    EXPECT_FALSE(plain->separator);
    EXPECT_FALSE(plain->periodicity);
    EXPECT_FALSE(LoadImportLayout(settings, "missing"));

    // A second save under "exchange" overwrites it: still two names, and the new skipLines of 0.
    day.skipLines = 0;
    ASSERT_EQ(SaveImportLayout(settings, "exchange", day), Result::Ok);
    EXPECT_EQ(ImportLayoutNames(settings).size(), 2u);
    EXPECT_EQ(LoadImportLayout(settings, "exchange")->skipLines, 0);
}

}  // namespace
}  // namespace corvane::test
