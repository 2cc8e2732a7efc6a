/*
 * Shows one parameter of several nodes in a single custom interface and writes the user's changes
 * back to them. Open makes the interface once and reuses it; its action messages then arrive in
 * Receive, which edits the nodes and has Refresh read their merged values again.
 */
#include "cinema/attribute_gadget.h"

#include "cinema/description.h"
#include "cinema/object.h"
#include "cinema/plugins.h"

namespace cinema {

AttributeGadget::AttributeGadget(std::vector<BaseList2D*> nodes, Int32 param) : nodes_(std::move(nodes)), param_(param) {}

AttributeGadget::~AttributeGadget() {
  if (!gui_) return;
  gui_->Close();
  plugin_->Free(gui_->Get(), static_cast<iCustomGui*>(gui_));
}

TriState<GeData> AttributeGadget::Values() const {
  TriState<GeData> values;
  for (BaseList2D* node : nodes_) {
    GeData v;
    if (node && node->GetParameter(DescID(param_), v)) values.Add(v);
  }
  return values;
}

bool AttributeGadget::Open(Int32 x, Int32 y, Int32 width) {
  if (!gui_) {
    const TriState<GeData> values = Values();
    // The type of the merged value picks the interface, through that type's default settings.
    const BaseContainer settings = GetCustomDataTypeDefault(values.GetValue().GetType());
    plugin_ = FindCustomGuiPlugin(settings.GetInt32(kDescCustomGui));
    if (!plugin_) return false;
    gui_ = dynamic_cast<iCustomGui*>(DialogOfHandle(plugin_->Alloc(settings)));
    if (!gui_) return false;
    // The callback keeps this pointer, so the gadget must stay at its address while the interface
    // lives.
    gui_->SetParent([this](const BaseContainer& msg) { return Receive(msg); });
  }
  if (!gui_->Open(kDialogAsync, 0, x, y, width, gui_->CustomGuiHeight())) return false;
  Refresh();
  return true;
}

void AttributeGadget::Refresh() {
  if (gui_) gui_->SetData(Values());
}

bool AttributeGadget::Receive(const BaseContainer& msg) {
  if (msg.GetId() != kMessageAction) return false;
  messages_.push_back(msg);
  const GeData* value = msg.GetData(kActionValue);
  if (!value) return false;
  for (BaseList2D* node : nodes_)
    if (node) EditParameterAsUser(node, DescID(param_), *value);
  // Read back rather than assumed, since a node may have limited or refused the value.
  Refresh();
  return true;
}

}  // namespace cinema
