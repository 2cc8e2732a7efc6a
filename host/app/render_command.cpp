#include "render_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/object.h"
#include "cinema/render.h"

namespace cinema::app {
namespace {

// The first object of that name in the tree from op on: each object, its cache, its children.
BaseObject* FindBelow(BaseObject* op, const String& name) {
  for (; op; op = op->GetNext()) {
    if (op->GetName() == name) return op;
    if (BaseObject* hit = FindBelow(op->GetDeformCache() ? op->GetDeformCache() : op->GetCache(), name)) return hit;
    if (BaseObject* hit = FindBelow(op->GetDown(), name)) return hit;
  }
  return nullptr;
}

// "CAMERA" anywhere in the scene, or "OBJECT/CAMERA": the camera within that object's cache
// and children (each projector has its own "ProjectorCamera").
BaseObject* FindCamera(BaseDocument* doc, const std::string& path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string::npos) return SearchObjectDeep(doc, String(path));
  BaseObject* owner = SearchObjectDeep(doc, String(path.substr(0, slash)));
  if (!owner) return nullptr;
  const String name(path.substr(slash + 1));
  BaseObject* below = owner->GetDeformCache() ? owner->GetDeformCache() : owner->GetCache();
  if (BaseObject* hit = FindBelow(below, name)) return hit;
  return FindBelow(owner->GetDown(), name);
}

// A video post from "TYPE[:ID=VALUE,...]"; null when the type is no video post or the text is
// not of that form.
BaseList2D* MakeVideoPost(const std::string& text) {
  std::istringstream in(text);
  Int32 type = 0;
  if (!(in >> type)) return nullptr;
  BaseList2D* vp = BaseList2D::Alloc(type);
  if (!vp || vp->GetKind() != NodeKind::VideoPost) {
    BaseList2D::Free(vp);
    return nullptr;
  }
  char sep = 0;
  while (in >> sep) {
    Int32 id = 0;
    char eq = 0;
    double value = 0;
    if ((sep != ':' && sep != ',') || !(in >> id >> eq >> value) || eq != '=') {
      BaseList2D::Free(vp);
      return nullptr;
    }
    BaseContainer* bc = vp->GetDataInstance();
    if (bc->GetType(id) == Int32(DataType::Float))
      bc->SetFloat(id, value);
    else
      bc->SetInt32(id, Int32(value));
  }
  return vp;
}

// Texture tags: camera projection (1004 = 8) through the camera linked by 1017.
constexpr Int32 kTextureTagProjection = 1004, kTextureTagCamera = 1017;
constexpr Int32 kTextureProjectionCamera = 8;

// The pictures that camera-projection tags lay over the scene's objects, by camera: a picture
// that lands on all its camera sees, which no object shadows (unlike a light's).
void ListCameraProjections(BaseDocument* doc, BaseObject* op, std::vector<std::pair<std::string, std::string>>& out) {
  for (; op; op = op->GetNext()) {
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
      const BaseContainer* bc = tag->GetDataInstance();
      if (tag->GetType() != kTagTexture || bc->GetInt32(kTextureTagProjection) != kTextureProjectionCamera) continue;
      const auto* camera = dynamic_cast<const BaseObject*>(bc->GetLink(kTextureTagCamera, doc));
      if (!camera) continue;
      // A camera that an object carries (a projector's map camera) is named by that object.
      const BaseObject* owner = camera->GetUp() ? camera->GetUp() : camera;
      out.push_back({owner->GetName().GetUtf8(), op->GetName().GetUtf8()});
    }
    ListCameraProjections(doc, op->GetDown(), out);
  }
}

}  // namespace

bool AddRequestedVideoPosts(BaseDocument* doc, const std::vector<std::string>& video_posts) {
  for (const std::string& text : video_posts) {
    BaseList2D* vp = MakeVideoPost(text);
    if (!vp) {
      std::fprintf(stderr, "headless-host: no video post \"%s\"\n", text.c_str());
      return false;
    }
    doc->InsertVideoPostLast(vp);
  }
  return true;
}

bool RenderRequested(BaseDocument* doc, const RenderRequest& request) {
  BaseObject* camera = FindCamera(doc, request.camera);
  if (!camera || camera->GetType() != kObjectCamera) {
    std::fprintf(stderr, "headless-host: no camera \"%s\"\n", request.camera.c_str());
    return false;
  }
  // A camera of a cache is found again by its identifier after the render's evaluation.
  SetRenderCamera(doc, camera);
  BaseContainer settings;
  settings.SetInt32(kRenderSettingsXResolution, request.width);
  settings.SetInt32(kRenderSettingsYResolution, request.height);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  const Int32 result = bmp ? RenderDocument(doc, settings, nullptr, nullptr, bmp, 3, nullptr) : kRenderResultOutOfMemory;
  const bool saved = result == kRenderResultOk && bmp->Save(Filename(std::filesystem::path(request.out))) == kImageOk;
  BaseBitmap::Free(bmp);
  SetRenderCamera(doc, nullptr);
  if (!saved) {
    std::fprintf(stderr, "headless-host: cannot render \"%s\" into %s (result %d)\n", request.camera.c_str(),
                 request.out.c_str(), int(result));
    return false;
  }
  const RenderStatistics s = GetLastRenderStatistics();
  std::printf("Render %s: %s (%dx%d, %llu triangles, %llu rays)\n", request.camera.c_str(), request.out.c_str(),
              int(request.width), int(request.height), (unsigned long long)s.triangles, (unsigned long long)s.rays);
  std::vector<std::pair<std::string, std::string>> projections;
  ListCameraProjections(doc, doc->GetFirstObject(), projections);
  std::sort(projections.begin(), projections.end());
  for (std::size_t i = 0; i < projections.size();) {
    std::string onto;
    std::size_t j = i;
    for (; j < projections.size() && projections[j].first == projections[i].first; ++j)
      onto += (j > i ? ", " : "") + projections[j].second;
    std::printf("  camera projection of \"%s\" onto %s: a picture on all its camera sees, shadowed by nothing\n",
                projections[i].first.c_str(), onto.c_str());
    i = j;
  }
  return true;
}

}  // namespace cinema::app
