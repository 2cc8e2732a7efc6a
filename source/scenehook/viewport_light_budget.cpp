/*
 * Decides which projectors keep their viewport light, in four steps over the hook's projector
 * list. Newly selected projectors first get the next higher order number; the numbered ones are
 * then walked from newest to oldest while their stack units fit the budget; the result is written
 * to each projector whose flag differs; and if any light is kept, the views lose their
 * high-quality transparency. The order numbers live in the projectors' containers, while the last
 * selection and the notice flag live in the hook, so each call builds on the one before.
 */
#include "scenehook/viewport_light_budget.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cinema/console.h"
#include "cinema/view.h"
#include "projector/projector_params.h"
#include "projector/projector_prefs.h"
#include "projector/projector_services.h"
#include "scenehook/projector_scenehook.h"

namespace talvo {

using namespace cinema;

namespace {

constexpr Int32 kViewHighQualityTransparency = 1070;

}  // namespace

void ApplyViewportLightBudget(ProjectorSceneHook* hook, BaseDocument* doc, bool& changed) {
  if (!hook || !doc) return;
  const std::vector<BaseObject*>& projectors = hook->projector_list_;
  Int32 highest = 0;
  for (BaseObject* op : projectors)
    if (const BaseContainer* bc = op->GetDataInstance()) highest = std::max(highest, bc->GetInt32(kProjViewportLightOrder));

  std::unordered_set<BaseObject*> selected;
  for (BaseObject* op : projectors) {
    if (!op->GetBit(kBitActive)) continue;
    selected.insert(op);
    BaseContainer* bc = op->GetDataInstance();
    // Selected in the last call as well: the number stays, or a projector that remains selected
    // would climb with every pass.
    if (hook->selected_projectors_.count(op) || !bc) continue;
    // An order number read from a scene can be the largest there is: renumber rather than overflow.
    if (highest == INT32_MAX) {
      std::vector<std::pair<Int32, BaseContainer*>> ordered;
      for (BaseObject* p : projectors)
        if (BaseContainer* c = p->GetDataInstance(); c && c->GetInt32(kProjViewportLightOrder) > 0)
          ordered.emplace_back(c->GetInt32(kProjViewportLightOrder), c);
      std::stable_sort(ordered.begin(), ordered.end(), [](auto& a, auto& b) { return a.first < b.first; });
      highest = 0;
      // Keeps the relative order and closes the gaps: 5 and INT32_MAX become 1 and 2, and the new
      // selection then gets 3.
      for (auto& [order, c] : ordered) c->SetInt32(kProjViewportLightOrder, ++highest);
    }
    bc->SetInt32(kProjViewportLightOrder, ++highest);
  }
  // Replaced as a whole, so a projector deselected now counts as new when it is selected again.
  hook->selected_projectors_ = std::move(selected);

  std::vector<std::pair<Int32, BaseObject*>> candidates;
  for (BaseObject* op : projectors)
    if (const BaseContainer* bc = op->GetDataInstance(); bc && bc->GetInt32(kProjViewportLightOrder) > 0)
      candidates.emplace_back(bc->GetInt32(kProjViewportLightOrder), op);
  std::sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.first > b.first; });

  const Int32 budget = std::max<Int32>(GetProjectorPref1051(), 0);
  std::unordered_set<BaseObject*> kept;
  Int32 used = 0;
  for (const auto& [order, op] : candidates) {
    if (used >= budget) break;
    // A count below 1 is taken as 1, so no kept projector is free of charge.
    const Int32 units = std::max<Int32>(CountStackUnitsInCache(op), 1);
    // Passed over, not the end of the walk: with a budget of 3 and units 2, 2, 1 from newest to
    // oldest, the first and the last are kept.
    if (used + units > budget) continue;
    kept.insert(op);
    used += units;
  }

  for (BaseObject* op : projectors) {
    BaseContainer* bc = op->GetDataInstance();
    if (!bc) continue;
    const bool keep = kept.count(op) > 0;
    // Writing an equal value would mark the projector dirty and report a change in every pass.
    if (bc->GetBool(kProjKeepsViewportLight, false) == keep) continue;
    bc->SetBool(kProjKeepsViewportLight, keep);
    op->SetDirty(kDirtyData);
    RefreshProjectorLinkedMaterial(op);
    changed = true;
  }

  if (kept.empty()) return;
  for (Int32 i = 0; i < doc->GetBaseDrawCount(); ++i) {
    BaseDraw* bd = doc->GetBaseDraw(i);
    BaseContainer* view = bd ? bd->GetDataInstance() : nullptr;
    if (!view || view->GetInt32(kViewHighQualityTransparency) == 0) continue;
    view->SetInt32(kViewHighQualityTransparency, 0);
    changed = true;
    // The notice is given once per hook, but the loop goes on, so the remaining views are still
    // switched.
    if (hook->notice_shown_) continue;
    hook->notice_shown_ = true;
    ApplicationOutput(
        "Projector: \"High Quality Transparency\" turned off in the viewport -- with it on, the projectors that keep "
        "their light hide every camera-mapped projection.");
  }
}

}  // namespace talvo
