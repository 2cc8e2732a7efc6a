/*
 * Derives one consistent placement for a projector's body and lens from whatever their meshes
 * offer. The body is measured first, then the lens, and only then are procedural presets resolved,
 * since they need the body size and the bounds gathered before; their results overwrite the mesh
 * values. Reference points and the fallback lens come last because they depend on what is left.
 */
#include "geometry/db_model_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_drave {
namespace {

bool HasGeometry(const Mesh3D* mesh) {
  return mesh && !mesh->vertices.empty() && !mesh->polygons.empty();
}

// A lens model's anchor turned by -90 degrees about Y into the body frame.
Vector3D TurnAnchor(const Vector3D& p) {
  // With cosine 0 and sine -1, the point (1, 2, 3) turns into (-3, 2, 1).
  const double c = std::cos(-std::numbers::pi / 2);
  const double s = std::sin(-std::numbers::pi / 2);
  return {p.x * c + p.z * s, p.y, p.z * c - p.x * s};
}

}  // namespace

DbModelPlacement ResolveDbModelPlacement(const Mesh3D* body, const Mesh3D* lens) {
  DbModelPlacement r;
  double w = 0, h = 0, d = 0;
  BodyPreset body_preset;
  if (body && body->procedural && body->procedural_preset.kind == 0) {
    body_preset = BodyPresetOf(body->procedural_preset);
    w = body_preset.width;
    h = body_preset.height;
    d = body_preset.depth;
    r.has_procedural_body = true;
  }
  if (HasGeometry(body)) {
    r.has_body_mesh = true;
    const MeshBounds b = MeshPointsBounds(*body);
    const Vector3D extent = b.maximum - b.minimum;
    auto take = [](double& v, double e) {
      // A preset size above 0.01 wins over the mesh, and the negated comparison also treats NaN as
      // not set.
      if (!(v > 0.01) && std::abs(e) > 0.01) v = std::abs(e);
    };
    take(w, extent.x);
    take(h, extent.y);
    take(d, extent.z);
    r.body_center = (b.minimum + b.maximum) * 0.5;
    r.body_base = {r.body_center.x, b.minimum.y, r.body_center.z};
    r.has_body_center = r.has_body_base = true;
  }
  if (!(w > 0.01)) w = 0.8;
  if (!(h > 0.01)) h = 0.4;
  if (!(d > 0.01)) d = 1.1;
  r.body_size = {w, h, d};

  LensPreset lens_preset;
  MeshBounds lens_bounds;
  // Anchors are read only in the other branch, so a procedural lens ignores them.
  if (lens && lens->procedural && lens->procedural_preset.kind == 1) {
    lens_preset = LensPresetOf(lens->procedural_preset);
    r.has_procedural_lens = true;
  } else if (lens) {
    if (HasGeometry(lens)) {
      r.has_lens_geometry = r.has_lens_bounds = true;
      lens_bounds = MeshPointsBounds(*lens);
      const Vector3D e = lens_bounds.maximum - lens_bounds.minimum;
      r.lens_diameter = std::max(std::min(std::abs(e.x), std::abs(e.y)), 0.01);
      r.lens_protrusion = std::max(std::abs(e.z), 1e-5);
    }
    if (lens->has_box_origin) {
      r.box_origin = TurnAnchor(lens->box_origin);
      r.has_box_origin = true;
      r.mesh_shift = -r.box_origin;
      r.has_mesh_shift = true;
      if (lens->has_projection_direction) {
        const Vector3D axis = TurnAnchor(lens->projection_direction_point) - r.box_origin;
        // Anchors closer than about 1e-6 give no usable direction, and the default +Z stays.
        if (axis.LengthSquared() > 1e-12) {
          r.proj_dir = axis * (1 / axis.Length());
          r.has_proj_dir = true;
        }
      }
    }
  }

  if (r.has_procedural_body || r.has_procedural_lens) {
    r.procedural = ResolveProceduralDbCasing(
        r.has_procedural_body ? &body_preset : nullptr,
        r.has_procedural_lens ? &lens_preset : nullptr, r.body_size,
        r.has_body_center ? &r.body_center : nullptr,
        r.has_lens_geometry ? &lens_bounds : nullptr, r.has_lens_geometry);
    // Clearing has_body_mesh here is what makes fallback_body true further down, even if the body
    // had geometry.
    if (r.procedural.build_body) {
      r.has_body_mesh = false;
      r.has_body_center = true;
      r.body_center = r.procedural.body_center;
      r.body_base = r.procedural.body_base;
      r.has_body_base = true;
    }
    if (r.procedural.build_lens) {
      r.has_lens_geometry = false;
      r.has_lens_bounds = true;
      r.mesh_shift = r.procedural.mesh_shift;
      r.has_mesh_shift = true;
      r.proj_dir = r.procedural.proj_dir;
      r.has_proj_dir = true;
      r.lens_diameter = r.procedural.lens_diameter;
      r.lens_protrusion = r.procedural.lens_protrusion;
    }
  }

  r.fallback_body = !r.has_body_mesh;
  // Without a centre the body is set back by half its depth, which puts its front face at z = 0.
  const Vector3D c = r.has_body_center ? r.body_center : Vector3D{0, 0, -d / 2};
  r.body_box_origin = {c.x, c.y, c.z + d / 2};
  r.base_pivot = r.has_body_base ? r.body_base : Vector3D{c.x, c.y - h / 2, c.z};

  if (r.has_lens_geometry || r.procedural.build_lens) return r;
  r.fallback_lens = true;
  r.fallback_lens_params = {{0, 0.1, 0.05, 0.05, 0.05}, 0.0};
  CasingFrame& f = r.fallback_lens_frame;
  f.mount_x = f.mount_y = 0;
  f.l1_eff = 0.05;
  // The rotation has to be set before the exit is computed, because the exit lies 0.05 along the
  // negated lens axis.
  SetLensFrameRotation(f, 0.0);
  f.lens_exit = f.lens_origin - f.lens_axis_z * 0.05;
  f.exit_dir = {0, 0, 1};
  return r;
}

}  // namespace common_drave
