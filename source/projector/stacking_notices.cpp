/*
 * Checks what a projector is asked to carry and tells the user when something is refused or
 * removed. Stack requests are tested against the lens shift's image circle and cut back at once.
 * Accessory collisions take a slower path: the lens watch queues the projector, a timer gathers
 * further requests, and the flush removes the clashing accessories in one undo step before showing
 * a single dialog. The queue is one shared static without a lock, so it must be touched from the
 * main thread only.
 */
#include "projector/stacking_notices.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "cinema/dialogs.h"
#include "cinema/document.h"
#include "cinema/input.h"
#include "cinema/node_data.h"
#include "cinema/threads.h"
#include "core/host_units.h"
#include "core/plugin_ids.h"
#include "optics/shift/image_circle_limits.h"
#include "optics/shift/stack_layout.h"
#include "projector/projector_execution.h"
#include "projector/projector_jobs.h"
#include "projector/projector_optics.h"
#include "projector/projector_params.h"
#include "projector/projector_texts.h"
#include "projectordatabase/frame_accessory_choices.h"

namespace talvo {

using namespace cinema;

namespace {

// Reduces a state that is not loaded, or has no positive model id, to null, so that callers have a
// single case to test.
const ProjectorState* DatabaseState(const ProjectorState* state) {
  return state && state->loaded && state->model_id > 0 ? state : nullptr;
}

// The inputs of the image-circle test: the rig at its gap-free horizontal pitch (the gap is
// limited on its own), the lens offset and the shifts, lengths in metres.
struct RigPicture {
  common_drave::StackGeometry geometry;
  double width = 0.001;
  double h = 0, v = 0;
  common_drave::Point2D origin;
  common_drave::ImageCircle circle;
};

// The container must not be null; the callers check it first.
RigPicture ReadRigPicture(const BaseContainer* bc, const ProjectorState* state) {
  state = DatabaseState(state);
  ProjectorFrameConfig config = ReadProjectorFrameConfig(bc, state);
  config.second_spacing = config.minimum_second_spacing;
  RigPicture r;
  r.geometry = StackGeometryOf(config);
  // The floor applies in centimetres, before the division: 400 cm gives 4 m, while a width of 0
  // gives 0.00001 m, so the width stays positive.
  r.width = std::max(bc->GetFloat(kProjImageWidth), 0.001) / kCmPerM;
  r.h = bc->GetFloat(kProjShiftH);
  r.v = bc->GetFloat(kProjShiftV);
  const Vector offset = GetProjectorLensOffset(bc, config);
  r.origin = {offset.x / kCmPerM, offset.y / kCmPerM};
  r.circle = ImageCircleOfShiftZone(ReadLensShiftZone(bc, state));
  return r;
}

String Paragraphs(const std::string& a, const std::string& b) { return String(a + "\n\n" + b); }

// The notice's lines of one projector, without the closing sentence.
std::string CollisionLines(BaseObject* op, const std::vector<AccessoryCollision>& entries) {
  std::string text = "The lens now on " + op->GetName().GetUtf8() + " collides with:\n";
  for (const AccessoryCollision& e : entries) text += (e.is_frame ? "\n- Frame " : "\n- ") + e.display_name;
  return text;
}

constexpr const char* kCollisionClosing = "These accessories were removed (Ctrl+Z to put them back).";

// The pending collisions (main thread only): every projector whose lens change waits for the
// notice, so that a second request before the timer fires adds to the first.
struct PendingCollisions {
  // Links rather than pointers, because an object may be deleted between the request and the
  // timer; the flush resolves each link again in the active document.
  std::vector<BaseLink> links;
  bool pending = false;
  TimerHandle timer = 0;
};

PendingCollisions& Pending() {
  static PendingCollisions pending;
  return pending;
}

// The pending flag falls before the timer is cancelled. If cancelling releases the closure, its
// ticket then finds nothing pending and leaves the queue alone.
void DropPending() {
  PendingCollisions& p = Pending();
  p.pending = false;
  p.links.clear();
  if (p.timer) CancelTimer(p.timer);
  p.timer = 0;
}

// Held by the timer's closure: a timer that the host drops while collisions are pending
// returns them to idle, so that later requests arm again.
struct CollisionTicket {
  TimerHandle handle = 0;
  ~CollisionTicket() {
    PendingCollisions& p = Pending();
    // The handle comparison keeps the ticket of an older timer from resetting a queue that a newer
    // timer serves.
    if (p.pending && p.timer == handle) {
      p.pending = false;
      p.links.clear();
      p.timer = 0;
    }
  }
};

}  // namespace

// Tries three sources in turn: the stored offset, then the origin worked out from the older anchor
// row parameter, then zero. The result is in centimetres.
Vector GetProjectorLensOffset(const BaseContainer* bc, const ProjectorFrameConfig& config) {
  if (!bc) return {};
  // A stored offset that is no length (a damaged scene) counts as absent, and the next
  // re-centring stores the rig's own.
  if (bc->Contains(kProjRigAnchorOffset)) {
    const Vector stored = bc->GetVector(kProjRigAnchorOffset);
    if (IsSceneLength(stored.x) && IsSceneLength(stored.y) && IsSceneLength(stored.z)) return stored;
  }
  if (!bc->Contains(kProjStackAnchorRow)) return {};
  const int32_t row = bc->GetInt32(kProjStackAnchorRow);
  // Row 1 is the middle and 2 the top; any other value, including 0 or one out of range, falls to
  // the bottom.
  const common_drave::StackAnchor anchor = row == 1   ? common_drave::StackAnchor::MIDDLE
                                           : row == 2 ? common_drave::StackAnchor::TOP
                                                      : common_drave::StackAnchor::BOTTOM;
  common_drave::StackGeometry g = StackGeometryOf(config);
  g.pitch = config.first_spacing;  // centimetres, as the offset
  g.cross_pitch = config.second_spacing;
  const common_drave::Point2D o = common_drave::StackLegacyAppliedOrigin(g, anchor);
  return {o.x, o.y, 0};
}

// Without a container there is nothing to refuse, so the answer is true.
bool StackHoldsPicture(const BaseContainer* bc, const ProjectorState* state) {
  if (!bc) return true;
  const RigPicture r = ReadRigPicture(bc, state);
  return common_drave::RigHoldsThePicture(r.geometry, r.width, r.h, r.v, r.origin, r.circle);
}

int32_t LargestStackForRequest(const BaseContainer* bc, const ProjectorState* state, int32_t changed_id) {
  if (!bc) return 1;
  const RigPicture r = ReadRigPicture(bc, state);
  return common_drave::RefusedStackCount(r.geometry, changed_id == kProjStackColumns, r.width, r.h, r.v, r.origin,
                                         r.circle);
}

// Acts only while stacking is on and the picture cannot be held. Switching stacking on is undone,
// a changed row or column count is lowered, and any other parameter passes without a notice.
void CheckStackRequest(ProjectorGenerator* gen, BaseObject* op, int32_t changed_id, const ProjectorState* state) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || !bc->GetBool(kProjStacking)) return;
  state = DatabaseState(state);
  if (StackHoldsPicture(bc, state)) return;
  std::string title;
  if (changed_id == kProjStacking) {
    bc->SetBool(kProjStacking, false);
    title = "This projector cannot be stacked as asked";
  } else if (changed_id == kProjStackRows || changed_id == kProjStackColumns) {
    const int32_t n = LargestStackForRequest(bc, state, changed_id);
    // The count is only ever lowered: with 5 asked and a limit of 3 it becomes 3, while a limit of
    // 5 or more leaves it as it is.
    if (n < bc->GetInt32(changed_id)) bc->SetInt32(changed_id, n);
    title = "Cannot add a projector to the stack";
  } else {
    return;
  }
  // The value was changed behind the user's entry, so the description is marked for a refresh.
  op->SetDirty(kDirtyDescription);
  ShowDeferredNotice(Paragraphs(title + ": its lens shift cannot reach the image from where it would stand.",
                                "The projectors already in place and the image are left untouched. "
                                "Use a wider image, a lens with more shift, or fewer machines."));
}

