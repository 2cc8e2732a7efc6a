/*
 * Answers catalogue questions from a ProjectorDatabase that it only reads: sorted name lists, the
 * choice of lens and throw ratio, a flat record about one projector, its accessories and frames,
 * and the size of 3D models. Missing rows are not errors; they show as empty results, zero ids or
 * flags left false, which callers have to check. CommercialThrowWindow is shared by the ratio
 * choice and the projector record, so both work with the same limits.
 */
#include "projectordatabase/catalog_queries.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace common_drave {

// A side that is not finite (the file can hold an infinity) counts as missing:
// the finite side then stands for both, so the window is always finite.
RatioWindow CommercialThrowWindow(double commercial_min, double commercial_max) {
  double a = commercial_min;
  double b = commercial_max;
  // The order of these two lines matters. With (infinity, 1.5) the first makes both sides 1.5;
  // with (1.5, infinity) the second does. If neither side is finite, a is still not finite
  // afterwards and the default window is returned.
  if (!std::isfinite(a)) a = b;
  if (!std::isfinite(b)) b = a;
  RatioWindow w;
  if (!std::isfinite(a)) return w;
  // Sides stored in reverse are put in order, so (2.0, 1.2) gives 1.2 to 2.0. The floor keeps lo
  // above zero, and hi is raised to match: (0, 0) gives 0.01 to 0.01.
  w.lo = std::max(std::min(a, b), 0.01);
  w.hi = std::max(std::max(a, b), w.lo);
  return w;
}

// The ISO figure wins over the ANSI one whenever it is positive, even if it is smaller. Zero means
// that neither is published.
double PublishedLumens(const ProjectorRow& projector) {
  if (projector.LumensNormalISO > 0.0) return projector.LumensNormalISO;
  if (projector.LumensNormalANSI > 0.0) return projector.LumensNormalANSI;
  return 0.0;
}

namespace {

// Returns a reference to one of its arguments, so both strings have to outlive the use of the
// result; callers here copy it at once.
const std::string& LabelOrRef(const std::string& label, const std::string& ref) {
  return label.empty() ? ref : label;
}

std::string LabelOf(const LookupRow* row) { return row != nullptr ? row->Label : std::string(); }

}  // namespace

// Works on its own copy of the list. The stable sort keeps entries with equal names in the order
// they came in, so the result does not vary between calls.
std::vector<CatalogEntry> SortCatalogEntriesByName(std::vector<CatalogEntry> entries) {
  // std::string compares its bytes as unsigned values, a prefix first.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CatalogEntry& a, const CatalogEntry& b) { return a.Name < b.Name; });
  return entries;
}

std::vector<CatalogEntry> ProjectorCycle(const ProjectorDatabase& db, int32_t id_brand) {
  std::vector<CatalogEntry> entries;
  for (const ProjectorRow& p : db.Projectors()) {
    // An id of zero or less means no brand filter.
    if (id_brand > 0 && p.IdBrand != id_brand) continue;
    std::string name = LabelOrRef(p.Label, p.Ref);
    // An entry is never nameless: the label comes first, then the reference, then a fixed word.
    entries.push_back({p.IdProjector, name.empty() ? std::string("Projector") : std::move(name)});
  }
  return SortCatalogEntriesByName(std::move(entries));
}

// Collects the brand ids in use first, then walks the brand rows, so the result follows the order
// of the brand table and does not repeat a brand that has several projectors. The pointers refer
// to the database's rows and are valid only while those stay in place.
std::vector<const LookupRow*> BrandsWithProjectors(const ProjectorDatabase& db) {
  std::unordered_set<int32_t> used;
  for (const ProjectorRow& p : db.Projectors()) used.insert(p.IdBrand);
  std::vector<const LookupRow*> brands;
  for (const LookupRow& brand : db.Brands()) {
    if (used.contains(brand.Id)) brands.push_back(&brand);
  }
  return brands;
}

std::vector<CatalogEntry> Brands(const ProjectorDatabase& db) {
  std::vector<CatalogEntry> entries;
  for (const LookupRow* brand : BrandsWithProjectors(db)) entries.push_back({brand->Id, brand->Label});
  return SortCatalogEntriesByName(std::move(entries));
}

