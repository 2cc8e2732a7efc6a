/*
 * Turns a brand's projector rows into a sorted, grouped list for display.
 * BrandCatalogueFromDatabase copies the matching rows into items; BuildBrandCatalogue then sorts
 * them, groups them and shortens the family labels, in that order. Groups hold indices into the
 * sorted items, so the items must not be reordered once the groups exist. The member functions
 * read those indices to go from a group to its models and back.
 */
#include "lenses/brand_catalogue.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

#include "projectordatabase/projector_database.h"

namespace common_drave {
namespace {

// Names compare byte by byte, so \"B20\" comes before \"B200\" and capitals before small letters.
// Items equal in both keys keep their given order through the stable sort.
bool BrighterItem(const BrandCatalogueItem& a, const BrandCatalogueItem& b) {
  if (a.lumens != b.lumens) return a.lumens > b.lumens;
  return a.name < b.name;
}

// Groups of a single model without a series come before the families, however bright the families
// are.
bool GroupBefore(const BrandCatalogueGroup& a, const BrandCatalogueGroup& b) {
  if (a.from_series != b.from_series) return !a.from_series;
  if (a.lumens != b.lumens) return a.lumens > b.lumens;
  return a.label < b.label;
}

std::vector<int32_t> AllIndices(std::size_t count) {
  std::vector<int32_t> indices(count);
  std::iota(indices.begin(), indices.end(), 0);
  return indices;
}

// Needs sorted items: indices are added in ascending order, so each group lists its brightest
// model first.
void GroupCatalogueItems(BrandCatalogue& catalogue) {
  catalogue.groups.clear();
  catalogue.has_all = false;
  bool any_series = false;
  for (std::size_t i = 0; i < catalogue.items.size(); ++i) {
    const BrandCatalogueItem& item = catalogue.items[i];
    any_series = any_series || !item.series.empty();
    BrandCatalogueGroup* group = nullptr;
    // Only items with a series look for an existing group. Two models without one stay apart even
    // if their names are equal.
    if (!item.series.empty()) {
      for (BrandCatalogueGroup& g : catalogue.groups) {
        if (g.from_series && g.label == item.series) {
          group = &g;
          break;
        }
      }
    }
    if (group == nullptr) {
      BrandCatalogueGroup& g = catalogue.groups.emplace_back();
      g.label = item.series.empty() ? item.name : item.series;
      g.from_series = !item.series.empty();
      // The pointer is good for this pass only, as the next emplace_back may move the groups.
      group = &g;
    }
    group->items.push_back(static_cast<int32_t>(i));
    if (item.lumens > group->lumens) group->lumens = item.lumens;
  }

  if (!any_series) {
    catalogue.groups.clear();
    return;
  }
  std::stable_sort(catalogue.groups.begin(), catalogue.groups.end(), GroupBefore);
  // One family holding all the models would only repeat the full list, so it counts as no
  // grouping.
  if (catalogue.groups.size() == 1 && catalogue.groups.front().items.size() == catalogue.items.size()) {
    catalogue.groups.clear();
    return;
  }
  BrandCatalogueGroup all;
  all.label = "All";
  all.items = AllIndices(catalogue.items.size());
  // Put in front after the sort; its lumens of 0 would otherwise place it behind brighter single
  // models.
  catalogue.groups.insert(catalogue.groups.begin(), std::move(all));
  catalogue.has_all = true;
}

// In UTF-8 the bytes after a character's first have the form 10xxxxxx.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsTrimmed(char c) { return c == ' ' || c == '-' || c == '_'; }

void ShortenFamilyLabels(BrandCatalogue& catalogue) {
  std::vector<BrandCatalogueGroup*> families;
  for (BrandCatalogueGroup& g : catalogue.groups) {
    g.short_label = g.label;
    if (g.from_series) families.push_back(&g);
  }
  if (families.size() < 2) return;

  // The first family is the yardstick: k becomes the number of leading bytes all labels share with
  // it, j the number of trailing ones. AB-1000, AB-1500 and AB-200 give k = 4 and then 3, j = 2,
  // and so the short labels 10, 15 and 2.
  const std::string& first = families.front()->label;
  std::size_t k = first.size();
  std::size_t j = first.size();
  for (std::size_t f = 1; f < families.size(); ++f) {
    const std::string& label = families[f]->label;
    std::size_t prefix = 0;
    // Bounded by the result so far, so the shared length can only shrink from label to label.
    const std::size_t max_prefix = std::min({k, label.size(), first.size()});
    while (prefix < max_prefix && label[prefix] == first[prefix]) ++prefix;
    k = prefix;
    std::size_t suffix = 0;
    const std::size_t max_suffix = std::min({j, label.size(), first.size()});
    while (suffix < max_suffix && label[label.size() - 1 - suffix] == first[first.size() - 1 - suffix]) ++suffix;
    j = suffix;
  }

  // Cut only between characters: the shared bytes may end inside one. The
  // bytes before k and from the end back to j are the same in every label.
  for (const BrandCatalogueGroup* g : families) {
    while (k > 0 && k < g->label.size() && IsContinuationByte(g->label[k])) --k;
  }
  while (j > 0 && IsContinuationByte(first[first.size() - j])) --j;

  if (k == 0 && j == 0) return;
  for (const BrandCatalogueGroup* g : families) {
    // Each label must keep at least one byte of its own, otherwise all stay whole. This also
    // covers a prefix and suffix that overlap: AA and AAA give k = 2 and j = 2, and 2 is less than
    // 5.
    if (g->label.size() < k + j + 1) return;
  }
  for (BrandCatalogueGroup* g : families) {
    std::string_view middle = std::string_view(g->label).substr(k, g->label.size() - k - j);
    while (!middle.empty() && IsTrimmed(middle.front())) middle.remove_prefix(1);
    while (!middle.empty() && IsTrimmed(middle.back())) middle.remove_suffix(1);
    // A middle made only of separators leaves the full label in place.
    if (!middle.empty()) g->short_label = std::string(middle);
  }
}

}  // namespace

int32_t BrandCatalogue::FamilyCount() const {
  return static_cast<int32_t>(
      std::count_if(groups.begin(), groups.end(), [](const BrandCatalogueGroup& g) { return g.from_series; }));
}

int32_t BrandCatalogue::GroupOfModel(int32_t id) const {
  if (id == 0) return 0;
  // Skips \"All\", which holds each model and would always be the answer.
  for (std::size_t g = has_all ? 1 : 0; g < groups.size(); ++g) {
    for (const int32_t index : groups[g].items) {
      if (index >= 0 && static_cast<std::size_t>(index) < items.size() && items[index].ref == id) {
        return static_cast<int32_t>(g);
      }
    }
  }
  return 0;
}

std::vector<int32_t> BrandCatalogue::ItemRefsOfGroup(int32_t index) const {
  if (!groups.empty() && index >= 0 && static_cast<std::size_t>(index) < groups.size()) {
    return groups[index].items;
  }
  return AllIndices(items.size());
}

const std::vector<int32_t>& BrandCatalogue::SelectedGroupItems() {
  // Overwrites the list returned by the previous call, so a reference kept from before shows the
  // new group.
  selected_items = ItemRefsOfGroup(selected_group);
  return selected_items;
}

// With groups present the first is \"All\", whose first index is 0, so the answer is the brightest
// model.
int32_t BrandCatalogue::FirstModelId() const {
  for (const BrandCatalogueGroup& g : groups) {
    if (g.items.empty()) continue;
    const int32_t index = g.items.front();
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) return items[index].ref;
  }
  return items.empty() ? 0 : items.front().ref;
}

