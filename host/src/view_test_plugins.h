// Test plug-ins of the view tests: an object that draws one call of every kind and has one
// linear handle, a generator that builds a polygon quad, and a scene hook that draws a
// line and answers input.
#pragma once

#include <gtest/gtest.h>

#include "cinema_testing.h"

#include <atomic>
#include <vector>

#include "cinema/bitmap.h"
#include "cinema/document.h"
#include "cinema/handle.h"
#include "cinema/input.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "cinema/view.h"

namespace cinema::view_test {

constexpr Int32 kPainter = 990201;
constexpr Int32 kSheet = 990202;
constexpr Int32 kOverlayHook = 990203;
constexpr Int32 kPainterWidth = 1;  // parameter: the handle's x position

// Draws one call of each kind in the object pass (in the object's matrix, then on the
// screen) and its handle in the handle pass. The handle is linear along X at (width, 0, 0).
class Painter : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Painter>(); }
  bool Init(GeListNode* node, bool) override {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetFloat(kPainterWidth, 100);
    bitmap_ = BaseBitmap::Alloc();
    bitmap_->Init(2, 2, 24);
    bitmap_->AddAlphaChannel();
    for (Int32 y = 0; y < 2; ++y) {
      for (Int32 x = 0; x < 2; ++x) {
        bitmap_->SetPixel(x, y, 255, 128, 0);
        bitmap_->SetAlphaPixel(x, y, 160);
      }
    }
    return true;
  }
  ~Painter() override { BaseBitmap::Free(bitmap_); }

  Int32 Draw(BaseObject* op, Int32 pass, BaseDraw* bd, BaseDrawHelp* bh) override {
    ++draws;
    if (pass == kDrawPassHandles) {
      bd->SetPen(bd->GetViewColor(bh->IsHighlight() ? kViewColorHandleHover : kViewColorHandle));
      bd->SetDrawMatrix(op, op->GetMg());
      HandleInfo info;
      GetHandle(op, 0, info);
      bd->DrawHandle(info.position, kHandleBig);
      return kDrawResultOk;
    }
    if (pass != kDrawPassObject || !bh->GetDocument()) return kDrawResultSkip;
    const Vector p[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const Vector c[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const Vector n[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector uv[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    bd->SetDrawMatrix(op, op->GetMg());
    bd->SetPen({1, 1, 1});
    bd->DrawLine(p[0], p[2]);
    bd->DrawPolygon(p, c, 3);
    bd->SetTransparency(-60);
    bd->DrawPolygon(p, c, 4);
    bd->SetTransparency(0);
    bd->SetTextureSetting(-1);
    bd->DrawTexture(bitmap_, p, c, n, uv, kDrawAlphaBitmapTinted, kDrawTextureNoDepthWrite);
    bd->SetTextureSetting(0);
    bd->SetDepthTest(false);
    bd->SetLineOffset(-1000);
    bd->DrawLine(p[1], p[3]);
    bd->SetDepthTest(true);
    bd->SetLineOffset(0);
    bd->SetScreenMatrix();
    bd->DrawLine2D({1, 2, 0}, {3, 4, 0});
    bd->DrawText("Projector", 5, 6);
    bd->DrawBitmap(bitmap_, 7, 8, 16, 16);
    bd->SetDrawMatrix(nullptr, Matrix{}, 6);
    return kDrawResultSkip;
  }

  // Records how many draws each detection found done.
  Int32 DetectHandle(BaseObject* op, BaseDraw* bd, Int32 x, Int32 y, Int32 qualifier) override {
    detect_draws.push_back(draws);
    return ObjectData::DetectHandle(op, bd, x, y, qualifier);
  }
  // Records the handle drag messages with the moves made and the width at that moment.
  bool Message(GeListNode* node, Int32 type, void*) override {
    if (type == kMsgHandleDragStart || type == kMsgHandleDragEnd)
      messages.push_back({type, moves, static_cast<BaseList2D*>(node)->GetDataInstance()->GetFloat(kPainterWidth)});
    return true;
  }
  // Records the qualifier and the polled left button of each step.
  bool MoveHandle(BaseObject* op, BaseObject* original, const Vector& mouse_pos, Int32 hit_id, Int32 qualifier,
                  BaseDraw* bd) override {
    step_qualifiers.push_back(qualifier);
    step_left_button.push_back(GetInputState().left_button);
    had_original = original != nullptr;
    return ObjectData::MoveHandle(op, original, mouse_pos, hit_id, qualifier, bd);
  }
  Int32 GetHandleCount(const BaseObject* op) const override { return op ? 1 : 0; }
  void GetHandle(BaseObject* op, Int32 i, HandleInfo& info) override {
    info.position = {op->GetDataInstance()->GetFloat(kPainterWidth), 0, 0};
    info.direction = {1, 0, 0};
    info.type = kHandleConstraintLinear;
  }
  void SetHandle(BaseObject* op, Int32 i, Vector p, const HandleInfo& info) override {
    op->GetDataInstance()->SetFloat(kPainterWidth, p.x);
    ++moves;
  }
  bool CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32, AliasTrans*) const override { return true; }

  BaseBitmap* bitmap_ = nullptr;
  std::atomic<Int32> draws{0};
  Int32 moves = 0;
  std::vector<Int32> step_qualifiers;
  std::vector<bool> step_left_button;
  bool had_original = false;
  std::vector<Int32> detect_draws;
  struct Heard {
    Int32 type, moves;
    Float width;
    friend bool operator==(const Heard&, const Heard&) = default;
  };
  std::vector<Heard> messages;
};

// Builds a 200 x 100 quad in the XY plane, centred on the generator.
class Sheet : public ObjectData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<Sheet>(); }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    if (!op->CheckCache(hh)) return op->GetCache();
    PolygonObject* quad = PolygonObject::Alloc(4, 1);
    Vector* p = quad->GetPointW();
    p[0] = {-100, -50, 0};
    p[1] = {100, -50, 0};
    p[2] = {100, 50, 0};
    p[3] = {-100, 50, 0};
    quad->GetPolygonW()[0] = {0, 1, 2, 3};
    return quad;
  }
};