// The relation marked as default counts only if its lens row exists; otherwise the first lens
// listed for the projector is taken. Zero means that the projector has no lens.
int32_t ProjectorDatabase::DefaultLensOfProjector(int32_t id_projector) const {
  if (const RelationRow* relation = FindDefaultRelation(id_projector);
      relation != nullptr && FindLens(relation->IdLens) != nullptr) {
    return relation->IdLens;
  }
  const std::vector<const LensRow*> lenses = LensesOfProjector(id_projector);
  return lenses.empty() ? 0 : lenses.front()->IdLens;
}

// Goes from projector to lens to relation and stops at the first one missing. The two flags tell
// the caller how far it got. Until a relation is found, IdLens stays the requested lens and
// ThrowRatio keeps its default.
LensThrowRatioPick ResolveLensThrowRatio(const ProjectorDatabase& db, int32_t id_projector, int32_t requested_lens,
                                         double requested_ratio) {
  LensThrowRatioPick pick;
  pick.IdLens = requested_lens;
  pick.ProjectorFound = db.FindProjector(id_projector) != nullptr;
  if (!pick.ProjectorFound) return pick;
  const int32_t lens = db.ResolveLensForProjector(id_projector, requested_lens);
  if (lens <= 0) return pick;
  const RelationRow* relation = db.FindRelation(id_projector, lens);
  if (relation == nullptr) return pick;

  pick.RelationFound = true;
  pick.IdLens = lens;
  const RatioWindow w = CommercialThrowWindow(relation->CommercialRatioMin, relation->CommercialRatioMax);
  // A positive request is clamped into the window, and anything else takes the lower end. With a
  // window of 1.2 to 2.0, a request of 2.5 gives 2.0, 0.8 gives 1.2 and 0 gives 1.2.
  pick.ThrowRatio = requested_ratio > 0.0 ? std::min(std::max(requested_ratio, w.lo), w.hi) : w.lo;
  return pick;
}

ProjectorInfo MakeProjectorInfo() { return ProjectorInfo{}; }