BrandCatalogue BuildBrandCatalogue(std::vector<BrandCatalogueItem> items) {
  BrandCatalogue catalogue;
  catalogue.items = std::move(items);
  std::stable_sort(catalogue.items.begin(), catalogue.items.end(), BrighterItem);
  GroupCatalogueItems(catalogue);
  ShortenFamilyLabels(catalogue);
  return catalogue;
}

BrandCatalogue BrandCatalogueFromDatabase(const ProjectorDatabase& database, int32_t brand) {
  std::vector<BrandCatalogueItem> items;
  // Rows can carry a brand of 0 or below themselves; without this test they would match such a
  // brand.
  if (brand > 0) {
    for (const ProjectorRow& row : database.Projectors()) {
      if (row.IdBrand != brand) continue;
      BrandCatalogueItem& item = items.emplace_back();
      item.ref = row.IdProjector;
      item.name = !row.Label.empty() ? row.Label : !row.Ref.empty() ? row.Ref : "Projector";
      // A negative figure counts as missing, while an ISO of 0 counts as given and hides the ANSI
      // figure.
      item.lumens = row.LumensNormalISO >= 0.0 ? row.LumensNormalISO
                    : row.LumensNormalANSI >= 0.0 ? row.LumensNormalANSI
                                                  : 0.0;
      if (row.IdSerie > 0) {
        // A series id without a row leaves the series empty, and the model is then shown on its
        // own.
        if (const SeriesRow* series = database.FindSeries(row.IdSerie)) item.series = series->Label;
      }
    }
  }
  return BuildBrandCatalogue(std::move(items));
}

}  // namespace common_drave
