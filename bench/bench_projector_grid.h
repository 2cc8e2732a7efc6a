// Sixteen custom projectors (200 cm images at throw ratio 1.5, 6000 lm, 1920 x 1080) in a 4 x 4
// grid, and the screen of the luma map benchmarks, for the benchmarks of the lighting analysis.
#pragma once

#include "cinema/document.h"
#include "core/plugin_ids.h"
#include "projector/projector_params.h"
#include "projector/projector_services.h"

namespace bench_projectors {

struct ProjectorGrid {
  talvo::ProjectorLightInfo first;  // the first projector's light, its axes of unit length
  cinema::Vector centre;            // the centre of its image on its screen plane
};

// Each projector after the first moved by column x step_u along the first one's right and by
// row x step_v along its up; the document evaluated after each.
inline ProjectorGrid AddProjectorGrid(cinema::BaseDocument* doc, double step_u, double step_v) {
  using namespace cinema;
  using namespace talvo;
  ProjectorGrid grid;
  ProjectorLightInfo& first = grid.first;
  for (int i = 0; i < 16; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorGeneratorId);
    BaseContainer* bc = op->GetDataInstance();
    bc->SetInt32(kProjSource, 1);
    bc->SetBool(kProjKeepsViewportLight, true);
    bc->SetFloat(kProjImageWidth, 200);
    bc->SetFloat(kProjThrowRatio, 1.5);
    bc->SetFloat(kProjCustomLumens, 6000);
    bc->SetInt32(kProjCustomMatrixW, 1920);
    bc->SetInt32(kProjCustomMatrixH, 1080);
    doc->InsertObject(op, nullptr, nullptr);
    if (i > 0) op->SetRelPos(first.matrix.v1 * (step_u * (i % 4)) + first.matrix.v2 * (step_v * (i / 4)));
    doc->ExecutePasses(false, true, true);
    if (i == 0) {
      QueryProjectorLight(op, &first);
      first.matrix.v1 = first.matrix.v1 * (1 / Length(first.matrix.v1));
      first.matrix.v2 = first.matrix.v2 * (1 / Length(first.matrix.v2));
      grid.centre = first.matrix.off + first.matrix.v3 * first.screen_distance;
    }
  }
  return grid;
}

// A screen of 16 x 10 polygons a hair under 20 x 12.5 cm (320 x 125 cm in all) over the middle
// of the grid's images, facing the projectors; inserted and evaluated.
inline cinema::PolygonObject* AddLumaScreen(cinema::BaseDocument* doc, const ProjectorGrid& grid) {
  using namespace cinema;
  constexpr int kColumns = 16, kRows = 10;
  const Vector u = grid.first.matrix.v1, v = grid.first.matrix.v2;
  const Vector origin = grid.centre + u * 60 + v * 37.5 - u * 160 - v * 62.5;
  PolygonObject* screen = PolygonObject::Alloc(4 * kColumns * kRows, kColumns * kRows);
  Vector* p = screen->GetPointW();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int k = r * kColumns + c;
      const Vector at = origin + u * (20.0 * c) + v * (12.5 * r);
      p[4 * k] = at, p[4 * k + 1] = at + u * 19.9, p[4 * k + 2] = at + u * 19.9 + v * 12.45,
      p[4 * k + 3] = at + v * 12.45;
      screen->GetPolygonW()[k] = {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3};
    }
  doc->InsertObject(screen, nullptr, nullptr);
  doc->ExecutePasses(false, true, true);
  return screen;
}

}  // namespace bench_projectors
