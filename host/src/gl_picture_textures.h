// The OpenGL backend's textures of the pictures a view lays over its scene and buffers of its
// meshes, made ahead of the drawing that shows them.
#pragma once

#include <memory>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/draw_list.h"
#include "cinema/view_projection.h"

namespace cinema::internal {

// A picture a view is about to draw, and how its meshes show it.
struct ViewPicture {
  std::shared_ptr<const BaseBitmap> picture;
  bool projected = false;    // by a camera projection
  bool through_uvs = false;  // through a mesh's UVW coordinates
};

// Makes the mipmapped textures of the pictures that have none yet, as a drawing would make
// them, and keeps them with the context's other pictures for the next drawing (which then
// finds them made); a picture whose texture is kept already is marked as used. Pictures that
// do not fit a texture, or cannot be copied for want of memory, are left to the drawing. The
// first picture shown each way also has OpenGL compile the shaders that drawing a mesh showing
// a picture that way takes (in the view's projection). Safe on any thread (the context is taken
// in turn with the drawings).
CINEMA_API void MakePictureTextures(const std::vector<ViewPicture>& pictures, const ViewProjection& view);

// Fills the kept vertex buffers of the meshes that show no picture (those with a revision), as
// the view's next drawing would, so that it finds them filled. Safe on any thread.
CINEMA_API void MakeMeshBuffers(const std::vector<const MeshOp*>& meshes, const ViewProjection& view);

// The next level of a mipmapped texture under the RGBA level of width x height (out: max(1,
// width / 2) x max(1, height / 2) RGBA texels), as OpenGL's own mipmap generation makes it: each
// texel a linear sample of the level above at its centre, along the row, then between the rows,
// with weights in 256ths (a texel of an even side averages two, halves rounded up).
CINEMA_API void NextMipLevel(const unsigned char* rgba, Int32 width, Int32 height, std::vector<unsigned char>& out);

}  // namespace cinema::internal
