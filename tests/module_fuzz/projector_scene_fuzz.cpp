// A scene file with the module loaded: its projectors (and every other object of the module)
// evaluated from the parameters the scene holds, the perspective view drawn through the
// scene's own camera and the scene rendered through it, both at a small size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/host_app.h"
#include "cinema/object.h"
#include "cinema/render.h"
#include "cinema/scene_file.h"
#include "cinema/view.h"
#include "cinema/view_drawing.h"
#include "module_fuzz_session.h"

namespace {

using namespace cinema;

// The first camera object of the scene itself (not of a generator's cache).
BaseObject* FirstCamera(BaseObject* op) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kObjectCamera) return op;
    if (BaseObject* below = FirstCamera(op->GetDown())) return below;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvo::fuzzing::StartModuleOrAbort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  BaseDocument* doc = LoadDocumentFromText(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!doc) return 0;
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  host::EvaluateUntilSettled(doc);
  BaseObject* camera = FirstCamera(doc->GetFirstObject());

  const Int32 view = static_cast<Int32>(StandardView::Perspective);
  BaseDraw* bd = doc->GetBaseDraw(view);
  doc->SetActiveBaseDraw(view);
  bd->SetFrame(32, 18);
  bd->SetSceneCamera(camera);
  BaseBitmap* picture = BaseBitmap::Alloc();
  if (RenderView(doc, bd, picture) && (picture->GetBw() != 32 || picture->GetBh() != 18)) std::abort();
  BaseBitmap::Free(picture);

  SetRenderCamera(doc, camera);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, 16);
  settings.SetInt32(kRenderSettingsYResolution, 9);
  BaseBitmap* frame = BaseBitmap::Alloc();
  if (RenderDocument(doc, settings, nullptr, nullptr, frame, 3, nullptr) == kRenderResultOk &&
      (frame->GetBw() != 16 || frame->GetBh() != 9))
    std::abort();
  BaseBitmap::Free(frame);
  SetRenderCamera(doc, nullptr);

  host::RunMainThreadJobs();
  KillDocument(doc);
  host::RunMainThreadJobs();
  return 0;
}
