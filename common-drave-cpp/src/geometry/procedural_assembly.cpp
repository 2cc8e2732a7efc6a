/*
 * Resolves the casing frame first, since its effective L1 sizes the lens mesh, then uses the same
 * frame to turn and shift the built lens onto the body's front face.
 */
#include "geometry/procedural_assembly.h"

#include "geometry/casing_atlas.h"

namespace common_drave {

ProceduralAssembly BuildProceduralAssembly(const BodyPreset& body, const LensPreset& lens,
                                           int32_t radial_segments, int32_t bend_segments) {
  const CasingFrame frame = ResolveProceduralCasingFrame(body, lens);
  ProceduralAssembly a{.body = BuildCasingMesh({body.width, body.height, body.depth}),
                       .lens = BuildProceduralLensMesh({lens.type, lens.diameter, frame.l1_eff, lens.l2, lens.l3},
                                                       radial_segments, bend_segments),
                       .frame = frame};
  if (a.lens) {
    const CasingFrame& f = a.frame;
    auto turn = [&f](const Vector3D& d) {
      return f.lens_axis_x * d.x + f.lens_axis_y * d.y + f.lens_axis_z * d.z;
    };
    for (Vector3D& v : a.lens->mesh.vertices) v = f.lens_origin + turn(v);
    a.lens->exit_point = f.lens_origin + turn(a.lens->exit_point);
    // A direction is turned without adding lens_origin.
    a.lens->exit_dir = turn(a.lens->exit_dir);
  }
  // These come from the frame, so they are set even when the lens was not built.
  a.proj_dir = a.frame.exit_dir;
  a.mesh_shift = -a.frame.lens_exit;
  return a;
}

}  // namespace common_drave