String StackGapNoticeText(double gap_cm) {
  char metres[64];
  // Writes three decimals with a point whatever the locale: 12.34 cm gives "0.123". A number too
  // long for the buffer reports an error, and the text then shows "-".
  const auto r = std::to_chars(metres, metres + sizeof metres, gap_cm / kCmPerM, std::chars_format::fixed, 3);
  const std::string value = r.ec == std::errc() ? std::string(metres, r.ptr) : std::string("-");
  return Paragraphs("Horizontal gap limited to " + value +
                        " m: with a wider gap the lens shift cannot bring the outer projectors onto the image.",
                    "The projectors stay parallel, so lens shift is all that converges them. "
                    "Use a wider image or a lens with more shift.");
}

void ShowStackGapNotice(double gap_cm) { ShowDeferredNotice(StackGapNoticeText(gap_cm)); }

// Lists the state's collisions that match what the projector has chosen now. The null test on the
// database state also covers the loop, which reads the state directly.
std::vector<AccessoryCollision> ListActiveAccessoryChoices(const BaseContainer* bc, const ProjectorState* state) {
  std::vector<AccessoryCollision> active;
  if (!bc || !DatabaseState(state)) return active;
  const int32_t frame_id = common_drave::FrameIdFromFrameChoice(GetProjectorFrameChoice(bc));
  const int32_t accessory_id = common_drave::FrameIdFromFrameChoice(bc->GetInt32(kProjAccessoryChoice));
  // Frames and accessories are compared with their own choice, so an accessory entry whose id
  // equals the chosen frame's id does not match on that account.
  for (const AccessoryCollision& c : state->collisions)
    if (c.id == (c.is_frame ? frame_id : accessory_id)) active.push_back(c);
  return active;
}

// Gives the text for one projector without changing anything; empty when no active choice
// collides. The flush builds its own text from the same lines for several projectors.
String BuildCollisionNotice(BaseObject* op) {
  ProjectorGenerator* gen = ProjectorRecord(op);
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc) return {};
  const std::shared_ptr<const ProjectorState> state = gen->ResolveState(bc);
  const std::vector<AccessoryCollision> active = ListActiveAccessoryChoices(bc, state.get());
  if (active.empty()) return {};
  return Paragraphs(CollisionLines(op, active), kCollisionClosing);
}

