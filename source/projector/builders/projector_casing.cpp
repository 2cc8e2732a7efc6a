/*
 * Turns a custom projector's fields into one casing record, and that record into a textured
 * document material. The record is derived from the fields, can be stored in and read back from
 * the object's container, and is then formatted into a name. That name is the key under which the
 * material is looked up, so whatever changes the texture has to show in it. The material code
 * takes its colour from the tint passed in and does not read the record's own colour.
 */
#include "projector/builders/projector_casing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "optics/display_colours.h"
#include "projector/builders/model_placement.h"
#include "projector/projector_generator.h"
#include "projector/materials/projector_materials.h"
#include "projector/projector_prefs.h"

namespace talvo {

using namespace cinema;

namespace {

// Written as v > 0 so that zero, negative values and NaN all give the fallback.
double PositiveOr(double v, double fallback) { return v > 0 ? v : fallback; }

}  // namespace

Vector CustomBodySize(const BaseContainer& data) {
  return {PositiveOr(data.GetFloat(kProjBodyWidth), 80), PositiveOr(data.GetFloat(kProjBodyHeight), 40),
          PositiveOr(data.GetFloat(kProjBodyDepth), 110)};
}

// The mount is not taken over as entered: the fields go through the general placement as a
// straight lens, which keeps the lens on the front face. With a 100 cm wide body and a 20 cm lens,
// a mount of 70 becomes 50 - 10 = 40.
CustomCasing CustomCasingFromFields(const BaseContainer& data) {
  const Vector body = CustomBodySize(data);
  const double diameter = PositiveOr(data.GetFloat(kProjLensDiameter), 10);
  LensRecord lens;
  lens.body_width = body.x;
  lens.body_height = body.y;
  lens.body_depth = body.z;
  lens.mount_x = data.GetFloat(kProjLensMountX);
  lens.mount_y = data.GetFloat(kProjLensMountY);
  lens.lens_type = 0;
  lens.diameter = diameter;
  lens.l1 = 5.0;
  lens.l2 = 20.0;
  lens.l3 = 15.0;
  lens.rotation = 0;
  const LensPose pose = ResolveModelPlacementCm(lens);
  const Vector c = data.GetVector(kProjColour, Vector{1, 1, 1});
  const common_drave::Colour chassis = common_drave::BrightenChassisColour({c.x, c.y, c.z});
  CustomCasing casing;
  casing.width = body.x;
  casing.height = body.y;
  casing.depth = body.z;
  casing.mount_x = pose.mount_x;
  casing.mount_y = pose.mount_y;
  casing.lens_diameter = diameter;
  casing.branded = true;
  casing.colour = {chassis.r, chassis.g, chassis.b};
  return casing;
}

// Everything is checked before the first write, so a refused read leaves the caller's record as it
// was.
bool ReadCustomCasingParams(const BaseContainer& data, CustomCasing* out) {
  if (!out || !data.GetBool(kProjCasingStored)) return false;
  const Vector size = data.GetVector(kProjCasingSize);
  // The negated form also refuses a side that is NaN, which a test for <= 0 would let through.
  if (!(size.x > 0 && size.y > 0 && size.z > 0)) return false;
  const Vector lens = data.GetVector(kProjCasingLens);
  out->width = size.x;
  out->height = size.y;
  out->depth = size.z;
  out->mount_x = lens.x;
  out->mount_y = lens.y;
  out->lens_diameter = lens.z;
  out->colour = data.GetVector(kProjCasingColour, Vector{1, 1, 1});
  return true;
}

// The lens vector packs mount x, mount y and diameter in that order, and the reader relies on it.
// The branded flag is not stored.
void WriteCustomCasingParams(BaseContainer* data, const CustomCasing& casing) {
  if (!data) return;
  data->SetBool(kProjCasingStored, true);
  data->SetVector(kProjCasingSize, {casing.width, casing.height, casing.depth});
  data->SetVector(kProjCasingLens, {casing.mount_x, casing.mount_y, casing.lens_diameter});
  data->SetVector(kProjCasingColour, casing.colour);
}

namespace {

String FormatCustomCasingMaterialName(const CustomCasing& casing, const Vector& tint) {
  const auto format = [&](char* out, std::size_t size) {
    return std::snprintf(out, size, "Custom Casing %.1fx%.1fx%.1f lens %.1f at %.1f,%.1f%s", casing.width,
                         casing.height, casing.depth, casing.lens_diameter, casing.mount_x, casing.mount_y,
                         casing.branded ? "" : " unbranded");
  };
  // A second pass only for a name longer than the buffer: a side of 1e300 cm takes 300 digits.
  char buffer[256];
  // The return value is the full length without the terminator, even when the text was cut, so it
  // tells whether the buffer was enough.
  const int length = format(buffer, sizeof buffer);
  if (length < 0) return MaterialNameWithTint(String("Custom Casing"), tint);
  // Strictly less, because the terminator needs a byte too: 255 characters fit, 256 take the
  // second pass.
  if (std::size_t(length) < sizeof buffer)
    return MaterialNameWithTint(String(std::string(buffer, std::size_t(length))), tint);
  std::string text(std::size_t(length) + 1, '\0');
  format(text.data(), text.size());
  // Drops the byte that was added for the terminator, which would otherwise become part of the
  // name.
  text.resize(std::size_t(length));
  return MaterialNameWithTint(String(std::move(text)), tint);
}

// The fields of a name, compared bit for bit: equal keys format equal names.
struct CasingNameKey {
  double values[9] = {};
  bool branded = false;
  // With == a mount of -0.0 would match 0.0 and get the name with "0.0" although it prints as
  // "-0.0". The flag is compared apart from the array, so no padding bytes are read.
  bool operator==(const CasingNameKey& o) const {
    return std::memcmp(values, o.values, sizeof values) == 0 && branded == o.branded;
  }
};

}  // namespace

String CustomCasingMaterialName(const CustomCasing& casing, const Vector& tint) {
  // Projectors of one show mostly share their casing: each thread keeps its last name.
  const CasingNameKey key{{casing.width, casing.height, casing.depth, casing.lens_diameter, casing.mount_x,
                           casing.mount_y, tint.x, tint.y, tint.z},
                          casing.branded};
  thread_local CasingNameKey last_key;
  thread_local String last_name;
  thread_local bool has_last = false;
  // An empty cache holds an all-zero, unbranded key, which a real casing could equal; without the
  // flag that casing would get the empty name.
  if (!has_last || !(key == last_key)) {
    last_name = FormatCustomCasingMaterialName(casing, tint);
    // Stored after the name is made, so that if formatting throws, the old key and old name still
    // belong together.
    last_key = key;
    has_last = true;
  }
  return last_name;
}

// Lengths go from centimetres to metres, 80 cm to 0.8. The shader is not attached to anything yet,
// so the caller must insert or free it.
BaseShader* MakeCasingTextureShader(const CustomCasing& casing, const Vector& tint) {
  BaseShader* shader = BaseShader::Alloc(kProjectorTextureShaderId);
  if (!shader) return nullptr;
  BaseContainer* bc = shader->GetDataInstance();
  bc->SetFloat(1003, casing.width * 0.01);
  bc->SetFloat(1004, casing.height * 0.01);
  bc->SetFloat(1005, casing.depth * 0.01);
  bc->SetFloat(1006, casing.mount_x * 0.01);
  bc->SetFloat(1007, casing.mount_y * 0.01);
  bc->SetFloat(1008, casing.lens_diameter * 0.01);
  // Inverted on purpose of the parameter: it switches the lettering off.
  bc->SetBool(1009, !casing.branded);
  bc->SetVector(1002, tint);
  bc->SetVector(1001, Vector{1, 1, 1});
  return shader;
}

BaseMaterial* GetOrCreateCasingMaterial(BaseDocument* doc, const CustomCasing& casing, const Vector& tint) {
  if (!doc) return nullptr;
  const String name = CustomCasingMaterialName(casing, tint);
  // The search comes before any creation, which lets a worker thread use a material that already
  // exists.
  if (BaseMaterial* found = doc->SearchMaterial(name)) return found;
  BaseMaterial* mat = NewProjectorMaterial(name);
  if (!mat) return nullptr;
  BaseContainer* bc = mat->GetDataInstance();
  mat->SetChannelState(kChannelLuminance, true);
  bc->SetInt32(kMatBodyPreview, 1);
  bc->SetInt32(kMatPreviewSize, 11);
  BaseShader* colour = MakeCasingTextureShader(casing, tint);
  if (colour) {
    // Put into the material's own list before it is linked, so the link points to a shader the
    // material holds. If allocation failed, the channel simply stays untextured.
    mat->InsertShader(colour);
    bc->SetLink(kMatColourTexture, colour);
  }
  if (BaseShader* luminance = MakeCasingTextureShader(casing, tint)) {
    // A second shader rather than a shared one, since each sits once in the material's list; it
    // goes behind the colour shader.
    mat->InsertShader(luminance, colour);
    bc->SetLink(kMatLuminanceTexture, luminance);
  }
  bc->SetFloat(kMatLuminanceValue, 0.0);
  bc->SetInt32(kMatTexturedFlag, 1);
  bc->SetFloat(kMatTexturedLuminance, GetProjectorPref1000());
  mat->Message(kMsgUpdate);
  bc->SetInt32(kMatProjectorMarker, 1);
  mat->SetNBit(kProjectorMaterialNodeBit, true);
  // Inserted last, so the document receives a finished material and takes it over.
  doc->InsertMaterial(mat);
  return mat;
}

}  // namespace talvo