ProjectorInfo GetProjectorInfo(const ProjectorDatabase& db, int32_t id_projector, int32_t id_lens, bool quad_pixel) {
  ProjectorInfo info = MakeProjectorInfo();
  // The requested ids are stored before the look-up, so they are present even when Found stays
  // false.
  info.IdProjector = id_projector;
  info.IdLens = id_lens;
  const ProjectorRow* p = db.FindProjector(id_projector);
  if (p == nullptr) return info;

  info.Found = true;
  info.BrandLabel = LabelOf(db.FindBrand(p->IdBrand));
  if (const SeriesRow* series = db.FindSeries(p->IdSerie)) info.SeriesLabel = series->Label;
  info.Label = p->Label;
  info.Ref = p->Ref;
  info.Model3DName = p->Model3DName;
  info.DisplayName = LabelOrRef(p->Label, p->Ref);
  // The chip technology and lamp type ids go through a digit parser before the look-up, while the
  // other ids are used as stored.
  info.ChipTechnologyLabel = LabelOf(db.FindChipTechnology(ParseDecimalDigits(p->IdChipTechnology)));
  info.LampTypeLabel = LabelOf(db.FindLampType(ParseDecimalDigits(p->IdLampType)));
  info.MatrixH = p->MatrixH;
  info.MatrixV = p->MatrixV;
  info.HasQuadPixelDrive = p->HasQuadPixelDrive;
  info.ImageRatioH = p->ImageRatioH;
  info.ImageRatioV = p->ImageRatioV;
  info.ChipSizeD = p->ChipSizeD;
  info.ChipSizeL = p->ChipSizeL;
  info.RefreshRate = p->RefreshRate;
  info.ContrastRatio = p->ContrastRatio;
  info.LumensNormalISO = p->LumensNormalISO;
  info.LumensNormalANSI = p->LumensNormalANSI;
  info.LumensEcoISO = p->LumensEcoISO;
  info.LumensEcoANSI = p->LumensEcoANSI;
  info.Width = p->Width;
  info.Height = p->Height;
  info.Depth = p->Depth;
  info.Weight = p->Weight;
  info.ChassisColorLabel = LabelOf(db.FindChassisColor(p->IdChassisColor));
  info.LensMountingLabel = LabelOf(db.FindLensMounting(p->IdLensMounting));
  info.PowerNormal220 = p->PowerNormal220;
  info.PowerEco220 = p->PowerEco220;
  info.PowerStrike220 = p->PowerStrike220;
  info.VInclination = p->VInclination;
  info.HInclination = p->HInclination;
  info.StackMaxWNF = p->StackMaxWNF;
  info.StackHeightWNF = p->StackHeightWNF;

  // Doubled in 64 bits, so a huge stored matrix cannot overflow; such a
  // matrix is no quad-pixel matrix.
  const bool valid_matrix = p->MatrixH > 0 && p->MatrixV > 0;
  // For example 1920 gives 3840, and 1073741823 gives 2147483646, which still fits; 1073741824
  // would give 2147483648 and becomes 0.
  const auto doubled = [](int32_t v) {
    const int64_t d = int64_t{2} * v;
    return d <= INT32_MAX ? static_cast<int32_t>(d) : 0;
  };
  // Active needs both the request and the drive. The quad-pixel matrix below is filled for any
  // projector with the drive, requested or not, whereas the effective matrix follows the request.
  info.QuadPixelActive = quad_pixel && p->HasQuadPixelDrive;
  if (p->HasQuadPixelDrive && valid_matrix) {
    info.QuadPixelMatrixH = doubled(p->MatrixH);
    info.QuadPixelMatrixV = doubled(p->MatrixV);
  }
  if (info.QuadPixelActive && valid_matrix) {
    info.EffectiveMatrixH = doubled(p->MatrixH);
    info.EffectiveMatrixV = doubled(p->MatrixV);
  } else {
    // Also reached when quad pixel is active but a stored side is zero or negative; the stored
    // values then pass through as they are.
    info.EffectiveMatrixH = p->MatrixH;
    info.EffectiveMatrixV = p->MatrixV;
  }

  info.PublishedLumens = PublishedLumens(*p);

  // The rest depends on a lens. Its row and its relation to the projector are looked up
  // separately, so LensFound and RelationFound can differ.
  if (id_lens <= 0) return info;
  if (const LensRow* lens = db.FindLens(id_lens)) {
    info.LensFound = true;
    info.LensDisplayName = LabelOrRef(lens->Label, lens->Ref);
    info.LensLabel = lens->Label;
    info.LensRef = lens->Ref;
    info.LensModel3DName = lens->Model3DName;
    info.LensTypeLabel = LabelOf(db.FindLensType(lens->IdLensType));
    info.MinFValue = lens->MinFValue;
    info.MaxFValue = lens->MaxFValue;
    info.LensWeight = lens->Weight;
  }
  if (const RelationRow* relation = db.FindRelation(id_projector, id_lens)) {
    info.RelationFound = true;
    // These two are only put in order, while the throw ratios below come from the finite, floored
    // window. A stored pair of 0 and 0 therefore shows 0 here and 0.01 there.
    info.CommercialRatioMin = std::min(relation->CommercialRatioMin, relation->CommercialRatioMax);
    info.CommercialRatioMax = std::max(relation->CommercialRatioMin, relation->CommercialRatioMax);
    const RatioWindow w = CommercialThrowWindow(relation->CommercialRatioMin, relation->CommercialRatioMax);
    info.ThrowRatioMin = w.lo;
    info.ThrowRatioMax = w.hi;
    info.LuminosityLossW = relation->LuminosityLossW;
    info.LuminosityLossT = relation->LuminosityLossT;
  }
  return info;
}

// Lists the projector's own accessories first, each with its conflict type for the given lens,
// then those tied to the projector and lens pair, flagged true with conflict 0. Nothing is merged,
// so an accessory present in both sources appears twice. Without a lens only the first group is
// returned, with conflict 0.
std::vector<AccessoryEntry> ListAccessoriesForProjectorLens(const ProjectorDatabase& db, int32_t id_projector,
                                                            int32_t id_lens) {
  std::vector<AccessoryEntry> entries;
  if (id_projector <= 0) return entries;
  for (const ProjectorAccessoryRow* row : db.ProjectorAccessoriesOf(id_projector)) {
    const int32_t conflict = id_lens > 0 ? db.ConflictTypeOf(id_projector, id_lens, row->IdAccessory) : 0;
    entries.push_back({row->IdAccessory, false, conflict});
  }
  if (id_lens > 0) {
    for (const RelationAccessoryRow* row : db.RelationAccessoriesOf(id_projector, id_lens)) {
      entries.push_back({row->IdAccessory, true, 0});
    }
  }
  return entries;
}

