/*
 * Checks the catalogue from sorting to short labels, first on small hand-made lists, then on
 * random ones and last on rows loaded from JSON. The helpers reduce a catalogue to its ids or
 * labels so that whole orders can be compared at once. Ids name projectors, while group contents
 * are positions in the sorted items, so the two kinds of number differ in the expectations. The
 * label tests pay special attention to UTF-8, where a cut in the middle of a character would leave
 * broken text.
 */
#include "lenses/brand_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

BrandCatalogueItem Item(int32_t ref, std::string name, std::string series, double lumens) {
  return {ref, std::move(name), std::move(series), lumens};
}

std::vector<int32_t> Refs(const BrandCatalogue& c) {
  std::vector<int32_t> refs;
  for (const BrandCatalogueItem& item : c.items) refs.push_back(item.ref);
  return refs;
}

std::vector<std::string> Labels(const BrandCatalogue& c) {
  std::vector<std::string> labels;
  for (const BrandCatalogueGroup& g : c.groups) labels.push_back(g.label);
  return labels;
}

std::vector<std::string> ShortLabels(const BrandCatalogue& c) {
  std::vector<std::string> labels;
  for (const BrandCatalogueGroup& g : c.groups) labels.push_back(g.short_label);
  return labels;
}

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates).
bool IsValidUtf8(const std::string& s) {
  // Reads one character per pass: the lead byte gives the number n of bytes that follow and the
  // top bits of the code point, and each following byte adds six bits.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      // A continuation byte without a lead byte, or a lead byte from 0xF8 up.
      return false;
    }
    // The last byte needed is at i + n, so a lead byte at the very end of the string, with n = 1,
    // is already cut short.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest code points that need two, three and four bytes are 0x80, 0x800 and 0x10000;
    // anything lower was written too long. 0xC1 0x81, for instance, decodes to 0x41 and is
    // refused.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// Families in the given group order: each series gets one model, brightest first.
BrandCatalogue FamiliesInOrder(const std::vector<std::string>& series) {
  std::vector<BrandCatalogueItem> items;
  for (std::size_t i = 0; i < series.size(); ++i) {
    // Lumens fall by 100 from one series to the next, so sorting keeps the order of the list and
    // the short labels can be compared by position.
    items.push_back(Item(static_cast<int32_t>(i + 1), "M" + std::to_string(i), series[i],
                         10000.0 - 100.0 * static_cast<double>(i)));
  }
  return BuildBrandCatalogue(std::move(items));
}

