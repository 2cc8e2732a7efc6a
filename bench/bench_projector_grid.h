// Sixteen custom projectors (200 cm images at throw ratio 1.5, 6000 lm, 1920 x 1080) in a 4 x 4
// grid, for the benchmarks of the lighting analysis.
#pragma once

#include "cinema/document.h"
#include "main/plugin_ids.h"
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

}  // namespace bench_projectors
