/*
 * Hands out mesh revisions unique within the process and picks one pass's operations out of a flat
 * list.
 */
#include "cinema/draw_list.h"

#include <atomic>

namespace cinema {

UInt64 NewMeshRevision() {
  static std::atomic<UInt64> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::vector<DrawOp> DrawList::PassOps(UInt64 node, Int32 pass) const {
  std::vector<DrawOp> out;
  bool inside = false;
  for (const DrawOp& op : ops) {
    if (const PassOp* p = std::get_if<PassOp>(&op)) {
      inside = p->node == node && p->pass == pass;
      continue;
    }
    // A mesh ends the pass; nothing counts again until a matching PassOp.
    if (std::holds_alternative<MeshOp>(op)) inside = false;
    if (inside) out.push_back(op);
  }
  return out;
}

}  // namespace cinema
