// Host materials made from the database's PBR material rows: found again by their tinted name,
// created on the main thread only, and applied to the zones of multi-material models.
#pragma once

#include <span>

#include "cinema/document.h"
#include "projectordatabase/material_resolution.h"
#include "records/database_rows.h"

namespace talvo {

// "#RRGGBB" or "RRGGBB" (an optional fourth pair is ignored), either case, as colour / 255.
bool ParseHexColour(const std::string& text, cinema::Vector* out);

// A Projector DB Texture shader of the row's texture with the tint and the row's colour.
cinema::BaseShader* MakeDbTextureShader(const common_drave::PbrMaterialRow& row, const cinema::Vector& tint);

// The material of the PBR row id with the tint, found by name in the document; created on the
// main thread when missing. Null without document, row or label, or off the main thread when
// it is missing. A body material gets the body's preview and luminance settings.
cinema::BaseMaterial* GetOrCreatePbrMaterial(cinema::BaseDocument* doc, int32_t id, bool body,
                                             const cinema::Vector& tint);

// Gives a found material the row's texture when it lacks it (main thread only).
void UpdatePbrMaterialTexture(cinema::BaseMaterial* mat, const common_drave::PbrMaterialRow& row,
                              const cinema::Vector& tint);

// Per zone a polygon selection "MaterialZone N" and a texture tag restricted to it, after the
// mesh's last tag; the override stands for a zone's lit material when lit.
void ApplyMaterialZones(cinema::BaseObject* mesh, cinema::BaseDocument* doc,
                        std::span<const common_drave::MaterialZone> zones, bool lit, cinema::BaseMaterial* override_mat);

// Base and lit materials of every zone.
void EnsureZoneMaterials(cinema::BaseDocument* doc, std::span<const common_drave::MaterialZone> zones);

// "Diapositive_" followed by the projector's name.
cinema::String SlideMaterialName(const cinema::BaseObject* projector);
// A standard material of that name with a Test Pattern shader, in the luminance channel when
// preference 1050 is on, else in the third channel. The caller inserts it.
cinema::BaseMaterial* MakeSlideMaterial(const cinema::String& name);
// The projector's slide material, linked both ways (9010 and the material's back link): the
// linked one, a clone of it for a copied projector, an adopted template
// ("Diapositive_Matrice_Standard" or "Diapositive_Matrice_RS"), or a new one. Only the first
// is had off the main thread.
cinema::BaseMaterial* GetOrCreateSlideMaterial(cinema::BaseObject* projector, cinema::BaseDocument* doc);
// The box's first texture tag restricted to "diapo" (added first when none) shows the slide.
void ApplySlideToBox(cinema::BaseObject* projector, cinema::BaseObject* box, cinema::BaseDocument* doc);

// The Test Pattern shader linked in 8003 of the material that 9010 links, else null.
cinema::BaseShader* LinkedSlideShader(cinema::BaseObject* projector, cinema::BaseDocument* doc);

// The material linked in 9011 when it links back to this projector, else null.
cinema::BaseMaterial* LinkedLensOnMaterial(cinema::BaseObject* projector, cinema::BaseDocument* doc);
// The projector's own lit lens material "LensOn_" + name, in the projector's colour: a clone
// of the lit PBR material made on the main thread; off it only the linked one.
cinema::BaseMaterial* GetOrCreateLensOnMaterial(cinema::BaseObject* projector, cinema::BaseDocument* doc,
                                                int32_t lit_id);
// The lens body material on the whole lens and the glass material on its "Glass" selection,
// lit or not.
void ApplyLensGlassMaterials(cinema::BaseObject* lens, cinema::BaseObject* projector, cinema::BaseDocument* doc,
                             bool lit);

// The preview size code of a database texture by its larger side: 6 up to 64 pixels, one more
// for each doubling, 13 above 4096; 10 for no id, no database, no data or a picture that does
// not decode.
cinema::Int32 TexturePreviewSizeCode(int32_t texture_id);

// Main thread: creates every material that the projector's next build looks up by name, so
// that builds on evaluation threads find them. True when the document gained materials.
bool EnsureProjectorMaterials(cinema::BaseObject* op, cinema::BaseDocument* doc);
// The same for callers that need not know whether materials were added: the document's
// materials are not counted (a count per projector grows with the square of a large show).
void MakeProjectorMaterials(cinema::BaseObject* op, cinema::BaseDocument* doc);

// From any thread: a main-thread job that finds the projector in the active document, ensures
// its materials and, when that made any, marks the projector dirty so that it builds again.
void QueueEnsureProjectorMaterials(cinema::BaseObject* op);

}  // namespace talvo
