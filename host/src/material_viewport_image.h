// What a material shows in the viewport: the picture of its shown channel (luminance when
// that is on, else colour) and the colour that multiplies it. The picture is a bitmap
// shader's file or a plug-in shader's viewport image (GetGLImageSize / InitGLImage); pictures
// are kept between drawings while the shader and its material are unchanged.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"

namespace cinema::internal {

struct MaterialViewportImage {
  std::shared_ptr<const BaseBitmap> image;  // null: the colour alone
  Vector colour{1, 1, 1};
  bool self_lit = false;  // the luminance channel shows: the viewport's light does not shade it
};

// The edge exponent of a viewport image when the material asks for no size of its own (512).
inline constexpr Int32 kDefaultViewportImageExponent = 9;

// The smallest edge exponent of a viewport image made at the size a view needs (32 pixels).
inline constexpr Int32 kSmallestViewportImageExponent = 5;

// The picture size a view needs: screen pixels per picture width and per picture height at
// the picture's most magnified place in the view.
struct PictureNeed {
  Float width = 0, height = 0;
};

// The viewport look of the material in the document (doc may be null: relative picture files
// are then read from the working folder). With a need, a plug-in shader's picture is made at
// the smallest of its sizes (from 2^kSmallestViewportImageExponent up to the size it asks
// for) that meets it. Safe on any thread.
MaterialViewportImage ViewportImageOf(const BaseMaterial& mat, const BaseDocument* doc,
                                      const PictureNeed* need = nullptr);

// The size ViewportImageOf makes the material's picture at for the need; false when the
// picture's size is not the view's to choose (a picture file) or there is no picture.
bool ViewportImageSize(const BaseMaterial& mat, const PictureNeed* need, Int32* w, Int32* h);

// The sizes ViewportImageSize may answer for the material, smallest first: for a need, the first
// of them at least as large as the need both ways, else the last (the size the material asks
// for). False where ViewportImageSize is false.
bool ViewportImageSizes(const BaseMaterial& mat, std::vector<std::pair<Int32, Int32>>* sizes);

// What a view kept of a material's look at its last drawing: the sizes of its shown shader's
// picture and the picture made at one of them, with what they were made from. It stands while
// the shader is a plug-in's and the material's and the shader's containers are what they were
// (as the pictures ViewportImageOf keeps); it holds nothing for other shaders, whose looks are
// asked each time.
struct KeptViewportLook {
  BaseContainer material_data, shader_data;
  const BaseShader* shader = nullptr;  // null: nothing kept
  UInt64 shader_guid = 0;
  const void* shader_plugin = nullptr;
  bool sized = false, sizes_ok = false;
  std::vector<std::pair<Int32, Int32>> sizes;
  bool made = false;
  std::pair<Int32, Int32> made_size;
  MaterialViewportImage look;
};

// Compares kept with the material as it is now and empties it unless it stands; it then holds
// what the material is made from (for a plug-in shader's picture).
void CheckKeptViewportLook(const BaseMaterial& mat, KeptViewportLook& kept);

// ViewportImageSizes and ViewportImageOf answered from a look checked in this drawing
// (CheckKeptViewportLook) where it holds the answer, which is kept otherwise.
bool ViewportImageSizes(const BaseMaterial& mat, std::vector<std::pair<Int32, Int32>>* sizes, KeptViewportLook& kept);
MaterialViewportImage ViewportImageOf(const BaseMaterial& mat, const BaseDocument* doc, const PictureNeed* need,
                                      KeptViewportLook& kept);
// The look kept (checked in this drawing) when it answers the need as ViewportImageOf would; null
// when the look is to be made.
const MaterialViewportImage* KeptViewportLookFor(const KeptViewportLook& kept, const PictureNeed* need);

// Starts a drawing: the pictures that neither it nor the drawing before used may then be
// dropped (the kCachedViewportImages most recently used stay).
void BeginViewportImageDrawing();
inline constexpr std::size_t kCachedViewportImages = 16;

}  // namespace cinema::internal
