// The attribute manager's cell of a parameter that a custom interface shows: for the selected
// nodes it makes the interface registered for the parameter's data type, hands it the nodes'
// values as one tri-state value, and shows it in a window of its own. An action message that
// the interface sends its parent with a value ("meva") is the user's edit of the parameter on
// every selected node; the interface is then handed the values the nodes hold after it.
#pragma once

#include <vector>

#include "cinema/container.h"
#include "cinema/custom_gui.h"

namespace cinema {

class BaseList2D;

class CINEMA_API AttributeGadget {
 public:
  AttributeGadget(std::vector<BaseList2D*> nodes, Int32 param);
  ~AttributeGadget();
  AttributeGadget(const AttributeGadget&) = delete;
  AttributeGadget& operator=(const AttributeGadget&) = delete;

  // Makes the interface and opens it at the screen position, the width given and the height
  // it asks for; false when the nodes hold no value with a registered interface.
  bool Open(Int32 x, Int32 y, Int32 width);
  // The nodes' present values, merged, into the interface.
  void Refresh();
  iCustomGui* GetGui() const { return gui_; }
  // The action messages the interface sent, in order.
  const std::vector<BaseContainer>& Messages() const { return messages_; }

 private:
  bool Receive(const BaseContainer& msg);
  TriState<GeData> Values() const;

  std::vector<BaseList2D*> nodes_;
  Int32 param_;
  CustomGuiData* plugin_ = nullptr;
  iCustomGui* gui_ = nullptr;
  std::vector<BaseContainer> messages_;
};

}  // namespace cinema
