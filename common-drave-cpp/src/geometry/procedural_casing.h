#pragma once

// The rules that keep a procedural body and its lens consistent, and the
// casing frame that says where the lens sits, how it is turned and where the
// light leaves it. Casing frame, metres: x across the width, y along the
// height, z along the depth; the body fills x in [-w/2, w/2], y in
// [-h/2, h/2], z in [-depth, 0]; the lens mount lies on the front face z = 0
// and a straight lens points towards +z. Nothing here fails: lengths are
// floored, the type clamped, the mount kept on the front face and the
// rotation wrapped or clamped. A NaN length takes its floor, a NaN offset or
// rotation 0.

#include <cstdint>

#include "geometry/mesh3d.h"
#include "geometry/procedural_preset.h"
#include "mathematics/vector3d.h"

namespace common_drave {

// The body and lens-mount halves of a ProceduralPreset.
struct BodyPreset {
  double width = 0.8;
  double height = 0.4;
  double depth = 1.1;
  double lens_offset_x = 0.0;  // mount centre relative to the front face's centre
  double lens_offset_y = 0.0;

  friend bool operator==(const BodyPreset&, const BodyPreset&) = default;
};

// What the lens mesh builder takes. Seen from the mount:
//   straight: l1 is the tube's length to the exit;
//   bent90:   l1 the height of the sideways tube's axis above the mount, the
//             exit lying diameter + l2 sideways from the rising tube's axis;
//   bent180:  l1 the height of the top tube's axis, l2 the distance between
//             the rising and the falling tube's axes, l3 the drop to the exit.
struct LensShape {
  int32_t type = 0;  // 0 straight, 1 bent90, 2 bent180
  double diameter = 0.1;
  double l1 = 0.05;
  double l2 = 0.2;
  double l3 = 0.15;

  friend bool operator==(const LensShape&, const LensShape&) = default;
};

// The lens half of a ProceduralPreset: the shape and its turn about the
// mount axis.
struct LensPreset : LensShape {
  double rotation_deg = 0.0;

  friend bool operator==(const LensPreset&, const LensPreset&) = default;
};

BodyPreset BodyPresetOf(const ProceduralPreset& preset);
LensPreset LensPresetOf(const ProceduralPreset& preset);

struct CasingFrame {
  double mount_x = 0.0;  // mount centre on the front face, after clamping
  double mount_y = 0.0;
  double roll_rad = 0.0;  // turn of the lens about the mount axis
  double l1_eff = 0.0;    // l1 + diameter/2 for bent90, l1 otherwise
  Vector3D lens_exit{0, 0, 0};
  Vector3D exit_dir{0, 0, 0};  // unit
  Vector3D lens_origin{0, 0, 0};
  // Images of the lens mesh's axes: a mesh point p goes to lens_origin +
  // p.x lens_axis_x + p.y lens_axis_y + p.z lens_axis_z.
  Vector3D lens_axis_x{1, 0, 0};
  Vector3D lens_axis_y{0, 1, 0};
  Vector3D lens_axis_z{0, 0, 1};
};

// A procedural body, lens or both combined with a database model's body.
struct ProceduralDbCasing {
  BodyPreset body;
  LensPreset lens;
  CasingFrame frame;
  bool build_body = false;
  bool build_lens = false;
  Vector3D mount{0, 0, 0};  // where the casing frame's origin goes in the model's frame
  Vector3D body_center{0, 0, 0};
  Vector3D body_base{0, 0, 0};       // centre of the body's bottom face
  Vector3D body_box_origin{0, 0, 0};  // centre of the body's front face
  bool has_mesh_shift = false;
  Vector3D mesh_shift{0, 0, 0};  // brings the lens exit to the origin
  bool has_proj_dir = false;
  Vector3D proj_dir{0, 0, 0};
  double lens_diameter = 0.0;
  double lens_protrusion = 0.0;  // at least 1e-5
};

// Floors the sizes, clamps the type to 0..2, fits the diameter to the front
// face, floors the lengths by type and wraps the rotation into [0, 360)
// (a rotation that is not finite becomes 0). L1 and L3 are only floored at
// 1 mm (L1 of a bent-90 lens at 0): a bent-180 lens keeps its exit where its
// lengths put it, even over or behind the front face.
void SanitizeProceduralCasing(BodyPreset& body, LensPreset& lens);

// Keeps the mount on the front face (a size that is not > 0 counts as the
// default 0.8 x 0.4 without being written) and the lengths clear of it.
void ConstrainLensMount(BodyPreset& body, int32_t lens_type, double& diameter, double& l1,
                        double& l2);

// Raises l1 (bent90) or l2 (bent180) so that the lens builder accepts them.
// Returns the type.
int32_t ConstrainProceduralLens(int32_t lens_type, double diameter, double& l1, double& l2);

CasingFrame ResolveProceduralCasingFrame(const BodyPreset& body, const LensPreset& lens);

// Sets the roll, the lens origin at the mount and the lens axes for the
// angle; the lens mesh, which points towards -z, then points towards +z and
// at angle -pi/2 its bent part turns towards +y.
void SetLensFrameRotation(CasingFrame& frame, double angle_rad);

// body_preset, lens_preset, body_center and lens_bounds may be null.
ProceduralDbCasing ResolveProceduralDbCasing(const BodyPreset* body_preset,
                                             const LensPreset* lens_preset,
                                             const Vector3D& fallback_body_size,
                                             const Vector3D* body_center,
                                             const MeshBounds* lens_bounds, bool has_lens_mesh);

}  // namespace common_drave
