#include "projector/projector_jobs.h"

#include <atomic>
#include <memory>

#include "cinema/dialogs.h"
#include "cinema/input.h"
#include "cinema/threads.h"
#include "core/plugin_ids.h"
#include "projector/builders/projector_casing.h"
#include "projector/projector_generator.h"

namespace talvo {

using namespace cinema;

namespace {

// Set while a redraw job is queued.
std::atomic<bool> g_refresh_queued{false};

// Held by the queued redraw job: clears the flag if the host drops the job without running it,
// so that redraw requests never stop.
struct RefreshTicket {
  bool ran = false;
  ~RefreshTicket() {
    if (!ran) g_refresh_queued.store(false);
  }
};

constexpr Float kNoticeDelaySeconds = 0.12;

// The pending notice (main thread only).
struct DeferredNotice {
  String text;
  bool pending = false;
  TimerHandle timer = 0;
};

DeferredNotice& Notice() {
  static DeferredNotice notice;
  return notice;
}

// Ends the pending notice without showing it and releases its timer.
void DropNotice() {
  DeferredNotice& n = Notice();
  n.pending = false;
  if (n.timer) CancelTimer(n.timer);
  n.timer = 0;
}

// Held by the notice timer's closure: a timer that the host drops while its notice is pending
// returns the notice to idle, so that later notices arm again.
struct NoticeTicket {
  TimerHandle handle = 0;
  ~NoticeTicket() {
    DeferredNotice& n = Notice();
    if (n.pending && n.timer == handle) {
      n.pending = false;
      n.timer = 0;
    }
  }
};

constexpr uint32_t kCasingDelayMs = 500;
constexpr uint32_t kCasingSettleMs = 515;     // the refresh lands this long after the last change
constexpr uint32_t kCasingTimerStaleMs = 1999;  // an armed timer older than this is replaced

// The casing timer fired.
void FireCasingTimer(const BaseLink& link) {
  BaseDocument* doc = GetActiveDocument();
  BaseList2D* node = doc ? link.GetLink(doc) : nullptr;
  ProjectorGenerator* gen = ProjectorRecord(node);
  if (!gen) return;
  auto* op = static_cast<BaseObject*>(node);
  const uint32_t now = GeGetTimer();
  const uint32_t since_change = now - gen->BuildMemory().last_change_time;
  if (gen->BuildMemory().last_change_time != 0 && since_change < kCasingDelayMs &&
      ScheduleProjectorTimer(op, link, kCasingSettleMs - since_change)) {
    gen->BuildMemory().casing_timer_time = now ? now : 1;
    return;
  }
  gen->BuildMemory().casing_timer_time = 0;
  CancelTimer(gen->BuildMemory().casing_timer);
  gen->BuildMemory().casing_timer = 0;
  RefreshCustomCasing(op, doc);
}

}  // namespace

ProjectorGenerator* ProjectorRecord(BaseList2D* node) {
  if (!node || node->GetKind() != NodeKind::Object || node->GetType() != kProjectorGeneratorId) return nullptr;
  return node->GetNodeData<ProjectorGenerator>();
}

void QueueProjectorRefresh() {
  if (g_refresh_queued.exchange(true)) return;
  auto ticket = std::make_shared<RefreshTicket>();
  const bool queued = EnqueueMainThreadJob([ticket] {
    ticket->ran = true;
    g_refresh_queued.exchange(false);
    DrawViews(kProjectorRedrawFlags);
  });
  if (!queued) {
    ticket->ran = true;  // the flag is cleared here, not by a later ticket
    g_refresh_queued.store(false);
  }
}

void ShowDeferredNotice(const String& text) {
  if (!GeIsMainThread()) return;
  DeferredNotice& n = Notice();
  n.text = text;
  if (n.pending) return;
  auto ticket = std::make_shared<NoticeTicket>();
  n.pending = true;
  n.timer = ScheduleTimer(kNoticeDelaySeconds, [ticket] { FlushDeferredNotice(); });
  ticket->handle = n.timer;
  if (!n.timer) n.pending = false;
}

void FlushDeferredNotice() {
  DeferredNotice& n = Notice();
  if (!n.pending) return;
  if (GetInputState().left_button) {
    if (!RearmTimer(n.timer, kNoticeDelaySeconds)) DropNotice();
    return;
  }
  DropNotice();
  MessageDialog(n.text, kMessageDialogStyleDefault);
}

void ScheduleCasingRefresh(BaseObject* op) {
  ProjectorGenerator* gen = ProjectorRecord(op);
  if (!GeIsMainThread() || !gen) return;
  const uint32_t now = GeGetTimer();
  if (gen->BuildMemory().casing_timer_time != 0 && now - gen->BuildMemory().casing_timer_time <= kCasingTimerStaleMs)
    return;
  BaseLink link;
  link.SetLink(op);
  if (ScheduleProjectorTimer(op, link, kCasingDelayMs)) gen->BuildMemory().casing_timer_time = now ? now : 1;
}

bool ScheduleProjectorTimer(BaseObject* op, const BaseLink& link, uint32_t delay_ms) {
  ProjectorGenerator* gen = ProjectorRecord(op);
  if (!gen) return false;
  const TimerHandle timer = ScheduleTimer(delay_ms * 0.001, [link] { FireCasingTimer(link); });
  if (!timer) return false;
  if (gen->BuildMemory().casing_timer) CancelTimer(gen->BuildMemory().casing_timer);
  gen->BuildMemory().casing_timer = timer;
  return true;
}

void RefreshCustomCasing(BaseObject* op, BaseDocument* doc) {
  BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
  if (!bc || bc->GetInt32(kProjSource) == 0) return;
  const CustomCasing current = CustomCasingFromFields(*bc);
  CustomCasing recorded;
  if (ReadCustomCasingParams(*bc, &recorded) &&
      CustomCasingMaterialName(recorded, recorded.colour) == CustomCasingMaterialName(current, current.colour))
    return;
  if (!GetOrCreateCasingMaterial(doc, current, current.colour)) return;
  WriteCustomCasingParams(bc, current);
  op->SetDirty(kDirtyData);
  DrawViews(kProjectorRedrawFlags);
  EventAdd();
}

}  // namespace talvo
