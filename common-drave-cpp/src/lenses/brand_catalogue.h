#pragma once

// The models of one brand as the configuration dialog shows them: brightest
// first, grouped into families by series, with an "All" group on top when
// there are groups. Family labels drop what all series names share.

#include <cstdint>
#include <string>
#include <vector>

namespace common_drave {

class ProjectorDatabase;

struct BrandCatalogueItem {
  int32_t ref = 0;      // IdProjector
  std::string name;     // Label, else Ref, else "Projector"
  std::string series;   // the series label; empty without a series
  double lumens = 0.0;  // ISO when >= 0, else ANSI when >= 0, else 0
};

struct BrandCatalogueGroup {
  std::string label;  // the series label, a single model's name, or "All"
  std::string short_label;
  bool from_series = false;  // a family
  double lumens = 0.0;       // the brightest item's; 0 for "All"
  std::vector<int32_t> items;  // indices into the catalogue's items, in item order
};

struct BrandCatalogue {
  std::vector<BrandCatalogueItem> items;
  std::vector<BrandCatalogueGroup> groups;
  bool has_all = false;  // the first group is "All"
  // The choice of the dialog that shows the catalogue: the group and the model picked, and
  // the item indices of that group as SelectedGroupItems found them last.
  int32_t selected_group = 0;
  int32_t selected_model = 0;
  std::vector<int32_t> selected_items;

  // The number of families ("All" and single models do not count).
  int32_t FamilyCount() const;
  // The first group (after "All") holding the projector; 0 for id 0 and for
  // a projector no item has.
  int32_t GroupOfModel(int32_t id) const;
  // The group's item indices; every item index for a group index out of range.
  std::vector<int32_t> ItemRefsOfGroup(int32_t index) const;
  // The projector of the first item of the first group with items, else of
  // the first item; 0 without items.
  int32_t FirstModelId() const;
  // ItemRefsOfGroup of the selected group, kept in selected_items.
  const std::vector<int32_t>& SelectedGroupItems();
};

// Sorts the items (brightest first, then by name), groups them and shortens
// the family labels.
BrandCatalogue BuildBrandCatalogue(std::vector<BrandCatalogueItem> items);

// The catalogue of the brand's projectors in table order; empty for a brand
// of 0 or below.
BrandCatalogue BrandCatalogueFromDatabase(const ProjectorDatabase& database, int32_t brand);

}  // namespace common_drave
