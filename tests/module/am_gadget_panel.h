// A gadget parameter of projectors as the attribute manager shows it (cinema::AttributeGadget):
// its interface in a window, with the pixels of the interface's area on the screen.
#pragma once

#include <memory>
#include <vector>

#include "cinema/attribute_gadget.h"
#include "cinema/dialog.h"
#include "cinema/object.h"
#include "ui/am_gadget_base.h"

template <class Gui, class Data>
class GadgetPanel {
 public:
  GadgetPanel(std::vector<cinema::BaseObject*> ops, cinema::Int32 param, cinema::Int32 type)
      : gadget_(std::vector<cinema::BaseList2D*>(ops.begin(), ops.end()), param), op_(ops.front()), param_(param),
        type_(type) {}

  bool Show(cinema::Int32 x, cinema::Int32 y, cinema::Int32 width) {
    if (!gadget_.Open(x, y, width)) return false;
    Dialog()->Update();
    return true;
  }
  Gui& gui() const { return *static_cast<Gui*>(gadget_.GetGui()); }
  cinema::GeDialog* Dialog() const { return gadget_.GetGui(); }
  void Refresh() { gadget_.Refresh(); }
  const std::vector<cinema::BaseContainer>& reports() const { return gadget_.Messages(); }
  // Screen pixels of an area pixel.
  cinema::Float ScreenX(cinema::Int32 x) const { return Dialog()->GetX() + Rect().x + x; }
  cinema::Float ScreenY(cinema::Int32 y) const { return Dialog()->GetY() + Rect().y + y; }
  // The value the first projector holds.
  const Data& Held() const {
    return *static_cast<const Data*>(op_->GetDataInstance()->GetCustomDataType(param_, type_));
  }

 private:
  cinema::GadgetRect Rect() const {
    cinema::GadgetRect r;
    Dialog()->GetGadgetRect(cinema::am_gadgets::kGadgetAreaId, &r);
    return r;
  }
  cinema::AttributeGadget gadget_;
  cinema::BaseObject* op_;
  cinema::Int32 param_, type_;
};