void WatchProjectorLensCollision(ProjectorGenerator* gen, BaseObject* op, const ProjectorState* state) {
  const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!gen || !bc || !GeIsMainThread() || !DatabaseState(state)) return;
  // The watch is called even when nothing clashes, so that its memory in the generator is given
  // the current model, lens and clash state each time.
  const bool mounted = !ListActiveAccessoryChoices(bc, state).empty();
  if (common_drave::WatchLensForClashingAccessories(gen->BuildMemory().lens_clash_watch, bc->GetInt32(kProjModel),
                                                    state->lens_id, mounted))
    QueueCollisionNotice(op);
}

void QueueCollisionNotice(BaseObject* op) {
  if (!op || !GeIsMainThread()) return;
  PendingCollisions& p = Pending();
  BaseLink link;
  link.SetLink(op);
  // A projector that is already waiting is not added twice, so it gets one block of lines in the
  // notice.
  if (std::find(p.links.begin(), p.links.end(), link) == p.links.end()) p.links.push_back(link);
  // A timer is already under way and will pick up the link just added.
  if (p.pending) return;
  p.pending = true;
  // Without a timer nothing would ever flush the queue, and the pending flag would block later
  // requests, so a failure returns it to idle.
  if (!ScheduleAccessoryNotice()) DropPending();
}

// Reuses the current timer when there is one, so there is a single timer for the queue. Returns
// false when no timer could be armed; the callers then drop the queue.
bool ScheduleAccessoryNotice() {
  PendingCollisions& p = Pending();
  if (p.timer) return RearmTimer(p.timer, kCollisionNoticeDelaySeconds);
  // Shared between this function and the closure because the handle is known only after
  // scheduling, when the closure already exists.
  auto ticket = std::make_shared<CollisionTicket>();
  p.timer = ScheduleTimer(kCollisionNoticeDelaySeconds, [ticket] { FlushCollisionNotice(); });
  ticket->handle = p.timer;
  return p.timer != 0;
}

void FlushCollisionNotice() {
  PendingCollisions& p = Pending();
  if (!p.pending) return;
  // While the left button is down the user may still be dragging a value, so the notice waits
  // another delay with the queue kept intact.
  if (GetInputState().left_button) {
    if (!ScheduleAccessoryNotice()) DropPending();
    return;
  }
  // The links must be taken out before DropPending clears them. Going idle this early lets a
  // request made during the work below arm a timer of its own.
  const std::vector<BaseLink> links = std::move(p.links);
  DropPending();
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return;

  // Each projector's notice lines come from its state before the removal.
  struct Removal {
    BaseObject* op;
    ProjectorGenerator* gen;
    std::vector<AccessoryCollision> entries;
  };
  std::vector<Removal> removals;
  for (const BaseLink& link : links) {
    BaseList2D* node = link.GetLink(doc);
    ProjectorGenerator* gen = ProjectorRecord(node);
    if (!gen) continue;
    auto* op = static_cast<BaseObject*>(node);
    const std::shared_ptr<const ProjectorState> state = gen->ResolveState(op->GetDataInstance());
    // The choices are read again now: a projector whose clashing accessory was changed during the
    // delay yields no entries and drops out, without an undo step or a line in the notice.
    std::vector<AccessoryCollision> entries = ListActiveAccessoryChoices(op->GetDataInstance(), state.get());
    if (!entries.empty()) removals.push_back({op, gen, std::move(entries)});
  }
  if (removals.empty()) return;

  std::string text;
  // Composed while the entries gathered above are at hand, since listing them again after the
  // reset would no longer match the removed choices.
  for (const Removal& r : removals) text += CollisionLines(r.op, r.entries) + "\n\n";
  text += kCollisionClosing;

  // One undo step for every projector (each was found in the document).
  doc->StartUndo();
  for (const Removal& r : removals) {
    BaseContainer* bc = r.op->GetDataInstance();
    // Must come before the container is written, because the undo records the values as they stand
    // at this call.
    doc->AddUndo(kUndoChangeParameters, r.op);
    for (const AccessoryCollision& e : r.entries) {
      if (e.is_frame) {
        bc->SetInt32(kProjFrameChoice, 0);
        bc->SetBool(kProjLegacyFrame, false);
      } else {
        bc->SetInt32(kProjAccessoryChoice, 0);
      }
    }
  }
  doc->EndUndo();

  for (const Removal& r : removals) {
    // The cached state goes first, so that the refresh does not work from one resolved with the
    // removed accessories.
    r.gen->InvalidateState();
    RefreshOpticsAfterEdit(r.gen, r.op, {.recentre_rig = true});
    r.op->SetDirty(kDirtyData | kDirtyCache | kDirtyDescription);
    r.op->Message(kMsgUpdate);
  }
  EventAdd();
  // Comes last, so that every projector is already edited and refreshed when the user reads the
  // notice.
  MessageDialog(String(text), kMessageDialogStyleDefault);
}

}  // namespace talvo