// Draws a screen line; consumes right clicks and keys, records what it was asked.
class OverlayHook : public SceneHookData {
 public:
  static NodeData* Alloc(GeListNode*) { return NewObjClear<OverlayHook>(); }
  bool Draw(BaseSceneHook*, BaseDocument*, BaseDraw* bd, BaseDrawHelp*, BaseThread*, Int32 flags) override {
    bd->SetScreenMatrix();
    bd->DrawLine2D({0, 0, 0}, {9, 9, 0});
    return true;
  }
  bool MouseInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow* win, const BaseContainer& msg) override {
    mouse.push_back(msg.GetInt32(kInputChannel));
    return msg.GetInt32(kInputChannel) == kInputChannelRight || ctrl_drag(win, msg);
  }
  bool KeyboardInput(BaseSceneHook*, BaseDocument*, BaseDraw*, EditorWindow*, const BaseContainer& msg) override {
    keys.push_back(msg.GetInt32(kInputChannel));
    return true;
  }
  bool GetCursorInfo(BaseSceneHook*, BaseDocument*, BaseDraw*, Float x, Float, BaseContainer& bc) override {
    if (x >= 50) return false;
    bc.SetInt32(kResultCursor, 13);
    return true;
  }
  // With Ctrl, a modal drag of the hook's own: the steps and how it ended.
  bool ctrl_drag(EditorWindow* win, const BaseContainer& msg) {
    if (!(msg.GetInt32(kInputQualifier) & kQualifierCtrl)) return false;
    win->MouseDragStart(kKeyMouseLeft, msg.GetFloat(kInputX), msg.GetFloat(kInputY), kMouseDragFlagsDefault);
    Float dx, dy;
    Int32 r;
    while ((r = win->MouseDrag(&dx, &dy, nullptr)) == kMouseDragContinue) steps.push_back({dx, dy, 0});
    win->MouseDragEnd();
    drag_result = r;
    return true;
  }
  std::vector<Int32> mouse, keys;
  std::vector<Vector> steps;
  Int32 drag_result = 0;
};