TEST(BuildBrandCatalogue, FamiliesAfterSingleModelsWithAllOnTop) {
  const BrandCatalogue c = BuildBrandCatalogue({Item(1, "X5", "Foo X", 5000), Item(2, "X7", "Foo X", 7000),
                                                Item(3, "Y6", "Foo Y", 6000), Item(4, "M", "", 8000)});
  // By lumens: 8000, 7000, 6000, 5000.
  EXPECT_THAT(Refs(c), ElementsAre(4, 2, 3, 1));
  // \"M\" has no series and leads the families; \"Foo X\" goes before \"Foo Y\" with 7000 against
  // 6000.
  EXPECT_THAT(Labels(c), ElementsAre("All", "M", "Foo X", "Foo Y"));
  // The families share \"Foo \", four bytes. \"M\" and \"All\" take no part in the comparison and
  // keep their labels.
  EXPECT_THAT(ShortLabels(c), ElementsAre("All", "M", "X", "Y"));
  EXPECT_TRUE(c.has_all);
  EXPECT_EQ(c.FamilyCount(), 2);
  ASSERT_EQ(c.groups.size(), 4u);
  EXPECT_FALSE(c.groups[0].from_series);
  EXPECT_FALSE(c.groups[1].from_series);
  EXPECT_TRUE(c.groups[2].from_series);
  // \"All\" is made without a brightness of its own, although its models have one.
  EXPECT_EQ(c.groups[0].lumens, 0);
  EXPECT_EQ(c.groups[1].lumens, 8000);
  EXPECT_EQ(c.groups[2].lumens, 7000);
  EXPECT_EQ(c.groups[3].lumens, 6000);
  EXPECT_THAT(c.groups[0].items, ElementsAre(0, 1, 2, 3));
  // Positions 1 and 3 are projectors 2 and 1, the 7000 and 5000 lumen models.
  EXPECT_THAT(c.groups[2].items, ElementsAre(1, 3));

  // A result of 0 means \"All\" here, which serves both for no projector and for an unknown one.
  EXPECT_EQ(c.GroupOfModel(0), 0);
  EXPECT_EQ(c.GroupOfModel(99), 0);
  // Projector 4 is also in group 0, but the search begins behind \"All\" and finds its own group.
  EXPECT_EQ(c.GroupOfModel(4), 1);
  EXPECT_EQ(c.GroupOfModel(1), 2);
  EXPECT_EQ(c.GroupOfModel(3), 3);
  EXPECT_THAT(c.ItemRefsOfGroup(2), ElementsAre(1, 3));
  EXPECT_THAT(c.ItemRefsOfGroup(0), ElementsAre(0, 1, 2, 3));
  // There are four groups, so 4 is the first index past the end.
  EXPECT_THAT(c.ItemRefsOfGroup(4), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(c.ItemRefsOfGroup(-1), ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(c.FirstModelId(), 4);
}

// The dialog's choice: the selected group's items (every item for a group out of range).
TEST(BrandCatalogue, SelectedGroupItems) {
  BrandCatalogue c = BuildBrandCatalogue({Item(1, "X5", "Foo X", 5000), Item(2, "X7", "Foo X", 7000),
                                          Item(3, "Y6", "Foo Y", 6000), Item(4, "M", "", 8000)});
  EXPECT_EQ(c.selected_group, 0);
  struct Case {
    int32_t group;
    std::vector<int32_t> items;
  };
  // Goes from narrow groups to the full list and on to indices out of range, so a list left over
  // from the previous choice would show up. The stored list is compared as well as the returned
  // one.
  for (const Case& k : {Case{2, {1, 3}}, Case{3, {2}}, Case{0, {0, 1, 2, 3}}, Case{7, {0, 1, 2, 3}},
                        Case{-1, {0, 1, 2, 3}}}) {
    c.selected_group = k.group;
    EXPECT_EQ(c.SelectedGroupItems(), k.items) << k.group;
    EXPECT_EQ(c.selected_items, k.items) << k.group;
  }
  BrandCatalogue empty;
  EXPECT_THAT(empty.SelectedGroupItems(), IsEmpty());
}

TEST(BuildBrandCatalogue, NoFamiliesWithoutSeriesOrWithOneSeriesForAll) {
  // Without a series anywhere the single-model groups are dropped too, rather than listing each
  // model twice.
  const BrandCatalogue plain =
      BuildBrandCatalogue({Item(1, "A", "", 3000), Item(2, "B", "", 9000), Item(3, "C", "", 6000)});
  EXPECT_THAT(Refs(plain), ElementsAre(2, 3, 1));
  EXPECT_THAT(plain.groups, IsEmpty());
  EXPECT_FALSE(plain.has_all);
  EXPECT_EQ(plain.FamilyCount(), 0);
  // Without groups each index is out of range, even 0, so the whole list comes back.
  EXPECT_THAT(plain.ItemRefsOfGroup(0), ElementsAre(0, 1, 2));
  EXPECT_THAT(plain.ItemRefsOfGroup(5), ElementsAre(0, 1, 2));
  EXPECT_EQ(plain.FirstModelId(), 2);
  // Projector 3 is in the list, but no group is there to hold it.
  EXPECT_EQ(plain.GroupOfModel(3), 0);

  // Both models belong to \"S\", so the only group would equal the full list.
  const BrandCatalogue one = BuildBrandCatalogue({Item(1, "A", "S", 3000), Item(2, "B", "S", 9000)});
  EXPECT_THAT(one.groups, IsEmpty());
  EXPECT_FALSE(one.has_all);
  EXPECT_EQ(one.FirstModelId(), 2);

  // One series beside a model without one: two groups, so "All" leads.
  const BrandCatalogue mixed = BuildBrandCatalogue({Item(1, "A", "S", 3000), Item(2, "B", "", 9000)});
  EXPECT_THAT(Labels(mixed), ElementsAre("All", "B", "S"));
  EXPECT_EQ(mixed.FamilyCount(), 1);

  const BrandCatalogue empty = BuildBrandCatalogue({});
  EXPECT_THAT(empty.items, IsEmpty());
  EXPECT_THAT(empty.groups, IsEmpty());
  EXPECT_FALSE(empty.has_all);
  EXPECT_EQ(empty.FamilyCount(), 0);
  // No projector: 0 is the id that GroupOfModel maps to the first group.
  EXPECT_EQ(empty.FirstModelId(), 0);
  EXPECT_THAT(empty.ItemRefsOfGroup(0), IsEmpty());
}

TEST(BuildBrandCatalogue, SortIsStableAndByteOrdered) {
  // Equal lumens: by name, a prefix first; equal keys keep the given order.
  const BrandCatalogue c = BuildBrandCatalogue({Item(1, "B200", "", 5000), Item(2, "B20", "", 5000),
                                                Item(3, "a", "", 5000), Item(4, "B20", "", 5000),
                                                Item(5, "\xC3\x89", "", 5000), Item(6, "Z", "", 5000)});
  // \"B20\" appears twice, and ids 2 and 4 keep their order. Bytes compare as unsigned values, so
  // Z (0x5A) comes before a (0x61), and the name starting with 0xC3 is last.
  EXPECT_THAT(Refs(c), ElementsAre(2, 4, 1, 6, 3, 5));

  // Models without a series each get a group of their own, sorted by lumens
  // then label; families with equal lumens by label.
  const BrandCatalogue g = BuildBrandCatalogue({Item(1, "S2", "", 100), Item(2, "S1", "", 100),
                                                Item(3, "F", "Fam B", 100), Item(4, "G", "Fam A", 100)});
  // With equal lumens throughout, only the other two rules decide: single models first, then
  // labels in order. \"S1\" was given after \"S2\" and still moves ahead of it.
  EXPECT_THAT(Labels(g), ElementsAre("All", "S1", "S2", "Fam A", "Fam B"));
}

TEST(ShortenFamilyLabels, CutsWhatAllFamiliesShare) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::string> shorts;
  };
  // Each row lists series in the order of their groups and the short labels expected for them. For
  // the alpha and beta row the shared prefix is 8 bytes and ends after 0xCE; the byte at 8 is a
  // continuation byte, so the cut moves back to 7 and both letters stay whole. In the row below it
  // the shared last byte 0xA9 is itself a continuation byte, so the suffix shrinks from 1 to 0.
  const Case cases[] = {
      {{"AB-1000", "AB-1500", "AB-200"}, {"10", "15", "2"}},
      {{"Pro", "Pro 2"}, {"Pro", "Pro 2"}},  // 'Pro' is shorter than k + j + 1
      {{"Foo X", "Foo Y"}, {"X", "Y"}},
      {{"Alpha", "Beta"}, {"Alph", "Bet"}},  // a shared suffix alone
      {{"Red", "Blue"}, {"Red", "Blue"}},    // nothing shared
      {{"X Series", "Y Series"}, {"X", "Y"}},
      {{"Line_A-", "Line_B-"}, {"A", "B"}},
      {{"X-", "X_"}, {"X-", "X_"}},  // only separators left: full labels
      {{"Solo"}, {}},  // one family holding every model is no family
      // UTF-8: cut points move back to the start of a character.
      {{"S\xC3\xA9rie \xCE\xB1", "S\xC3\xA9rie \xCE\xB2"}, {"\xCE\xB1", "\xCE\xB2"}},          // α, β share 0xCE
      {{"Pro \xC3\xA9", "Pro \xC2\xA9"}, {"\xC3\xA9", "\xC2\xA9"}},                          // é, © share 0xA9
      {{"\xE2\x82\xAC" "1 Max", "\xE2\x82\xAD" "2 Max"}, {"\xE2\x82\xAC" "1", "\xE2\x82\xAD" "2"}},  // €, ₭
      {{"\xC3\xA9", "\xC3\xA8"}, {"\xC3\xA9", "\xC3\xA8"}},  // é, è: nothing left to share
      {{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA8"}, {"\xC3\xA9", "\xC3\xA8"}},  // été, étè: prefix 'ét'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.front());
    const BrandCatalogue catalogue = FamiliesInOrder(c.labels);
    std::vector<std::string> shorts;
    for (const BrandCatalogueGroup& g : catalogue.groups) {
      // Leaves out \"All\". The \"Solo\" row has no groups at all, hence its empty expectation.
      if (g.from_series) shorts.push_back(g.short_label);
    }
    EXPECT_EQ(shorts, c.shorts);
  }
}

// Over random catalogues: the grouping invariants hold and every short label
// is valid UTF-8 cut from its label.
TEST(BuildBrandCatalogue, InvariantsOverRandomItems) {
  // Characters of one to four bytes, chosen so that several share a first or a last byte: é and è
  // both start with 0xC3, é and © both end in 0xA9. Random names then often agree up to the middle
  // of a character.
  const std::vector<std::string> pieces = {"A",        "B",          " ",          "-",           "Pro",
                                           "\xC3\xA9", "\xC3\xA8",   "\xC2\xA9",   "\xE2\x82\xAC", "\xE2\x82\xAD",
                                           "\xCE\xB1", "\xF0\x9F\x8E\xA5", "\xF0\x9F\x8E\xA6", "1", "_"};
  // A constant seed, so a failing round comes back on the next run.
  std::mt19937 rng(23);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> series_names;
    // Placed at both ends of each series name, so the four names always share a prefix and a
    // suffix.
    const std::string stem = pieces[rng() % pieces.size()] + pieces[rng() % pieces.size()];
    for (int s = 0; s < 4; ++s) {
      std::string name = stem;
      // Adds one to three pieces, as the count starts at 0 to 2 and runs down to 0 inclusive. Two
      // series may come out with the same name and then form one family.
      for (int p = static_cast<int>(rng() % 3); p >= 0; --p) name += pieces[rng() % pieces.size()];
      name += stem;
      series_names.push_back(name);
    }
    std::vector<BrandCatalogueItem> items;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      const bool with_series = rng() % 4 != 0;
      // Five names and four brightness levels for up to twelve models make ties frequent, which
      // the check of the stable order needs. About a quarter of the models have no series.
      items.push_back(Item(i + 1, "M" + std::to_string(rng() % 5), with_series ? series_names[rng() % 4] : "",
                           static_cast<double>(rng() % 4) * 1000));
    }
    const BrandCatalogue c = BuildBrandCatalogue(items);

    for (std::size_t i = 1; i < c.items.size(); ++i) {
      const BrandCatalogueItem& a = c.items[i - 1];
      const BrandCatalogueItem& b = c.items[i];
      ASSERT_TRUE(a.lumens > b.lumens || (a.lumens == b.lumens && a.name <= b.name));
      if (a.lumens == b.lumens && a.name == b.name) {
        // Ids were given out in list order, so models with equal keys must still have rising ids.
        ASSERT_LT(a.ref, b.ref);  // stable
      }
    }
    ASSERT_EQ(c.has_all, !c.groups.empty());
    // No groups is a valid result, for example when no model drew a series; the checks below need
    // \"All\" in front.
    if (c.groups.empty()) continue;
    EXPECT_EQ(c.groups[0].label, "All");
    std::vector<int32_t> all(c.items.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
    EXPECT_EQ(c.groups[0].items, all);
    // Counts how often the groups behind \"All\" name each item. Exactly once means that they
    // divide the list without gaps or overlap.
    std::vector<int> seen(c.items.size(), 0);
    for (std::size_t g = 1; g < c.groups.size(); ++g) {
      const BrandCatalogueGroup& group = c.groups[g];
      ASSERT_FALSE(group.items.empty());
      for (std::size_t k = 0; k < group.items.size(); ++k) {
        const int32_t index = group.items[k];
        ++seen[index];
        // Rising positions in a sorted list mean brightest first within the group as well.
        if (k > 0) {
          EXPECT_LT(group.items[k - 1], index);
        }
        EXPECT_EQ(group.from_series ? c.items[index].series : c.items[index].name, group.label);
      }
      // The group's brightness is found as a maximum, yet it must equal that of its first item
      // because the items are sorted.
      EXPECT_EQ(group.lumens, c.items[group.items.front()].lumens);
      // Greater than 0 because each model is in a group behind \"All\", whatever group that is.
      EXPECT_EQ(c.GroupOfModel(c.items[group.items.front()].ref) > 0, true);
      EXPECT_TRUE(IsValidUtf8(group.short_label)) << group.label << " -> " << group.short_label;
      // The short label must be one unbroken piece of the full label, so nothing may be cut out of
      // its middle.
      EXPECT_NE(group.label.find(group.short_label), std::string::npos);
      EXPECT_FALSE(group.short_label.empty());
    }
    for (const int count : seen) EXPECT_EQ(count, 1);
    // \"All\" starts at position 0, so the first model is the brightest, even if the group behind
    // it is a family.
    EXPECT_EQ(c.FirstModelId(), c.items.front().ref);
  }
}

// Rows chosen for the fallbacks: 101 has no ISO figure, 102 has a ref in place of a label, 103
// names a series that is not listed, 104 has neither name nor brightness, and 105 has an ISO of 0
// beside an ANSI figure. The last two have brands that are not above 0.
constexpr const char* kDatabase = R"({
  "brands": [{"id_brand": 1, "label": "Acme"}, {"id_brand": 2, "label": "Other"}],
  "series": [{"id_serie": 10, "id_brand": 1, "label": "Foo X"},
             {"id_serie": 11, "id_brand": 1, "label": "Foo Y"}],
  "projectors": [
    {"id_projector": 100, "id_brand": 1, "label": "X5", "id_serie": 10, "lumens_normal_iso": 5000},
    {"id_projector": 101, "id_brand": 1, "label": "X7", "id_serie": 10, "lumens_normal_ansi": 7000},
    {"id_projector": 102, "id_brand": 1, "ref": "Y6-REF", "id_serie": 11, "lumens_normal_iso": 6000,
     "lumens_normal_ansi": 9000},
    {"id_projector": 103, "id_brand": 1, "label": "Solo", "id_serie": 99, "lumens_normal_iso": 8000},
    {"id_projector": 104, "id_brand": 1, "id_serie": 0},
    {"id_projector": 105, "id_brand": 1, "label": "Z0", "id_serie": 11, "lumens_normal_iso": 0,
     "lumens_normal_ansi": 3000},
    {"id_projector": 200, "id_brand": 2, "label": "Elsewhere", "lumens_normal_iso": 1000},
    {"id_projector": 300, "id_brand": 0, "label": "No brand"},
    {"id_projector": 301, "id_brand": -3, "label": "Negative brand"}
  ]
})";