std::vector<FrameRowPair> FramesOfProjector(const ProjectorDatabase& db, int32_t id_projector) {
  std::vector<FrameRowPair> frames;
  if (id_projector <= 0) return frames;
  for (const ProjectorAccessoryRow* row : db.ProjectorAccessoriesOf(id_projector)) {
    const AccessoryRow* accessory = db.FindAccessory(row->IdAccessory);
    const AccessoryFrameRow* frame = db.FindAccessoryFrame(row->IdAccessory);
    // Both rows are required, so an accessory that is not a frame drops out here and the pointers
    // in a listed pair are not null.
    if (accessory != nullptr && frame != nullptr) frames.push_back({accessory, frame});
  }
  return frames;
}

FrameRowPair FrameOf(const ProjectorDatabase& db, int32_t id_projector, int32_t id_accessory) {
  if (id_projector <= 0 || id_accessory <= 0) return {};
  // Membership is tested first: a frame that exists in the database but is not listed for this
  // projector gives an empty pair.
  const auto listed = db.ProjectorAccessoriesOf(id_projector);
  if (std::none_of(listed.begin(), listed.end(),
                   [&](const ProjectorAccessoryRow* row) { return row->IdAccessory == id_accessory; })) {
    return {};
  }
  const AccessoryRow* accessory = db.FindAccessory(id_accessory);
  const AccessoryFrameRow* frame = db.FindAccessoryFrame(id_accessory);
  if (accessory == nullptr || frame == nullptr) return {};
  return {accessory, frame};
}

ModelExtents ComputeModelExtents(const Mesh3D& mesh) {
  ModelExtents extents;
  for (const Vector3D& v : mesh.vertices) {
    if (!extents.Valid) {
      // The first vertex sets both corners. Starting from zero would pull the origin into the box:
      // for x values from 2 to 3, Min.x would wrongly be 0. A mesh without vertices leaves Valid
      // false.
      extents = {true, v, v};
      continue;
    }
    if (v.x < extents.Min.x) extents.Min.x = v.x;
    if (v.y < extents.Min.y) extents.Min.y = v.y;
    if (v.z < extents.Min.z) extents.Min.z = v.z;
    if (v.x > extents.Max.x) extents.Max.x = v.x;
    if (v.y > extents.Max.y) extents.Max.y = v.y;
    if (v.z > extents.Max.z) extents.Max.z = v.z;
  }
  return extents;
}

// An empty name and a name without geometry both give extents with Valid false.
ModelExtents ModelExtentsByName(const ProjectorDatabase& db, const std::string& model3d_name) {
  if (model3d_name.empty()) return {};
  const Mesh3D* mesh = db.GetModel3DGeometry(model3d_name);
  return mesh != nullptr ? ComputeModelExtents(*mesh) : ModelExtents{};
}

// A negative value means unknown; zero does so only when the caller asks for it, for figures where
// zero is not a real reading. So -1 is unknown either way, and 0 only with zero_too.
bool IsUnknownSpec(double value, bool zero_too) { return value < 0.0 || (zero_too && value == 0.0); }

double SpecValue(double value, double missing, bool zero_too) {
  return IsUnknownSpec(value, zero_too) ? missing : value;
}

std::vector<std::string> LensModelNamesOfProjector(const ProjectorDatabase& db, int32_t id_projector,
                                                   int32_t left_out_lens) {
  std::vector<std::string> names;
  if (id_projector <= 0) return names;
  std::unordered_set<std::string> seen;
  for (const LensRow* lens : db.LensesOfProjector(id_projector)) {
    // The left-out lens is skipped by id, not by model, so its model name is still listed if
    // another lens of the projector uses it.
    if (lens->IdLens == left_out_lens || lens->Model3DName.empty()) continue;
    // The set only detects repeats; the vector keeps the order in which the names first occur.
    if (seen.insert(lens->Model3DName).second) names.push_back(lens->Model3DName);
  }
  return names;
}

// Requests the geometry of each lens model once and returns how many were available; the meshes
// themselves are not used here.
int32_t WarmLensModels(const ProjectorDatabase& db, int32_t id_projector, int32_t left_out_lens,
                       std::stop_token stop) {
  int32_t built = 0;
  for (const std::string& name : LensModelNamesOfProjector(db, id_projector, left_out_lens)) {
    // Checked between models only, so a stop requested during a look-up takes effect once that
    // look-up returns, and its model is still counted if it gave a mesh.
    if (stop.stop_requested()) break;
    if (db.GetModel3DGeometry(name) != nullptr) ++built;
  }
  return built;
}

}  // namespace common_drave
