/*
 * Keeps the projector preferences in one world container, hands them out within their limits and
 * connects them to a page of the host's preferences dialog. Numeric entries are stored as floats
 * and described by table rows, which GetProjectorPref and SetProjectorPref use to clamp on the way
 * out and in. The gradient is flattened into a run of floats and rebuilt when it is needed. Page
 * edits go to the world container first and trigger redraws or the network push afterwards. Only
 * the gradient change counter and the proxy credentials live outside the container, in memory for
 * the session.
 */
#include "projector/projector_prefs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "cinema/console.h"
#include "cinema/description.h"
#include "cinema/dialogs.h"
#include "cinema/files.h"
#include "cinema/memory.h"
#include "cinema/plugins.h"
#include "core/plugin_ids.h"
#include "projector/projector_switches.h"

namespace talvo {

using namespace cinema;

namespace {

// Goes up when the page handles a gradient edit, so code that caches samples can compare counts to
// see that they are stale. StoreGradientKnots alone does not raise it. Atomic, so it may be read
// from another thread.
std::atomic<int32_t> g_gradient_changes{0};

// Host refresh after a preference write: views and the preferences dialog redraw.
constexpr Int32 kPrefsRedrawFlags = 1026;

// NaN is handled by name because std::min(NaN, maximum) returns NaN. It takes the row's maximum:
// for row 1010 (12 to 64), NaN and 100 both give 64, and 3 gives 12.
double Clamp(const ProjectorPrefRow& row, double value) {
  const double upper = std::isnan(value) ? row.maximum : std::min(value, row.maximum);
  return std::max(upper, row.minimum);
}

// The scale is the number of steps per unit: with 1000, 0.12345 becomes 123.45, then 123, then
// 0.123.
double Round(double v, double scale) { return std::round(v * scale) / scale; }

void Refresh() { DrawViews(kPrefsRedrawFlags); }

}  // namespace

// The columns are id, default, minimum, maximum and kind; 1010 starts at 28 and stays within 12 to
// 64. A row added here reaches existing containers too, because EnsureProjectorPrefsContainer
// fills in whatever is missing.
const std::vector<ProjectorPrefRow>& ProjectorPrefTable() {
  static const std::vector<ProjectorPrefRow> rows = {
      {1000, 0.3, 0, 1, kPrefReal},      {1001, 0.1, 0, 1, kPrefReal},       {1010, 28, 12, 64, kPrefInteger},
      {1011, 22, 10, 48, kPrefInteger},  {1012, 0.2, 0, 1, kPrefReal},       {1020, 0, 0, 1, kPrefInteger},
      {1021, 4, 2, 24, kPrefInteger},    {1022, 0.9, 0.1, 1, kPrefReal},     {1030, 1, 0, 1, kPrefSwitch},
      {1050, 1, 0, 1, kPrefSwitch},      {1051, 3, 0, 100, kPrefInteger},    {1060, 0, 0, 1, kPrefReal},
      {1061, 1, 0, 1, kPrefReal},        {1062, 1, 0.25, 4, kPrefReal},      {1070, 0, 0, 1, kPrefReal},
      {1071, 1, 0, 1, kPrefReal},        {1072, 1, 0.25, 4, kPrefReal},      {1090, 1, 0, 1, kPrefSwitch},
      {1170, 0, 0, 1, kPrefSwitch},      {1182, 0.12, 0.01, 1, kPrefReal},   {1183, 0.7, 0.05, 1, kPrefReal},
  };
  return rows;
}

// Holds the gauge panel's place, where -1 means that none was chosen. The minimum has to be -1 as
// well, or clamping would turn that mark into a real position. InitValues does not write these
// rows to the page.
const std::vector<ProjectorPrefRow>& ProjectorPrefTable2() {
  static const std::vector<ProjectorPrefRow> rows = {{kPrefGaugePanelX, -1, -1, 1, kPrefReal},
                                                     {kPrefGaugePanelY, -1, -1, 1, kPrefReal}};
  return rows;
}

// The pointer leads into a static table and stays valid. An id in neither table gives null, which
// the page methods take as a sign that the id is not theirs to handle.
const ProjectorPrefRow* FindProjectorPrefRow(int32_t id) {
  for (const auto* table : {&ProjectorPrefTable(), &ProjectorPrefTable2()})
    for (const ProjectorPrefRow& row : *table)
      if (row.id == id) return &row;
  return nullptr;
}

// Can be called any number of times: it creates the container if needed and adds only missing
// entries, so the user's values survive. Null means the host did not provide a container, and
// callers then skip their write.
BaseContainer* EnsureProjectorPrefsContainer() {
  BaseContainer* bc = GetWorldPluginData(kPrefsPageId);
  if (!bc) {
    if (!SetWorldPluginData(kPrefsPageId, BaseContainer(kPrefsPageId), false)) return nullptr;
    // Fetched again because a temporary was handed over; later writes must go to the container the
    // host holds.
    bc = GetWorldPluginData(kPrefsPageId);
    if (!bc) return nullptr;
  }
  for (const auto* table : {&ProjectorPrefTable(), &ProjectorPrefTable2()})
    for (const ProjectorPrefRow& row : *table)
      if (!bc->Contains(row.id)) bc->SetFloat(row.id, row.default_value);
  // The knot count doubles as the mark that a gradient has been stored. Without this test, each
  // call would put the default over the user's gradient.
  if (!bc->Contains(kPrefKnotCount)) StoreGradientKnots(bc, DefaultPrefsGradient());
  return bc;
}

// Reads without creating the container, so it also works before registration and then gives the
// row's default. Values are clamped again here because the container may hold numbers that did not
// come through SetProjectorPref. An unknown id gives 0.
double GetProjectorPref(int32_t id) {
  const ProjectorPrefRow* row = FindProjectorPrefRow(id);
  if (!row) return 0;
  const BaseContainer* bc = GetWorldPluginData(kPrefsPageId);
  return Clamp(*row, bc ? bc->GetFloat(id, row->default_value) : row->default_value);
}

// Stores the value clamped but causes no redraw or event; callers do that once after their last
// write. An unknown id is ignored.
void SetProjectorPref(int32_t id, double value) {
  const ProjectorPrefRow* row = FindProjectorPrefRow(id);
  if (!row) return;
  BaseContainer* bc = EnsureProjectorPrefsContainer();
  if (!bc) return;
  bc->SetFloat(id, Clamp(*row, value));
}

double GetProjectorPref1000() { return GetProjectorPref(1000); }
double GetProjectorPref1001() { return GetProjectorPref(1001); }
double GetProjectorPref1010() { return GetProjectorPref(kPrefHudIconSize); }
double GetProjectorPref1011() { return GetProjectorPref(kPrefToolbarIconSize); }
double GetProjectorPref1012() { return GetProjectorPref(kPrefHudPanelOpacity); }
bool GetProjectorPref1020() { return GetProjectorPref(kPrefGaugeAlongX) >= 0.5; }
double GetProjectorPref1021() { return GetProjectorPref(kPrefGaugeThickness); }
double GetProjectorPref1022() { return GetProjectorPref(kPrefGaugeLength); }
bool GetProjectorPref1030() { return GetProjectorPref(1030) >= 0.5; }
bool GetProjectorPref1050() { return GetProjectorPref(1050) >= 0.5; }
// Adding 0.5 and cutting off the fraction rounds to nearest, since this row's range of 0 to 100
// has no negatives: 3.6 becomes 4.1, then 4.
int32_t GetProjectorPref1051() { return int32_t(GetProjectorPref(1051) + 0.5); }
bool GetProjectorPref1090() { return GetProjectorPref(1090) >= 0.5; }
bool GetProjectorPref1170() { return GetProjectorPref(1170) >= 0.5; }
double GetProjectorPref1182() { return GetProjectorPref(1182); }
double GetProjectorPref1183() { return GetProjectorPref(1183); }

Filename GetProjectorPref1180() {
  const BaseContainer* bc = GetWorldPluginData(kPrefsPageId);
  return bc ? bc->GetFilename(kPrefTestCardImage) : Filename();
}

// Either coordinate below 0 means no chosen place. The outputs are then left untouched, so a
// caller can preset its own position; a null pointer skips that coordinate.
bool GetGaugePanelPlace(double* x, double* y) {
  const double px = GetProjectorPref(kPrefGaugePanelX), py = GetProjectorPref(kPrefGaugePanelY);
  if (px < 0 || py < 0) return false;
  if (x) *x = px;
  if (y) *y = py;
  return true;
}

void GetProjectorPrefs1060To1062(double* a, double* b, double* c) {
  if (a) *a = GetProjectorPref(1060);
  if (b) *b = GetProjectorPref(1061);
  if (c) *c = GetProjectorPref(1062);
}

void GetProjectorPrefs1070To1072(double* a, double* b, double* c) {
  if (a) *a = GetProjectorPref(1070);
  if (b) *b = GetProjectorPref(1071);
  if (c) *c = GetProjectorPref(1072);
}

// The sign of x alone selects clearing, which writes -1 to both coordinates so that
// GetGaugePanelPlace returns false.
void SetGaugePanelPlace(double x, double y) {
  if (x < 0) {
    SetProjectorPref(kPrefGaugePanelX, -1);
    SetProjectorPref(kPrefGaugePanelY, -1);
  } else {
    SetProjectorPref(kPrefGaugePanelX, x);
    SetProjectorPref(kPrefGaugePanelY, y);
  }
}

// Snaps the length to steps of 0.002 and the thickness to whole numbers before the rows' limits
// apply: 0.8437 * 500 = 421.85, rounded to 422, gives 0.844.
void SetGaugeSize(double length, double thickness) {
  SetProjectorPref(kPrefGaugeLength, std::round(length * 500) / 500);
  SetProjectorPref(kPrefGaugeThickness, std::round(thickness));
}

void SetProjectorPrefs1060To1062(double a, double b, double c) {
  SetProjectorPref(1060, Round(a, 1000));
  SetProjectorPref(1061, Round(b, 1000));
  SetProjectorPref(1062, Round(c, 1000));
}

void SetProjectorPrefs1070To1072(double a, double b, double c) {
  SetProjectorPref(1070, Round(a, 1000));
  SetProjectorPref(1071, Round(b, 1000));
  SetProjectorPref(1072, Round(c, 1000));
}

// Maps a pointer position to 0 to 1 within the area: between 100 and 300, 250 gives 0.75 and 350
// gives 1. The negated test sends an empty, reversed or NaN area to 0 before the division.
static double NormalizeDrag(double a, double b, double v) {
  if (!(a < b)) return 0;
  return std::clamp((v - a) / (b - a), 0.0, 1.0);
}

double NormalizeDragX(const DragArea& area, double x) { return NormalizeDrag(area.left, area.right, x); }
double NormalizeDragY(const DragArea& area, double y) { return NormalizeDrag(area.top, area.bottom, y); }
// Redraws the views without EventAdd, unlike the page's gradient and numeric edits, which call
// both.
void PrefsDragRedraw() { Refresh(); }

// ---- gradient

int32_t GetLumaGradientChangeCount() { return g_gradient_changes.load(); }

// Brightness falls from 0.27 at position 0 to 0 at 0.66. Two knots are also the fewest
// LoadGradientFromPrefs accepts, so this default can be stored and read back.
Gradient DefaultPrefsGradient() {
  Gradient g;
  g.Settings().SetInt32(1002, 1);
  g.InsertKnot({{1, 1, 1}, 0.27, 0.0, 0.2476, 0, kGradientInterpolationCubic});
  g.InsertKnot({{0, 0, 0}, 0.0, 0.66, 0.5, 1, kGradientInterpolationCubic});
  return g;
}

// Returns false, with the gradient untouched, when no count is stored or fewer than two knots are,
// so the caller can fall back to the default.
bool LoadGradientFromPrefs(const BaseContainer* bc, Gradient* gradient) {
  if (!bc || !gradient || !bc->Contains(kPrefKnotCount)) return false;
  const double stored = std::round(bc->GetFloat(kPrefKnotCount));
  // Limited while still a double, because converting NaN or an oversized double to an integer is
  // undefined.
  const int32_t count = int32_t(std::isnan(stored) ? 0 : std::clamp(stored, 0.0, double(kMaxGradientKnots)));
  if (count <= 1) return false;
  gradient->Settings().SetInt32(1002, 1);
  gradient->FlushKnots();
  for (int32_t i = 0; i < count; ++i) {
    // Each knot takes four consecutive ids, in the order position, brightness, bias,
    // interpolation; knot 2 starts at kPrefFirstKnot + 8. StoreGradientKnots and
    // SampleGradientKnots write the same layout, so the three must change together.
    const int32_t k = kPrefFirstKnot + 4 * i;
    const double interpolation = std::round(bc->GetFloat(k + 3, 0));
    gradient->InsertKnot({{1, 1, 1},
                          bc->GetFloat(k + 1, 1),
                          bc->GetFloat(k, 0),
                          bc->GetFloat(k + 2, 0.5),
                          i,
                          std::isfinite(interpolation) && std::abs(interpolation) < 1e9 ? int32_t(interpolation) : 0});
  }
  return true;
}

// Knots beyond kMaxGradientKnots are dropped, and colours are not stored: loading gives each knot
// white, leaving brightness to carry the shape. Entries left from a longer gradient may remain but
// are not read, since the count limits loading.
void StoreGradientKnots(BaseContainer* bc, const Gradient& gradient) {
  if (!bc) return;
  const int32_t count = std::min(gradient.GetKnotCount(), kMaxGradientKnots);
  bc->SetFloat(kPrefKnotCount, count);
  for (int32_t i = 0; i < count; ++i) {
    const GradientKnot k = gradient.GetKnot(i);
    const int32_t id = kPrefFirstKnot + 4 * i;
    bc->SetFloat(id, k.pos);
    bc->SetFloat(id + 1, k.brightness);
    bc->SetFloat(id + 2, k.bias);
    bc->SetFloat(id + 3, k.interpolation);
  }
}

Gradient BuildPrefsGradient() {
  Gradient g;
  if (LoadGradientFromPrefs(GetWorldPluginData(kPrefsPageId), &g)) return g;
  return DefaultPrefsGradient();
}

// InitRender has to succeed before pixels can be computed. Without positions the samples run
// evenly from 0 to 1 with both ends included, so 5 samples fall at 0, 0.25, 0.5, 0.75 and 1. Only
// the x channel is read, as the knots are grey.
static bool SampleInto(Gradient& g, double* values, int32_t count, const double* positions) {
  if (!g.InitRender()) return false;
  for (int32_t i = 0; i < count; ++i) {
    const double t = positions ? positions[i] : double(i) / double(count - 1);
    values[i] = std::clamp(g.CalcGradientPixel(t).x, 0.0, 1.0);
  }
  return true;
}

bool SampleLumaGradient(const BaseDocument*, double* values, int32_t count) {
  // One sample is refused as well, because the even spacing divides by count - 1.
  if (!values || count < 2) return false;
  Gradient g = BuildPrefsGradient();
  return SampleInto(g, values, count, nullptr);
}

// Passes the knots through a temporary container so that they meet the same limits and rounding as
// stored preferences. Fewer than two knots give false and leave the values alone. An oversized
// count is harmless, as loading cuts it to the same maximum as this loop.
bool SampleGradientKnots(const std::vector<GradientKnotValues>& knots, const std::vector<double>& positions,
                         std::vector<double>* values) {
  if (!values) return false;
  BaseContainer bc;
  bc.SetFloat(kPrefKnotCount, double(knots.size()));
  for (std::size_t i = 0; i < knots.size() && i < std::size_t(kMaxGradientKnots); ++i) {
    const int32_t id = kPrefFirstKnot + 4 * int32_t(i);
    bc.SetFloat(id, knots[i].position);
    bc.SetFloat(id + 1, knots[i].brightness);
    bc.SetFloat(id + 2, knots[i].bias);
    bc.SetFloat(id + 3, knots[i].interpolation);
  }
  Gradient g;
  if (!LoadGradientFromPrefs(&bc, &g)) return false;
  values->assign(positions.size(), 0.0);
  return SampleInto(g, values->data(), int32_t(positions.size()), positions.data());
}

// ---- network settings

namespace {

// Where the user-info of a proxy text lies: [start, at) before the '@' that
// ends it, or no '@' at all (at == npos).
struct ProxyUserInfo {
  std::size_t start = 0;
  std::size_t at = std::string::npos;
};

// Searches for the last '@' because a password may contain one: in "user:p@ss@host" the start is 0
// and the '@' found is at 9, not 6. An '@' before the end of the scheme is ignored.
ProxyUserInfo FindProxyUserInfo(const std::string& proxy) {
  const std::size_t scheme = proxy.find("://");
  ProxyUserInfo info;
  info.start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t at = proxy.rfind('@');
  if (at != std::string::npos && at >= info.start) info.at = at;
  return info;
}

// Proxy credentials typed into the preference: kept for this session only,
// never in the stored preferences.
std::mutex g_proxy_credentials_mutex;
// Guarded by the mutex above; the page's proxy edit writes it and PushNetworkPreferences reads it.
std::string g_proxy_credentials;  // "user[:password]"

}  // namespace

// Splits "user:pw@host:80" into the credentials "user:pw" and the result "host:80"; a scheme stays
// in front. The output is cleared first, so a proxy without user-info does not leave an earlier
// value in it.
std::string ProxyWithoutCredentials(const std::string& proxy, std::string* credentials) {
  const ProxyUserInfo info = FindProxyUserInfo(proxy);
  if (credentials) credentials->clear();
  if (info.at == std::string::npos) return proxy;
  if (credentials) *credentials = proxy.substr(info.start, info.at - info.start);
  return proxy.substr(0, info.start) + proxy.substr(info.at + 1);
}

void PushNetworkPreferences() {
  const BaseContainer* bc = GetWorldPluginData(kPrefsPageId);
  const std::string certificate = bc ? StringToStdString(bc->GetFilename(kPrefCompanyCertificate).GetString()) : "";
  std::string proxy = bc ? StringToStdString(bc->GetString(kPrefProxy)) : "";
  {
    std::lock_guard lock(g_proxy_credentials_mutex);
    if (!proxy.empty() && !g_proxy_credentials.empty()) {
      const ProxyUserInfo info = FindProxyUserInfo(proxy);
      // Credentials already in the stored text win over the session's. Otherwise they go in after
      // the scheme, so "host:80" becomes "user:pw@host:80". The lock ends before
      // ApplyNetworkPreferences, so that call does not run under it.
      if (info.at == std::string::npos) proxy.insert(info.start, g_proxy_credentials + "@");
    }
  }
  ApplyNetworkPreferences(proxy, certificate);
}

// Keeps the user name and puts ":***" in place of the rest: "user:pw@host" becomes
// "user:***@host". The stars appear even without a password, so the text does not tell whether one
// was set.
std::string MaskProxyCredentials(const std::string& proxy) {
  const ProxyUserInfo info = FindProxyUserInfo(proxy);
  if (info.at == std::string::npos) return proxy;
  const std::string user_info = proxy.substr(info.start, info.at - info.start);
  const std::size_t colon = user_info.find(':');
  const std::string user = colon == std::string::npos ? user_info : user_info.substr(0, colon);
  return proxy.substr(0, info.start) + user + ":***" + proxy.substr(info.at);
}

std::string ConnectionTestText(const ConnectionReport& report) {
  std::string text = report.message;
  text += "\n\nProxy: ";
  // The proxy in use may include the credentials added for the session, so it is masked before it
  // reaches the dialog.
  text += report.proxy_used.empty() ? std::string("direct") : MaskProxyCredentials(report.proxy_used);
  if (!report.proxy_source.empty() && report.proxy_source != "none") text += " (" + report.proxy_source + ")";
  if (!report.company_certificate.empty()) text += "\nCompany certificate: " + report.company_certificate;
  if (!report.remark.empty()) text += "\n" + report.remark;
  return text;
}

// ---- the page

bool RegisterProjectorPrefs() {
  // Run before registration so that the entries exist when the page first asks for them. Its
  // result is not needed here, since the getters fall back to the row defaults without a
  // container.
  EnsureProjectorPrefsContainer();
  if (!RegisterDescription(kPrefsPageId, "projectorprefs")) return false;
  return RegisterPrefsPage(kPrefsPageId, ProjectorPrefsDialog::Alloc, "Talvo Engine", "projectorprefs", 0, 0);
}

}  // namespace talvo

