// Walks of the node trees that a document holds (host internal).
#pragma once

#include "cinema/object.h"

namespace cinema::internal {

// Visits the node, its shaders and, for an object, its tags and its children, for a shader
// its child shaders, depth first (each with its own shaders). Caches are not visited. fn
// must not free what it is given.
template <class Fn>
void ForEachNode(BaseList2D* node, Fn&& fn) {
  if (!node) return;
  fn(node);
  for (BaseShader* s = node->GetFirstShader(); s; s = s->GetNext()) ForEachNode(s, fn);
  if (node->GetKind() == NodeKind::Shader) {
    for (BaseShader* c = static_cast<BaseShader*>(node)->GetDown(); c; c = c->GetNext()) ForEachNode(c, fn);
  } else if (node->GetKind() == NodeKind::Object) {
    auto* op = static_cast<BaseObject*>(node);
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) ForEachNode(t, fn);
    for (BaseObject* c = op->GetDown(); c; c = c->GetNext()) ForEachNode(c, fn);
  }
}

// Every object of the tree starting at op and its siblings, depth first (caches not visited).
template <class Fn>
void ForEachObject(BaseObject* op, Fn&& fn) {
  for (; op; op = op->GetNext()) {
    fn(op);
    ForEachObject(op->GetDown(), fn);
  }
}

BaseList2D* CreateNode(NodeKind kind, Int32 type, bool initialise);
// A copy of the node alone (no children; its tags only when asked) keeping its identifier.
BaseList2D* SnapshotNode(const BaseList2D& node, bool with_tags);

}  // namespace cinema::internal
