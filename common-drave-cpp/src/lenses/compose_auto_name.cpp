/*
 * Looks up a projector, its brand and an optional lens, and passes their texts to MakeAutoName; an
 * unknown projector ends it early with an empty name.
 */
#include "lenses/compose_auto_name.h"

#include <string>

#include "projectordatabase/projector_database.h"

namespace common_drave {

AutoName ComposeAutoName(const ProjectorDatabase& database, int32_t projector_id, int32_t lens_id) {
  if (projector_id <= 0) return {};
  const ProjectorRow* projector = database.FindProjector(projector_id);
  if (projector == nullptr) return {};

  static const std::string kNone;
  const LookupRow* brand = database.FindBrand(projector->IdBrand);
  // A lens that is not found is reported as absent, unlike one whose label and ref are blank.
  const LensRow* lens = lens_id > 0 ? database.FindLens(lens_id) : nullptr;
  return MakeAutoName(brand != nullptr ? brand->Label : kNone, projector->Label, projector->Ref, lens != nullptr,
                      lens != nullptr ? lens->Label : kNone, lens != nullptr ? lens->Ref : kNone);
}

}  // namespace common_drave
