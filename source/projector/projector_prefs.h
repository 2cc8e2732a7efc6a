// The preferences page "Talvo Engine" and the numeric preferences: every read and write is
// clamped to the preference's row of the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cinema/document.h"
#include "cinema/gradient.h"
#include "cinema/node_data.h"
#include "database/startup_update.h"

namespace talvo {

// Row kinds.
enum : int32_t { kPrefReal = 0, kPrefInteger = 1, kPrefSwitch = 2 };

struct ProjectorPrefRow {
  int32_t id;
  double default_value;
  double minimum;
  double maximum;
  int32_t kind;
};

// The first table (also the page's defaults), then the second.
const std::vector<ProjectorPrefRow>& ProjectorPrefTable();
const std::vector<ProjectorPrefRow>& ProjectorPrefTable2();
// The row of an identifier (first table, then second); null when in neither.
const ProjectorPrefRow* FindProjectorPrefRow(int32_t id);

// The viewport's preferences: HUD icons and panel, and the throw-ratio scale.
enum : int32_t {
  kPrefHudIconSize = 1010,      // pixels
  kPrefToolbarIconSize = 1011,  // pixels
  kPrefHudPanelOpacity = 1012,
  kPrefGaugeAlongX = 1020,      // the scale laid along x (on at 0.5 or more)
  kPrefGaugeThickness = 1021,   // a bar's thickness, pixels
  kPrefGaugeLength = 1022,      // the scale's length, fraction of the view
  kPrefGaugePanelX = 1023,      // the scale panel's place, fraction of the view; negative: automatic
  kPrefGaugePanelY = 1024,
};

// Gradient keys of the container.
enum : int32_t {
  kPrefLumaGradient = 1031,
  kPrefKnotCount = 1099,
  kPrefFirstKnot = 1100,
  kPrefTestCardImage = 1180,
  kPrefProxy = 1190,
  kPrefCompanyCertificate = 1191,
  kPrefTestConnection = 1192,
  kPrefResetPanelPlaces = 1025,
};
inline constexpr int32_t kMaxGradientKnots = 16;

// The world container 1070099, created and completed when missing; null when it cannot be.
cinema::BaseContainer* EnsureProjectorPrefsContainer();

double GetProjectorPref(int32_t id);
void SetProjectorPref(int32_t id, double value);

double GetProjectorPref1000();
double GetProjectorPref1001();
double GetProjectorPref1010();
double GetProjectorPref1011();
double GetProjectorPref1012();
bool GetProjectorPref1020();
double GetProjectorPref1021();
double GetProjectorPref1022();
bool GetProjectorPref1030();
bool GetProjectorPref1050();
int32_t GetProjectorPref1051();
bool GetProjectorPref1090();
bool GetProjectorPref1170();
double GetProjectorPref1182();
double GetProjectorPref1183();
cinema::Filename GetProjectorPref1180();
bool GetGaugePanelPlace(double* x, double* y);
void GetProjectorPrefs1060To1062(double* a, double* b, double* c);
void GetProjectorPrefs1070To1072(double* a, double* b, double* c);

void SetGaugePanelPlace(double x, double y);
void SetGaugeSize(double length, double thickness);
void SetProjectorPrefs1060To1062(double a, double b, double c);
void SetProjectorPrefs1070To1072(double a, double b, double c);

// Bounds of a dragged panel's area.
struct DragArea {
  double left = 0, top = 0, right = 0, bottom = 0;
};
double NormalizeDragX(const DragArea& area, double x);
double NormalizeDragY(const DragArea& area, double y);
void PrefsDragRedraw();

int32_t GetLumaGradientChangeCount();
bool LoadGradientFromPrefs(const cinema::BaseContainer* bc, cinema::Gradient* gradient);
void StoreGradientKnots(cinema::BaseContainer* bc, const cinema::Gradient& gradient);
// The preference gradient: from the knots when they load, else the default gradient.
cinema::Gradient BuildPrefsGradient();
cinema::Gradient DefaultPrefsGradient();
bool SampleLumaGradient(const cinema::BaseDocument* doc, double* values, int32_t count);

struct GradientKnotValues {
  double position = 0, brightness = 1, bias = 0.5;
  int32_t interpolation = 0;
};
bool SampleGradientKnots(const std::vector<GradientKnotValues>& knots, const std::vector<double>& positions,
                         std::vector<double>* values);

// Hands 1190 (proxy) and 1191 (certificate file) to the network configuration.
void PushNetworkPreferences();
// The connection test's text; credentials in the proxy address are masked.
std::string ConnectionTestText(const ConnectionReport& report);
// A proxy address with the user-info part masked: user:***@host:port.
std::string MaskProxyCredentials(const std::string& proxy);

// The proxy text without its user-info; the user-info goes to *credentials
// (cleared when there is none).
std::string ProxyWithoutCredentials(const std::string& proxy, std::string* credentials = nullptr);

bool RegisterProjectorPrefs();

}  // namespace talvo

namespace cinema {

// The "Talvo Engine" page of the host's preferences dialog.
class ProjectorPrefsDialog : public PrefsDialogObject {
 public:
  static NodeData* Alloc(GeListNode* node);
  bool Init(GeListNode* node, bool is_clone_init) override;
  bool Message(GeListNode* node, Int32 type, void* data) override;
  bool GetDDescription(const GeListNode* node, Description* description, Int32& flags) const override;
  bool GetDParameter(const GeListNode* node, const DescID& id, GeData& value, Int32& flags) const override;
  bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, Int32& flags) override;
  bool InitValues(GeListNode* node, const DescID& id, Description* description) override;
};

}  // namespace cinema
