/*
 * Checks the sort rules as pure functions: rows, categories, preferences or JSON go in, and the
 * returned value is compared with a written-out expectation. The first two tests cover the order
 * of titles and categories, the third how a requested sort falls back when it cannot be used, and
 * the last how preferences travel to JSON and back. Rows are compared by title and categories by
 * id, so a failure prints readable lists. The tests share no state and can run in any order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/catalog/sort_rules.h"

namespace zuno {
namespace {

ItemRow titled(std::string title, std::optional<int> year = std::nullopt) {
    // The initializers run left to right, so the id is copied from the title before the title is
    // moved away.
    return ItemRow{.id = title, .title = std::move(title), .year = year};
}

std::vector<std::string> titlesOf(const std::vector<ItemRow>& rows) {
    std::vector<std::string> titles;
    for (const ItemRow& row : rows) titles.push_back(row.title.str());
    return titles;
}

TEST(SortOrderRulesTest, TitleOrders) {
    struct Case {
        const char* name;
        std::vector<ItemRow> rows;
        TitleSort sort;
        std::vector<std::string> expected;
    };
    // A missing year is not treated as zero or as newest: d (2021) leads, b and f (both 1999) keep
    // their given order, and a, c, e follow in theirs. In the accent case É lies above z in UTF-16
    // units, so it sorts after "zed" and not beside "emile".
    const std::vector<Case> cases = {
        {"name puts the capital first among equals", {titled("alpha"), titled("beta"), titled("Alpha")},
         TitleSort::name, {"Alpha", "alpha", "beta"}},
        {"name descending reverses the pair", {titled("alpha"), titled("beta"), titled("Alpha")},
         TitleSort::nameDesc, {"beta", "alpha", "Alpha"}},
        {"equal names keep provider order", {titled("Same"), titled("Other"), titled("Same")},
         TitleSort::nameDesc, {"Same", "Same", "Other"}},
        {"year with half missing: newest first, the rest in provider order",
         {titled("a"), titled("b", 1999), titled("c"), titled("d", 2021), titled("e"), titled("f", 1999)},
         TitleSort::year, {"d", "b", "f", "a", "c", "e"}},
        {"case and accents by UTF-16 units", {titled("Émile"), titled("zed"), titled("emile")},
         TitleSort::name, {"emile", "zed", "Émile"}},
        {"provider leaves the rows alone", {titled("b"), titled("a")}, TitleSort::provider, {"b", "a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(titlesOf(SortRules::titles(c.rows, c.sort)), c.expected) << c.name;

    EXPECT_LT(SortRules::compareNames("Alpha", "alpha"), 0);
    EXPECT_EQ(SortRules::compareNames("x", "x"), 0);
}

TEST(SortOrderRulesTest, CategoryOrdersKeepTheCatchAllLast) {
    const std::vector<Category> categories = {
        {.id = "p:LIVE:category:uncategorized", .name = "Uncategorized"},
        {.id = "p:2", .name = " Zeta"},
        {.id = "p:3", .name = "alpha"},
        {.id = "p:4", .name = "Alpha"},
    };
    auto ids = [](const std::vector<Category>& list) {
        std::vector<std::string> out;
        for (const Category& c : list) out.push_back(c.id);
        return out;
    };
    EXPECT_EQ(ids(SortRules::categories(categories, CategorySort::provider)), ids(categories));
    EXPECT_EQ(ids(SortRules::categories(categories, CategorySort::name)),
              (std::vector<std::string>{"p:4", "p:3", "p:2", "p:LIVE:category:uncategorized"}));
    // The catch-all stays last in this direction too, so descending is not a plain reversal of the
    // ascending list. The leading space of " Zeta" does not decide its place either: a space sorts
    // before letters, yet p:2 comes after both alphas by name and before them here.
    EXPECT_EQ(ids(SortRules::categories(categories, CategorySort::nameDesc)),
              (std::vector<std::string>{"p:2", "p:3", "p:4", "p:LIVE:category:uncategorized"}));
}

TEST(SortOrderRulesTest, EffectiveSortNeedsTheOfferAndTheData) {
    const SortAvailability all{true, true, true, true};
    const SortAvailability noYear{true, false, true, true};
    EXPECT_EQ(SortRules::effective(Library::MOVIES, TitleSort::year, all), TitleSort::year);
    EXPECT_EQ(SortRules::effective(Library::MOVIES, TitleSort::year, noYear), TitleSort::provider);
    EXPECT_EQ(SortRules::effective(Library::LIVE, TitleSort::year, all), TitleSort::provider);
    // Sorting by name works even when no availability flag is set, while year needs both a library
    // that offers it and rows that carry it.
    EXPECT_EQ(SortRules::effective(Library::LIVE, TitleSort::name, SortAvailability{}), TitleSort::name);
    EXPECT_TRUE(SortAvailability::none().supports(TitleSort::nameDesc));
    EXPECT_FALSE(SortAvailability::none().supports(TitleSort::added));
}

TEST(SortOrderRulesTest, StoredPreferences) {
    // The nullopt leaves the category sort at its default, which is why live is written as
    // "provider" below.
    const SortPreferences chosen =
        SortPreferences{}
            .withLibrary(Library::LIVE, LibrarySort{}.copyWith(std::nullopt, TitleSort::name))
            .withLibrary(Library::SERIES, LibrarySort{CategorySort::nameDesc, TitleSort::rating});
    EXPECT_EQ(SortRules::encode(chosen).dump(),
              R"({"live":{"categories":"provider","titles":"name"},"movies":{"categories":"provider",)"
              R"("titles":"provider"},"series":{"categories":"name-desc","titles":"rating"}})");
    EXPECT_EQ(SortRules::parse(SortRules::encode(chosen)), chosen);

    struct Case {
        const char* stored;
        SortPreferences expected;
    };
    // Each bad value falls back by itself: live keeps its category sort although year is not
    // offered there, and a series entry that is no object leaves movies intact.
    const std::vector<Case> cases = {
        {R"({"live":{"categories":"name","titles":"year"}})",
         SortPreferences{}.withLibrary(Library::LIVE, {CategorySort::name, TitleSort::provider})},
        {R"({"movies":{"titles":"year"},"series":"rating"})",
         SortPreferences{}.withLibrary(Library::MOVIES, {CategorySort::provider, TitleSort::year})},
        {R"({"movies":{"categories":3,"titles":"sideways"}})", SortPreferences{}},
        {R"([1,2])", SortPreferences{}},
    };
    for (const Case& c : cases) EXPECT_EQ(SortRules::parse(nlohmann::json::parse(c.stored)), c.expected) << c.stored;
}

}  // namespace
}  // namespace zuno
