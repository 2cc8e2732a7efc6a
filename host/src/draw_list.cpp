#include "cinema/draw_list.h"

namespace cinema {

std::vector<DrawOp> DrawList::PassOps(UInt64 node, Int32 pass) const {
  std::vector<DrawOp> out;
  bool inside = false;
  for (const DrawOp& op : ops) {
    if (const PassOp* p = std::get_if<PassOp>(&op)) {
      inside = p->node == node && p->pass == pass;
      continue;
    }
    if (std::holds_alternative<MeshOp>(op)) inside = false;
    if (inside) out.push_back(op);
  }
  return out;
}

}  // namespace cinema
