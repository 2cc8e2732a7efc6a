/*
 * A function-local static builds the one route table on first call.
 */
#include "projector/projector_routes.h"

namespace talvo {

ProjectorRoutes& GetProjectorRoutes() {
  static ProjectorRoutes routes;
  return routes;
}

}  // namespace talvo
