#pragma once

// How the body and lens meshes of a database projector are placed together:
// body size and reference points from the body mesh or its procedural
// preset, lens size and axis from the lens mesh and its anchors, and a
// fallback lens when there is none. Metres, in the body's model frame.

#include "geometry/mesh3d.h"
#include "geometry/procedural_casing.h"
#include "mathematics/vector3d.h"

namespace common_drave {

struct DbModelPlacement {
  Vector3D body_size{0.8, 0.4, 1.1};  // width, height, depth
  bool has_body_mesh = false;         // the body comes from mesh geometry
  bool has_body_center = false;
  Vector3D body_center{0, 0, 0};  // centre of the body's bounding box
  bool has_body_base = false;
  Vector3D body_base{0, 0, 0};  // centre of the body's bottom
  bool fallback_body = false;   // no body geometry: a generated box stands for it
  Vector3D body_box_origin{0, 0, 0};  // centre of the body's front face
  Vector3D base_pivot{0, 0, 0};       // bottom centre used as pivot
  bool has_lens_geometry = false;     // the lens comes from mesh geometry
  bool has_lens_bounds = false;  // diameter and protrusion from lens bounds or a procedural lens
  double lens_diameter = 0.0;
  double lens_protrusion = 0.0;
  bool has_box_origin = false;    // the lens model's "BoxOrigin" anchor is known
  Vector3D box_origin{0, 0, 0};   // that anchor, turned into the body frame
  bool has_mesh_shift = false;
  Vector3D mesh_shift{0, 0, 0};  // translation applied to the lens mesh
  bool has_proj_dir = false;
  Vector3D proj_dir{0, 0, 1};
  bool has_procedural_body = false;  // the body mesh holds a procedural projector preset
  bool has_procedural_lens = false;  // the lens mesh holds a procedural lens preset
  ProceduralDbCasing procedural;     // computed when a preset is present
  bool fallback_lens = false;        // no lens data: build the fallback lens
  LensPreset fallback_lens_params;
  CasingFrame fallback_lens_frame;
};

// Either mesh may be null.
DbModelPlacement ResolveDbModelPlacement(const Mesh3D* body, const Mesh3D* lens);

}  // namespace common_drave