inline void RegisterViewTestPlugins() {
  RegisterObjectPlugin(kPainter, "Painter", 0, Painter::Alloc, "", nullptr, 0);
  RegisterObjectPlugin(kSheet, "Sheet", kObjectGenerator, Sheet::Alloc, "", nullptr, 0);
  RegisterSceneHookPlugin(kOverlayHook, "Overlay", 0, OverlayHook::Alloc, 1000, 0);
}

// A fresh host with the test plug-ins and one painter at depth 500 in the active document.
class PainterScene : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetHost();
    RegisterViewTestPlugins();
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    painter_ = BaseObject::Alloc(kPainter);
    Matrix m;
    m.off = {0, 0, 500};
    painter_->SetMl(m);
    doc_->InsertObject(painter_, nullptr, nullptr);
  }
  void TearDown() override { testing::ResetHost(); }
  Painter* PainterData() const { return painter_->GetNodeData<Painter>(); }
  // A standard material showing one colour, in the document.
  BaseMaterial* InsertColourMaterial(const Vector& colour) {
    BaseMaterial* mat = BaseMaterial::Alloc(kMaterialStandard);
    mat->SetChannelState(0, true);
    mat->GetDataInstance()->SetVector(2100, colour);
    doc_->InsertMaterial(mat);
    return mat;
  }
  // A camera at the origin looking along +z, the active view's scene camera, the view `size`
  // pixels square.
  BaseObject* InsertEye(Int32 size) {
    BaseObject* eye = BaseObject::Alloc(kObjectCamera);
    doc_->InsertObject(eye, nullptr, nullptr);
    BaseDraw* bd = doc_->GetActiveBaseDraw();
    bd->SetSceneCamera(eye);
    bd->SetFrame(size, size);
    return eye;
  }
  // A 4 m square wall at 10 m facing the eye, textured with `mat`.
  PolygonObject* InsertWall(BaseMaterial* mat) {
    PolygonObject* wall = PolygonObject::Alloc(4, 1);
    Vector* p = wall->GetPointW();
    p[0] = {-200, -200, 1000}, p[1] = {-200, 200, 1000}, p[2] = {200, 200, 1000}, p[3] = {200, -200, 1000};
    wall->GetPolygonW()[0] = {0, 1, 2, 3};
    doc_->InsertObject(wall, nullptr, nullptr);
    wall->MakeTag(kTagTexture)->GetDataInstance()->SetLink(1010, mat);
    return wall;
  }
  // Two 2 m floor squares facing -z, at z = 1000 and behind the camera at z = -1000, and a
  // camera at (-50, 0, 0) looking along +z with a tangent window of 0.05 each way (50 cm at
  // 10 m), that projects `mat` onto the floor.
  struct ProjectedFloor {
    PolygonObject* floor;
    BaseObject* camera;
  };
  ProjectedFloor InsertFloorProjectedByCamera(BaseMaterial* mat) {
    PolygonObject* floor = PolygonObject::Alloc(8, 2);
    Vector* p = floor->GetPointW();
    for (int k = 0; k < 2; ++k) {
      const Float z = k == 0 ? 1000 : -1000;
      p[4 * k] = {-100, -100, z}, p[4 * k + 1] = {-100, 100, z}, p[4 * k + 2] = {100, 100, z}, p[4 * k + 3] = {100, -100, z};
      floor->GetPolygonW()[k] = {4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3};
    }
    doc_->InsertObject(floor, nullptr, nullptr);
    BaseObject* camera = BaseObject::Alloc(kObjectCamera);
    camera->GetDataInstance()->SetFloat(500, 360);
    camera->GetDataInstance()->SetFloat(1006, 36);
    Matrix cm;
    cm.off = {-50, 0, 0};
    camera->SetMg(cm);
    doc_->InsertObject(camera, nullptr, nullptr);
    BaseContainer* tag = floor->MakeTag(kTagTexture)->GetDataInstance();
    tag->SetInt32(1004, 8);
    tag->SetLink(1010, mat);
    tag->SetLink(1017, camera);
    tag->SetFloat(1018, 1.0);
    return {floor, camera};
  }
  BaseDocument* doc_ = nullptr;
  BaseObject* painter_ = nullptr;
};

}  // namespace cinema::view_test
