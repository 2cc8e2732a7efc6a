/*
 * Projectors are sorted into buckets by group name, and each bucket becomes one table row.
 * BuildSurfacesTable collects pointers into the scene, so the scene must stay unchanged until it
 * returns. GroupRow then folds one bucket into its texts, returning the joined ids and writing the
 * other three through its pointers.
 */
#include "report/tables/report_surfaces_table.h"

#include <algorithm>
#include <map>

namespace talvo {

namespace {

std::string GroupRow(const std::vector<const cinema::RbProjectorInfo*>& group, std::string* images,
                     std::string* area, std::string* lux) {
  std::string labels;
  const cinema::RbProjectorInfo* largest = nullptr;
  double total = 0, lowest = 0, highest = 0;
  int counted = 0;
  for (const cinema::RbProjectorInfo* p : group) {
    if (!labels.empty()) labels += ", ";
    labels += p->id;
    // Width alone decides, and a tie keeps the earlier projector: 400 by 225 followed by 400 by
    // 250 reports 4 × 2,25 m.
    if (p->imageWidth > 0 && (!largest || p->imageWidth > largest->imageWidth)) largest = p;
    total += p->imageWidth / 100.0 * p->imageHeight / 100.0;
    if (p->emits && p->lux > 0) {
      // The first lit value seeds both bounds, because the initial 0 would otherwise win every
      // minimum.
      lowest = counted ? std::min(lowest, p->lux) : p->lux;
      highest = counted ? std::max(highest, p->lux) : p->lux;
      ++counted;
    }
  }
  *images = "\u2014";
  if (largest) {
    const std::string size = RbTrimZeros(RbNumber(largest->imageWidth / 100.0, 2)) + " \u00d7 " +
                             RbTrimZeros(RbNumber(largest->imageHeight / 100.0, 2)) + " m";
    *images = group.size() == 1 ? size : std::to_string(group.size()) + " images, up to " + size;
  }
  *area = total > 0 ? RbNumber(total, 0) + " m\u00b2" : "\u2014";
  if (counted == 0)
    *lux = "off";
  else if (highest - lowest < 0.5)
    *lux = "~" + RbNumber(lowest, 0) + " lux";
  else
    *lux = RbNumber(lowest, 0) + "\u2013" + RbNumber(highest, 0) + " lux";
  return labels;
}

}  // namespace

RbTable BuildSurfacesTable(const cinema::RbSceneData& scene) {
  RbTable table;
  SetColumns(table, {"Surface", "Projectors", "Images", "Area", "Illuminance"});
  table.emptyText = "No projector in the scene.";
  // The map orders its keys by name, so names records the order of first appearance for the rows.
  std::map<std::string, std::vector<const cinema::RbProjectorInfo*>> groups;
  std::vector<std::string> names;
  for (const cinema::RbProjectorInfo& p : scene.projectors) {
    auto [it, fresh] = groups.try_emplace(p.group);
    if (fresh) names.push_back(p.group);
    it->second.push_back(&p);
  }
  for (const std::string& name : names) {
    std::string images, area, lux;
    const std::string labels = GroupRow(groups[name], &images, &area, &lux);
    AddRow(table, {{name.empty() ? "Ungrouped" : name}, {labels}, {images}, {area}, {lux}});
  }
  return table;
}

}  // namespace talvo
