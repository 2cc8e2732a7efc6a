/*
 * Turns rows of the projector database into host materials of a document and attaches them to
 * meshes, lenses and boxes. Shared materials are found again by their tinted name, while slide and
 * lit lens materials belong to one projector and are found through a pair of links. The
 * GetOrCreate functions add materials on the main thread only; off it, a miss yields null.
 * MakeMaterialsOf therefore runs on the main thread to make what the builds look up, and when the
 * document gained materials it marks the projector dirty and queues a refresh.
 */
#include "projector/materials/projector_pbr_materials.h"

#include <cctype>
#include <cmath>
#include <string>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "database/shared_database.h"
#include "mire/card_image.h"
#include "projector/builders/projector_casing.h"
#include "projector/projector_generator.h"
#include "projector/projector_jobs.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_messages.h"
#include "projector/projector_prefs.h"
#include "projector/materials/projector_slide.h"
#include "projector/projector_state.h"

namespace talvo {

using namespace cinema;

namespace {

// Parameters of the Projector DB Texture shader and of the material.
enum : Int32 {
  kDbTextureId = 1000,
  kDbTextureColour = 1001,
  kDbTextureTint = 1002,
};
// Preview size code of a texture whose size is not known.
constexpr Int32 kPreviewSizeUnknown = 10;
constexpr Int32 kMatSlideTexture = 8003;

// The cast to unsigned char keeps tolower defined for negative chars. A character that is not a
// hexadecimal digit gives -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

// For a valid id the blob is read and the picture decoded just to learn its size, and nothing is
// cached here, so callers should ask only when they are about to store the code.
Int32 TexturePreviewSizeCode(int32_t texture_id) {
  if (texture_id < 1) return kPreviewSizeUnknown;
  const auto db = AcquireSharedProjectorDatabase().database;
  common_drave::TextureBlob blob;
  if (!db || !db->ReadTexture(texture_id, blob) || blob.FileData.empty()) return kPreviewSizeUnknown;
  const common_drave::mire::CardImage image = common_drave::mire::DecodeCardImage(blob.FileData);
  if (image.Empty()) return kPreviewSizeUnknown;
  const int32_t side = std::max(image.width, image.height);
  // The limit doubles while the code climbs: a side of 300 passes 64, 128 and 256 and stops at 512
  // with code 9. The cap at 13 also ends the doubling at 8192, so limit cannot overflow.
  Int32 code = 6;
  for (int32_t limit = 64; code < 13 && side > limit; limit *= 2) ++code;
  return code;
}

// The whole text is checked before out is written, so a failed parse leaves the caller's colour as
// it was. With a null out the call only validates. "#FF8000" gives 255 / 255, 128 / 255 and 0.
bool ParseHexColour(const std::string& text, Vector* out) {
  std::string_view t(text);
  if (!t.empty() && t.front() == '#') t.remove_prefix(1);
  if (t.size() != 6 && t.size() != 8) return false;
  double c[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(t[2 * i]), lo = HexDigit(t[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    c[i] = (hi * 16 + lo) / 255.0;
  }
  // The fourth pair must still be hexadecimal, although its value is dropped.
  for (std::size_t i = 6; i < t.size(); ++i)
    if (HexDigit(t[i]) < 0) return false;
  if (out) *out = {c[0], c[1], c[2]};
  return true;
}

// The shader belongs to the caller until it is inserted in a material. When the row's colour does
// not parse, the shader keeps the colour its allocation gave it.
BaseShader* MakeDbTextureShader(const common_drave::PbrMaterialRow& row, const Vector& tint) {
  BaseShader* shader = BaseShader::Alloc(kProjectorTextureShaderId);
  if (!shader) return nullptr;
  BaseContainer* bc = shader->GetDataInstance();
  bc->SetInt32(kDbTextureId, row.AlbedoTextureId);
  bc->SetVector(kDbTextureTint, tint);
  Vector colour;
  if (ParseHexColour(row.AlbedoColor, &colour)) bc->SetVector(kDbTextureColour, colour);
  return shader;
}

// Called for each material found by name, so the usual case must end early: a colour channel that
// already links a shader of this type returns before any texture is read. Only the colour channel
// is touched; the luminance link stays as it is.
void UpdatePbrMaterialTexture(BaseMaterial* mat, const common_drave::PbrMaterialRow& row, const Vector& tint) {
  if (!mat || row.AlbedoTextureId <= 0 || !GeIsMainThread()) return;
  BaseContainer* bc = mat->GetDataInstance();
  BaseList2D* linked = bc->GetLink(kMatColourTexture, mat->GetDocument());
  if (linked && linked->GetType() == kProjectorTextureShaderId) return;
  BaseShader* shader = MakeDbTextureShader(row, tint);
  if (!shader) return;
  mat->InsertShader(shader);
  bc->SetLink(kMatColourTexture, shader);
  bc->SetInt32(kMatPreviewSize, TexturePreviewSizeCode(row.AlbedoTextureId));
  // The old shader is removed from its list and freed only after the link points to the new one,
  // so the link never refers to freed memory. A linked node that is not a shader makes the cast
  // null and is left alone.
  if (auto* old = dynamic_cast<BaseShader*>(linked)) {
    old->Remove();
    BaseShader::Free(old);
  }
  mat->Message(kMsgUpdate);
}

// The tinted name is the key: label "Body" with tint (0.5, 1, 1) is looked up as "Body #80FFFF".
// Two rows with the same label and tint therefore share one material, and a lookup must use the
// tint the material was made with.
BaseMaterial* GetOrCreatePbrMaterial(BaseDocument* doc, int32_t id, bool body, const Vector& tint) {
  if (!doc || id < 1) return nullptr;
  const auto db = AcquireSharedProjectorDatabase().database;
  const common_drave::PbrMaterialRow* row = db ? db->FindPbrMaterial(id) : nullptr;
  if (!row || row->Label.empty()) return nullptr;
  const String name = MaterialNameWithTint(String(row->Label), tint);
  if (BaseMaterial* found = doc->SearchMaterial(name)) {
    UpdatePbrMaterialTexture(found, *row, tint);
    // Only an unmarked material is marked, so the first kind stays: a material made for a body
    // keeps its 1 when it is found later for another part. The write is left out off the main
    // thread.
    if (GeIsMainThread() && found->GetDataInstance()->GetInt32(kMatProjectorMarker) == 0)
      found->GetDataInstance()->SetInt32(kMatProjectorMarker, body ? 1 : 2);
    return found;
  }
  BaseMaterial* mat = NewProjectorMaterial(name);
  if (!mat) return nullptr;
  BaseContainer* bc = mat->GetDataInstance();
  if (body) {
    // Without a texture id the size code is the unknown one, 10.
    bc->SetInt32(kMatBodyPreview, 1);
    bc->SetInt32(kMatPreviewSize, TexturePreviewSizeCode(row->AlbedoTextureId));
  }
  Vector colour;
  const bool has_colour = ParseHexColour(row->AlbedoColor, &colour);
  // A plain colour has the tint multiplied in here, while a textured channel passes the tint on to
  // its shader. A component of 0.8 with a tint of 0.5 becomes 0.4. The product is used only when
  // the row's colour parsed.
  const Vector tinted{colour.x * tint.x, colour.y * tint.y, colour.z * tint.z};
  bool textured = false;
  // The colour channel comes first, then luminance, and each gets a shader instance of its own.
  // When the row has no texture or the shader cannot be allocated, the channel falls back to the
  // tinted colour.
  for (const auto& [channel_link, colour_id] : {std::pair{kMatColourTexture, kMatColour},
                                                std::pair{kMatLuminanceTexture, kMatLuminanceColour}}) {
    BaseShader* shader = row->AlbedoTextureId > 0 ? MakeDbTextureShader(*row, tint) : nullptr;
    if (shader) {
      mat->InsertShader(shader);
      bc->SetLink(channel_link, shader);
      textured = true;
    } else if (has_colour) {
      bc->SetVector(colour_id, tinted);
    }
    if (channel_link == kMatColourTexture) mat->SetChannelState(kChannelLuminance, true);
  }
  // A textured body gets a luminance value of 0 and carries preference 1000 in its own parameter
  // instead. Other materials take preference 1001 as luminance value, and an untextured body keeps
  // the value from its allocation.
  if (body && textured) {
    bc->SetFloat(kMatLuminanceValue, 0.0);
    bc->SetInt32(kMatTexturedFlag, 1);
    bc->SetFloat(kMatTexturedLuminance, GetProjectorPref1000());
  } else if (!body) {
    bc->SetFloat(kMatLuminanceValue, GetProjectorPref1001());
  }
  mat->Message(kMsgUpdate);
  bc->SetInt32(kMatProjectorMarker, body ? 1 : 2);
  mat->SetNBit(kProjectorMaterialNodeBit, true);
  // Insertion comes last, so the document receives the material with its channels, marker and node
  // bit in place.
  doc->InsertMaterial(mat);
  return mat;
}

// The tags are chained through pred, so two zones leave the mesh with its old tags followed by
// selection, texture, selection, texture in zone order.
void ApplyMaterialZones(BaseObject* mesh, BaseDocument* doc, std::span<const common_drave::MaterialZone> zones,
                        bool lit, BaseMaterial* override_mat) {
  if (!mesh || !doc || zones.empty()) return;
  BaseTag* pred = mesh->GetFirstTag();
  while (pred && pred->GetNext()) pred = pred->GetNext();
  for (const common_drave::MaterialZone& zone : zones) {
    const int32_t id = zone.MaterialFor(lit);
    // The override stands in only when the zone really resolves to its own lit material. When
    // MaterialFor returns another id, the database material is used even while lit.
    BaseMaterial* mat = lit && id > 0 && id == zone.lit_material_id && override_mat
                            ? override_mat
                            : GetOrCreatePbrMaterial(doc, id, false, Vector{1, 1, 1});
    // Tested before the selection is allocated, so a zone without a material adds no tag and
    // leaves nothing to free.
    if (!mat) continue;
    // The name joins the two tags: the texture tag's restriction repeats the selection's name, so
    // zones of one mesh need different slot indices.
    const String name = "MaterialZone " + std::to_string(zone.slot_index);
    auto* selection = static_cast<SelectionTag*>(BaseTag::Alloc(kTagPolygonSelection));
    if (!selection) continue;
    selection->SetName(name);
    for (int32_t index : zone.polygon_indices) selection->GetBaseSelect()->Select(index);
    mesh->InsertTag(selection, pred);
    BaseTag* texture = AttachMaterialTag(mesh, mat, name, selection);
    pred = texture ? texture : selection;
  }
}

// Both ids are requested whatever the lit state is, so that a later switch finds its material. The
// white tint has to match the one in ApplyMaterialZones, since the tint is part of the name. Ids
// below 1 are ignored by GetOrCreatePbrMaterial.
void EnsureZoneMaterials(BaseDocument* doc, std::span<const common_drave::MaterialZone> zones) {
  for (const common_drave::MaterialZone& zone : zones) {
    GetOrCreatePbrMaterial(doc, zone.base_material_id, false, Vector{1, 1, 1});
    GetOrCreatePbrMaterial(doc, zone.lit_material_id, false, Vector{1, 1, 1});
  }
}

String SlideMaterialName(const BaseObject* projector) {
  return String("Diapositive_") + (projector ? projector->GetName() : String());
}

// Preference 1050 switches on either luminance or channel 2, never both, and the shader is linked
// to match. If the shader cannot be allocated, the material is still returned, without a picture.
BaseMaterial* MakeSlideMaterial(const String& name) {
  BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
  if (!mat) return nullptr;
  mat->SetName(name);
  const bool luminance = GetProjectorPref1050();
  BaseContainer* bc = mat->GetDataInstance();
  bc->SetInt32(kMatPreviewSize, 12);
  mat->SetChannelState(3, false);
  mat->SetChannelState(2, !luminance);
  mat->SetChannelState(kChannelLuminance, luminance);
  bc->SetVector(2400, Vector{1, 1, 1});
  bc->SetFloat(2401, 1.0);
  bc->SetFloat(1005, 1.0);
  bc->SetInt32(2403, 3);
  if (BaseShader* card = BaseShader::Alloc(kTestPatternShaderId)) {
    mat->InsertShader(card);
    bc->SetLink(luminance ? kMatLuminanceTexture : kMatSlideTexture, card);
  }
  mat->Message(kMsgUpdate);
  mat->SetNBit(kProjectorMaterialNodeBit, true);
  return mat;
}

namespace {

// Ownership is this pair of links. With only the projector's side written, the next
// GetOrCreateSlideMaterial would see a material with no owner or a foreign one, and adopt or clone
// it; with only the material's side, it would not find the material through the projector.
void LinkBothWays(BaseObject* projector, BaseMaterial* mat) {
  mat->GetDataInstance()->SetLink(kMatProjectorLink, projector);
  projector->GetDataInstance()->SetLink(kProjSlideMaterial, mat);
}

}  // namespace

// A branch that would write to the projector, a material or the document first checks the thread;
// off the main thread it notes the miss and returns null, so that a build can ask for the
// material.
BaseMaterial* GetOrCreateSlideMaterial(BaseObject* projector, BaseDocument* doc) {
  if (!projector || !doc || !projector->GetDataInstance()) return nullptr;
  const bool main = GeIsMainThread();
  auto* linked = dynamic_cast<BaseMaterial*>(projector->GetDataInstance()->GetLink(kProjSlideMaterial, doc));
  if (linked) {
    BaseList2D* owner = linked->GetDataInstance()->GetLink(kMatProjectorLink, doc);
    if (owner == projector) return linked;
    if (!main) {
      NoteMaterialMissing();
      return nullptr;
    }
    if (!owner) {
      LinkBothWays(projector, linked);
      return linked;
    }
    // The material belongs to another projector, as after copying a projector, whose data still
    // links the original's slide. The clone keeps the slide's settings, and the original pair of
    // links stays untouched.
    BaseMaterial* clone = linked->GetClone();
    if (!clone) return nullptr;
    clone->SetNBit(kProjectorMaterialNodeBit, true);
    doc->InsertMaterial(clone);
    LinkBothWays(projector, clone);
    return clone;
  }
  const String standard("Diapositive_Matrice_Standard"), rs("Diapositive_Matrice_RS");
  // A free slide material of the document is taken first; the lookups by name say whether the
  // document has any of those names before the list is walked.
  const bool named = doc->SearchMaterial(standard) || doc->SearchMaterial(rs);
  for (BaseMaterial* m = named ? doc->GetFirstMaterial() : nullptr; m; m = m->GetNext()) {
    const String& name = m->GetName();
    if (name != standard && name != rs) continue;
    // A template that already has an owner is passed over, so one template serves one projector
    // and the next projector goes on to another template or a new material.
    if (m->GetDataInstance()->GetLink(kMatProjectorLink, doc)) continue;
    if (!main) {
      NoteMaterialMissing();
      return nullptr;
    }
    LinkBothWays(projector, m);
    return m;
  }
  if (!main) {
    NoteMaterialMissing();
    return nullptr;
  }
  BaseMaterial* mat = MakeSlideMaterial(SlideMaterialName(projector));
  if (!mat) return nullptr;
  doc->InsertMaterial(mat);
  LinkBothWays(projector, mat);
  return mat;
}

// Nothing on the box changes when the slide material is missing, for instance off the main thread
// before it was made. Searching for the tag first means that a repeated call rewrites that tag
// instead of adding another.
void ApplySlideToBox(BaseObject* projector, BaseObject* box, BaseDocument* doc) {
  BaseMaterial* mat = box ? GetOrCreateSlideMaterial(projector, doc) : nullptr;
  if (!mat) return;
  BaseTag* tag = nullptr;
  for (BaseTag* t = box->GetFirstTag(); t && !tag; t = t->GetNext())
    if (t->GetType() == kTagTexture && t->GetDataInstance()->GetString(kTexTagRestriction) == String("diapo")) tag = t;
  if (!tag && !(tag = box->MakeTag(kTagTexture))) return;
  BaseContainer* bc = tag->GetDataInstance();
  bc->SetLink(kTexTagMaterial, mat);
  bc->SetString(kTexTagRestriction, "diapo");
  bc->SetInt32(kTexTagProjection, kTexTagProjectionUvw);
}

BaseShader* LinkedSlideShader(BaseObject* projector, BaseDocument* doc) {
  if (!projector || !doc || !projector->GetDataInstance()) return nullptr;
  auto* mat = dynamic_cast<BaseMaterial*>(projector->GetDataInstance()->GetLink(kProjSlideMaterial, doc));
  if (!mat) return nullptr;
  auto* shader = dynamic_cast<BaseShader*>(mat->GetDataInstance()->GetLink(kMatSlideTexture, doc));
  return shader && shader->GetType() == kTestPatternShaderId ? shader : nullptr;
}

// The back link turns away a copied projector, whose data still links the first projector's
// material. GetOrCreateLensOnMaterial then makes one for the copy.
BaseMaterial* LinkedLensOnMaterial(BaseObject* projector, BaseDocument* doc) {
  if (!projector || !doc || !projector->GetDataInstance()) return nullptr;
  auto* mat = dynamic_cast<BaseMaterial*>(projector->GetDataInstance()->GetLink(kProjLensMaterial, doc));
  return mat && mat->GetDataInstance()->GetLink(kMatProjectorLink, doc) == projector ? mat : nullptr;
}

// Off the main thread the linked material is returned as it is, without a new colour or name. On
// it, an existing material is brought up to date at each call, so lit_id matters only when the
// clone is first made.
BaseMaterial* GetOrCreateLensOnMaterial(BaseObject* projector, BaseDocument* doc, int32_t lit_id) {
  if (!projector || !doc || !GeIsMainThread()) return LinkedLensOnMaterial(projector, doc);
  BaseMaterial* m = LinkedLensOnMaterial(projector, doc);
  if (!m) {
    BaseMaterial* base = GetOrCreatePbrMaterial(doc, lit_id, false, Vector{1, 1, 1});
    if (!base || !(m = base->GetClone())) return nullptr;
    BaseContainer* bc = m->GetDataInstance();
    bc->SetInt32(kMatProjectorMarker, 3);
    bc->SetLink(kMatProjectorLink, projector);
    // The clone starts with the row's texture links. They are cleared in both channels so that the
    // projector's colour, set below, is not combined with the row's texture.
    bc->SetLink(kMatColourTexture, nullptr);
    bc->SetLink(kMatLuminanceTexture, nullptr);
    m->SetNBit(kProjectorMaterialNodeBit, true);
    doc->InsertMaterial(m);
    projector->GetDataInstance()->SetLink(kProjLensMaterial, m);
  }
  const BaseContainer* data = projector->GetDataInstance();
  const Vector colour = data ? data->GetVector(kProjColour, Vector{1, 1, 1}) : Vector{1, 1, 1};
  BaseContainer* bc = m->GetDataInstance();
  bool changed = false;
  // Values are written only when they differ by more than 1e-6, so a call that finds the material
  // up to date sends no update message. A new name alone does not send one either.
  for (Int32 id : {kMatColour, kMatLuminanceColour})
    if (Length(bc->GetVector(id) - colour) > 1e-6) {
      bc->SetVector(id, colour);
      changed = true;
    }
  if (std::abs(bc->GetFloat(kMatLuminanceValue) - 1.0) > 1e-6) {
    bc->SetFloat(kMatLuminanceValue, 1.0);
    changed = true;
  }
  const String name = String("LensOn_") + projector->GetName();
  if (m->GetName() != name) m->SetName(name);
  if (changed) m->Message(kMsgUpdate);
  return m;
}

void ApplyLensGlassMaterials(BaseObject* lens, BaseObject* projector, BaseDocument* doc, bool lit) {
  const auto db = lens && doc ? AcquireSharedProjectorDatabase().database : nullptr;
  if (!db) return;
  const uint64_t ids = common_drave::LensMaterialIdsByLabel(*db, lit);
  const uint64_t off_ids = common_drave::LensMaterialIdsByLabel(*db, false);
  // Each 64-bit value packs two ids, the body in the low half and the glass in the high half:
  // 0x0000000500000003 is body 3 and glass 5.
  const int32_t body_id = int32_t(ids & 0xffffffffu), glass_id = int32_t(ids >> 32), off_id = int32_t(off_ids >> 32);
  if (body_id > 0)
    AttachMaterialTag(lens, GetOrCreatePbrMaterial(doc, body_id, false, Vector{1, 1, 1}), String(), nullptr);
  BaseMaterial* glass = nullptr;
  // With lit false both values are the same, so this branch also covers the unlit lens. Only a
  // glass that changes when lit uses the projector's own material, and the shared row material
  // stands in while that one has not been made.
  if (glass_id == off_id) {
    glass = GetOrCreatePbrMaterial(doc, glass_id, false, Vector{1, 1, 1});
  } else if (!(glass = LinkedLensOnMaterial(projector, doc))) {
    glass = GetOrCreatePbrMaterial(doc, glass_id, false, Vector{1, 1, 1});
  }
  if (!glass) return;
  // The body tag was put first with a null predecessor; walking to the last tag places the
  // restricted glass tag behind it.
  BaseTag* last = lens->GetFirstTag();
  while (last && last->GetNext()) last = last->GetNext();
  AttachMaterialTag(lens, glass, "Glass", last);
}

namespace {

// The body of EnsureProjectorMaterials; true when the document gained materials (then the
// projector is marked and one refresh queued); false too off the main thread.
bool MakeMaterialsOf(BaseObject* op, BaseDocument* doc) {
  BaseContainer* data = op ? op->GetDataInstance() : nullptr;
  if (!data || !doc || !GeIsMainThread()) return false;
  // Comparing the count before and after also catches materials added by PushCardSettings and the
  // casing functions, whose results are not looked at here.
  const Int32 before = doc->GetMaterialCount();
  if (!data->GetLink(kProjSlideMaterial, doc)) {
    PushCardSettings(op->GetNodeData<ProjectorGenerator>(), op, doc);  // makes the slide material
  } else {
    GetOrCreateSlideMaterial(op, doc);
  }
  // A non-zero source takes its casing from stored parameters, and the current fields are stored
  // when there are none yet. The material is made for the stored casing; if the fields would now
  // give another material name, a casing refresh is scheduled rather than that material made here.
  if (data->GetInt32(kProjSource) != 0) {
    CustomCasing stored;
    if (!ReadCustomCasingParams(*data, &stored)) {
      stored = CustomCasingFromFields(*data);
      WriteCustomCasingParams(data, stored);
    }
    GetOrCreateCasingMaterial(doc, stored, stored.colour);
    const CustomCasing fields = CustomCasingFromFields(*data);
    if (CustomCasingMaterialName(stored, stored.colour) != CustomCasingMaterialName(fields, fields.colour))
      ScheduleCasingRefresh(op);
    if (const auto db = AcquireSharedProjectorDatabase().database) {
      // Low half body, high half glass, as in ApplyLensGlassMaterials. The projector's own lit
      // material is made only when the two glass ids differ, because equal ids use the shared row
      // material there.
      const uint64_t off = common_drave::LensMaterialIdsByLabel(*db, false);
      const uint64_t on = common_drave::LensMaterialIdsByLabel(*db, true);
      GetOrCreatePbrMaterial(doc, int32_t(off & 0xffffffffu), false, Vector{1, 1, 1});
      GetOrCreatePbrMaterial(doc, int32_t(off >> 32), false, Vector{1, 1, 1});
      if ((on >> 32) != (off >> 32)) GetOrCreateLensOnMaterial(op, doc, int32_t(on >> 32));
    }
    if (RefitCustomFrame(data)) op->SetDirty(kDirtyData | kDirtyDescription);
  } else if (auto* gen = op->GetNodeData<ProjectorGenerator>()) {
    // The tint is part of the lookup name, so a build finds these materials only when it asks with
    // the same one: the body colour for body and accessories, white for the other parts.
    if (const std::shared_ptr<const ProjectorState> state = gen->ResolveState(data); state && state->loaded) {
      GetOrCreatePbrMaterial(doc, state->body_material_id, true, state->body_colour);
      GetOrCreatePbrMaterial(doc, state->lens_material_id, false, Vector{1, 1, 1});
      GetOrCreatePbrMaterial(doc, state->frame_material_id, false, Vector{1, 1, 1});
      EnsureZoneMaterials(doc, state->body_zones);
      EnsureZoneMaterials(doc, state->lens_zones);
      for (const ProjectorAccessory& a : state->accessories)
        GetOrCreatePbrMaterial(doc, a.material_id, false, state->body_colour);
      if (state->has_chosen_accessory)
        GetOrCreatePbrMaterial(doc, state->chosen_accessory.material_id, false, state->body_colour);
      // A projector has a single lit lens material, so the first zone with a lit id decides which
      // row is cloned and the loop ends.
      for (const common_drave::MaterialZone& zone : state->lens_zones)
        if (zone.lit_material_id > 0) {
          GetOrCreateLensOnMaterial(op, doc, zone.lit_material_id);
          break;
        }
    }
  }
  const bool gained = doc->GetMaterialCount() != before;
  // An unchanged count leaves the projector clean and queues nothing, so repeated calls settle
  // instead of causing one rebuild after another.
  if (gained) {
    op->SetDirty(kDirtyData);
    QueueProjectorRefresh();
  }
  // Set on each completed run, also when no material was added.
  if (auto* gen = op->GetNodeData<ProjectorGenerator>()) gen->BuildMemory().materials_done = true;
  return gained;
}

}  // namespace

bool EnsureProjectorMaterials(BaseObject* op, BaseDocument* doc) {
  if (!op || !op->GetDataInstance() || !doc || !GeIsMainThread()) return false;
  return MakeMaterialsOf(op, doc);
}

void MakeProjectorMaterials(BaseObject* op, BaseDocument* doc) { MakeMaterialsOf(op, doc); }

void QueueEnsureProjectorMaterials(BaseObject* op) {
  if (!op) return;
  // The job holds a link rather than the pointer, because the object may be gone by the time the
  // job runs. The link is resolved in the document that is active then, and the type is checked
  // before the static_cast.
  BaseLink link;
  link.SetLink(op);
  EnqueueMainThreadJob([link] {
    BaseDocument* doc = GetActiveDocument();
    BaseList2D* node = doc ? link.GetLink(doc) : nullptr;
    if (!node || node->GetType() != kProjectorGeneratorId) return;
    auto* op = static_cast<BaseObject*>(node);
    if (EnsureProjectorMaterials(op, doc)) op->SetDirty(kDirtyData);
  });
}

}  // namespace talvo