TEST(BrandCatalogueFromDatabase, ItemsFromTheBrandsRows) {
  ProjectorDatabase db("");
  ASSERT_TRUE(db.LoadFromJson(kDatabase));
  const BrandCatalogue c = BrandCatalogueFromDatabase(db, 1);
  // 103's series does not exist and 104 has none: single models first.
  EXPECT_THAT(Refs(c), ElementsAre(103, 101, 102, 100, 104, 105));
  ASSERT_EQ(c.items.size(), 6u);
  EXPECT_EQ(c.items[0].series, "");
  EXPECT_EQ(c.items[1].lumens, 7000);       // ANSI when ISO is missing
  EXPECT_EQ(c.items[2].name, "Y6-REF");     // the ref without a label
  EXPECT_EQ(c.items[2].lumens, 6000);       // ISO wins over ANSI
  EXPECT_EQ(c.items[4].name, "Projector");  // neither label nor ref
  // Neither figure is in the row. The tie at 0 with 105 is settled by name, \"Projector\" before
  // \"Z0\".
  EXPECT_EQ(c.items[4].lumens, 0);
  EXPECT_EQ(c.items[5].lumens, 0);          // an ISO of 0 counts as given
  // \"Solo\" with 8000 and \"Projector\" with 0 are single models, so even the darkest of them
  // stands before \"Foo X\" with 7000.
  EXPECT_THAT(Labels(c), ElementsAre("All", "Solo", "Projector", "Foo X", "Foo Y"));
  EXPECT_THAT(ShortLabels(c), ElementsAre("All", "Solo", "Projector", "X", "Y"));
  EXPECT_EQ(c.FamilyCount(), 2);
  // Counted with \"All\" as 0, \"Foo Y\" is group 4.
  EXPECT_EQ(c.GroupOfModel(102), 4);
  EXPECT_EQ(c.FirstModelId(), 103);

  const BrandCatalogue other = BrandCatalogueFromDatabase(db, 2);
  EXPECT_THAT(Refs(other), ElementsAre(200));
  // The brand's only model has no series, so there is nothing to group.
  EXPECT_THAT(other.groups, IsEmpty());

  // Brands 0 and -3 do occur in the rows and are turned away by the test on the brand itself; 7 is
  // allowed but matches no row.
  for (const int32_t brand : {0, -3, 7}) {
    const BrandCatalogue none = BrandCatalogueFromDatabase(db, brand);
    EXPECT_THAT(none.items, IsEmpty()) << brand;
    EXPECT_THAT(none.groups, IsEmpty()) << brand;
    EXPECT_FALSE(none.has_all) << brand;
    EXPECT_EQ(none.FirstModelId(), 0) << brand;
  }
}

}  // namespace
}  // namespace common_drave