namespace cinema {

using namespace talvo;

NodeData* ProjectorPrefsDialog::Alloc(GeListNode*) { return NewObjClear<ProjectorPrefsDialog>(); }

bool ProjectorPrefsDialog::Init(GeListNode* node, bool) { return InitValues(node, DescID(), nullptr); }

// Gives the page's own node its starting values; the user's settings in the world container are
// only completed, not reset. The gradient comes from the stored preferences where there is one.
// Without a node, preparing the world container is enough.
bool ProjectorPrefsDialog::InitValues(GeListNode* node, const DescID&, Description*) {
  if (!EnsureProjectorPrefsContainer()) return false;
  auto* page = static_cast<BaseList2D*>(node);
  if (!page) return true;
  BaseContainer* bc = page->GetDataInstance();
  for (const ProjectorPrefRow& row : ProjectorPrefTable()) bc->SetFloat(row.id, row.default_value);
  bc->SetData(kPrefLumaGradient, GeData(BuildPrefsGradient()));
  bc->SetFilename(kPrefTestCardImage, Filename());
  bc->SetString(kPrefProxy, String());
  bc->SetFilename(kPrefCompanyCertificate, Filename());
  return true;
}

bool ProjectorPrefsDialog::GetDDescription(const GeListNode*, Description* description, Int32& flags) const {
  if (!description || !description->LoadDescription(kPrefsPageId)) return false;
  flags |= kDescFlagsDescLoaded;
  return true;
}

// Answers from the world container, not from the node's data, so the page shows what the rest of
// the engine uses. Numbers are converted to the row's kind, because a switch or integer field
// expects an Int32.
bool ProjectorPrefsDialog::GetDParameter(const GeListNode*, const DescID& id, GeData& value, Int32& flags) const {
  const Int32 pid = id.GetFirstId();
  const BaseContainer* bc = GetWorldPluginData(kPrefsPageId);
  if (pid == kPrefLumaGradient) {
    value = GeData(BuildPrefsGradient());
  } else if (pid == kPrefProxy) {
    value = GeData(bc ? bc->GetString(kPrefProxy) : String());
  } else if (pid == kPrefCompanyCertificate || pid == kPrefTestCardImage) {
    value = GeData(bc ? bc->GetFilename(pid) : Filename());
  } else if (const ProjectorPrefRow* row = FindProjectorPrefRow(pid)) {
    const double v = GetProjectorPref(pid);
    if (row->kind == kPrefSwitch) {
      value = GeData(Int32(v >= 0.5 ? 1 : 0));
    } else if (row->kind == kPrefInteger) {
      value = GeData(Int32(v + 0.5));
    } else {
      value = GeData(v);
    }
  } else {
    // The flag stays unset for ids not handled here, which leaves them to the host.
    return true;
  }
  flags |= kDescFlagsGetParamGot;
  return true;
}

bool ProjectorPrefsDialog::SetDParameter(GeListNode*, const DescID& id, const GeData& value, Int32& flags) {
  const Int32 pid = id.GetFirstId();
  if (pid == kPrefLumaGradient) {
    if (BaseContainer* bc = EnsureProjectorPrefsContainer())
      if (auto* g = static_cast<const Gradient*>(value.GetCustomDataType(kCustomDataTypeGradient)))
        StoreGradientKnots(bc, *g);
    // Raised after the knots are stored, so whoever sees the new count also reads the new
    // gradient.
    ++g_gradient_changes;
    Refresh();
    EventAdd();
  } else if (pid == kPrefProxy || pid == kPrefCompanyCertificate) {
    if (BaseContainer* bc = EnsureProjectorPrefsContainer()) {
      if (pid == kPrefProxy) {
        std::string credentials;
        const std::string proxy = ProxyWithoutCredentials(StringToStdString(value.GetString()), &credentials);
        {
          std::lock_guard lock(g_proxy_credentials_mutex);
          // Assigned even when empty, so entering a proxy without credentials drops those kept
          // from an earlier entry.
          g_proxy_credentials = credentials;
        }
        if (!credentials.empty()) {
          ApplicationOutput("[Projector] proxy credentials are kept for this session only; "
                            "set them in talvo.json or HTTPS_PROXY to keep them");
        }
        bc->SetString(kPrefProxy, String(proxy));
      } else {
        bc->SetFilename(kPrefCompanyCertificate, value.GetFilename());
      }
    }
    Refresh();
    // Comes after both the container and the session credentials are updated, since it reads both.
    // The lock above must have been released by now: this call takes the same mutex, which a
    // thread cannot lock twice.
    PushNetworkPreferences();
  } else if (pid == kPrefTestCardImage) {
    if (BaseContainer* bc = EnsureProjectorPrefsContainer()) bc->SetFilename(kPrefTestCardImage, value.GetFilename());
    Refresh();
    EventAdd();
  } else if (const ProjectorPrefRow* row = FindProjectorPrefRow(pid)) {
    double v = row->kind == kPrefSwitch ? (value.GetFloat() != 0 ? 1.0 : 0.0) : value.GetFloat();
    // Applies only to real rows whose maximum is at most 1: 35 becomes 0.35, while 1 stays 1 and
    // means the full value. Row 1062, which reaches 4, keeps a typed 2 as it is.
    if (row->kind == kPrefReal && row->maximum <= 1 && v > 1) v /= 100;  // a typed percentage
    SetProjectorPref(pid, v);
    // A place chosen for one gauge direction is dropped when the direction is set, so the panel
    // returns to having no chosen place.
    if (pid == kPrefGaugeAlongX) SetGaugePanelPlace(-1, -1);
    Refresh();
    EventAdd();
  } else {
    return true;
  }
  flags |= kDescFlagsSetParamSet;
  return true;
}

bool ProjectorPrefsDialog::Message(GeListNode*, Int32 type, void* data) {
  if (type != kMsgDescriptionCommand || !data) return true;
  const Int32 button = static_cast<const DescriptionCommand*>(data)->id.GetFirstId();
  if (button == kPrefTestConnection) {
    // Pushed first so that the test runs with the proxy, session credentials and certificate as
    // they are now.
    PushNetworkPreferences();
    MessageDialog(String(ConnectionTestText(TestServerConnection())));
    return true;
  }
  if (button == kPrefResetPanelPlaces) {
    SetGaugePanelPlace(-1, -1);
    // The row pointers are used without a null test here and in the loop below, so these ids must
    // keep their rows in the preference tables.
    SetGaugeSize(FindProjectorPrefRow(kPrefGaugeLength)->default_value,
                 FindProjectorPrefRow(kPrefGaugeThickness)->default_value);
    for (int32_t id : {1060, 1061, 1062, 1070, 1071, 1072}) SetProjectorPref(id, FindProjectorPrefRow(id)->default_value);
    Refresh();
    EventAdd();
    return true;
  }
  return true;
}

}  // namespace cinema
