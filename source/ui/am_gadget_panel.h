// A gadget parameter of projectors in the attribute manager (cinema::AttributeManager): the
// interface that shows it, with the pixels of the interface's area on the screen.
#pragma once

#include <vector>

#include "cinema/attribute_manager.h"
#include "cinema/dialog.h"
#include "cinema/object.h"
#include "ui/am_gadget_base.h"

template <class Gui, class Data>
class GadgetPanel {
 public:
  GadgetPanel(std::vector<cinema::BaseObject*> ops, cinema::Int32 param, cinema::Int32 type)
      : ops_(std::move(ops)), param_(param), type_(type) {}

  // The page of the projectors; false unless it shows the parameter through its interface.
  bool Show() { return manager_.Show(ops_) && Dialog() != nullptr; }
  Gui& gui() const { return *static_cast<Gui*>(manager_.FindGadget(param_)); }
  cinema::GeDialog* Dialog() const { return manager_.FindGadget(param_); }
  void Refresh() { manager_.Refresh(); }
  const std::vector<cinema::BaseContainer>& reports() const { return manager_.ActionMessages(); }
  // Screen pixels of an area pixel.
  cinema::Float ScreenX(cinema::Int32 x) const { return Dialog()->GetX() + Rect().x + x; }
  cinema::Float ScreenY(cinema::Int32 y) const { return Dialog()->GetY() + Rect().y + y; }
  // The value the first projector holds.
  const Data& Held() const {
    return *static_cast<const Data*>(ops_.front()->GetDataInstance()->GetCustomDataType(param_, type_));
  }

 private:
  cinema::GadgetRect Rect() const {
    cinema::GadgetRect r;
    Dialog()->GetGadgetRect(cinema::am_gadgets::kGadgetAreaId, &r);
    return r;
  }
  cinema::AttributeManager manager_;
  std::vector<cinema::BaseObject*> ops_;
  cinema::Int32 param_, type_;
};
