// The parity lots that drive the projector object's optics routines (probe projectors and
// scratch projectors of projector_probes.h). Each follows the lot runner's handler contract
// (parity/lot_runner.h): (function name, input) to the case's output, raising for a name it
// does not know or an input it cannot read.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "cinema/bitmap.h"
#include "cinema/object.h"
#include "parity/json_stream.h"
#include "projector/builders/model_placement.h"
#include "projector/viewport/viewport_resources.h"

#include "projectordatabase/projector_database.h"

namespace cinema {
class ProjectorGenerator;
}

namespace talvo {

// Lot "L2": the optics editing of the projector object.
nlohmann::json DispatchGeneratorLotL2(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL2(const std::string& function, const nlohmann::json& input);

// Lot "L13": the Calculation Block's input floors and requests (gadget side), then the lens
// reselection, pixel size, screen distance and custom range of the projector object.
nlohmann::json HandleCaseSetL13(const std::string& function, const nlohmann::json& input);
nlohmann::json RunAmGadgetsLotL13(const std::string& function, const nlohmann::json& input);
nlohmann::json DispatchGeneratorLotL13(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL13(const std::string& function, const nlohmann::json& input);

// Lot "L14": the throw-ratio gauge and the lens windows, and the gauge replayed over the
// shared database ("DbScan").
nlohmann::json DispatchGeneratorLotL14(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL14(const std::string& function, const nlohmann::json& input);
// "DbScan" written as it is made.
bool StreamGeneratorLotL14(const std::string& function, const nlohmann::json& input, common_drave::JsonSink& out);

// Lot "L4": the projection geometry of the projector object (image rectangles and points, lens
// change frames, stack unit cones, gate fits, camera windows, the projector as a light source)
// and a whole scene replayed from a file.
nlohmann::json DispatchGeneratorLotL4(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL4(const std::string& function, const nlohmann::json& input);
// Loads the scene file and reports each top-level projector's handle, drawing geometry, light
// cone, illuminance grid and meter readings, and the scene's lit area.
void RunProjectorSceneProbe(nlohmann::json& out, const std::string& path);
// The geometry the projector's viewport drawing uses (matrix, distance, throw-ratio range,
// screen and image rectangles, stacked units' cones, lens-change frames), host units.
nlohmann::json DrawGeometryToJson(cinema::ProjectorGenerator& gen, const cinema::BaseObject* op,
                                  const cinema::BaseContainer* bc);

// Lot "L5": stacking and lens shift of the projector object.
nlohmann::json DispatchGeneratorLotL5(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL5(const std::string& function, const nlohmann::json& input);

// Lot "L17": the rig's counts, load, emission and frame kind.
nlohmann::json DispatchGeneratorLotL17(const std::string& function, const nlohmann::json& input);

// Lot "L15", the projector object's side: the custom projector's defaults, image aspect and
// the custom preset conversions, each on a new projector that no document holds.
nlohmann::json DispatchGeneratorLotL15(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL15(const std::string& function, const nlohmann::json& input);

// Lot "L16", the projector object's side: the beam and screen colours of scratch objects and
// whether a projector lights; and the manager's counts, switch targets and group lists.
nlohmann::json DispatchGeneratorLotL16(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL16Manager(const std::string& function, const nlohmann::json& input);

// Lot "L11", the projector object's side: model-behind texts, gobo edges and windows, the
// cone fade ramps, the screen fill, and the name band and panel tile of a scratch node.
nlohmann::json DispatchGeneratorLotL11(const std::string& function, const nlohmann::json& input);
nlohmann::json RunGeneratorL11Probe(const std::string& function, const nlohmann::json& input);
// The white size x size icon of HUD icon 0 (image width), 1 (lens shift) or 2 (banking); null
// for any other number or a size of 0 or less. The caller frees it.
BitmapPtr ParityHudIcon(int32_t which, int32_t size);

// Lot "L18": the axis hold's build key, path choice and lens-anchor slide, and the projection
// gate box and the occlusion tests, each case converted from metres and Z up to the host's units
// and back.
nlohmann::json DispatchGeneratorLotL18(const std::string& function, const nlohmann::json& input);
nlohmann::json RunParityLotL18(const std::string& function, const nlohmann::json& input);
// The key's boolean when the value is an object that has it, else the fallback.
bool JsonBoolOr(const nlohmann::json& value, const char* key, bool fallback);
// The object's real parameter times the scale.
double ScaledRealParameter(const cinema::BaseObject* op, const double* scale, int32_t id);
// Loads the scene file and reports each top-level projector's beam occlusion and lux readings.
void RunOcclusionSceneProbe(nlohmann::json& out, const std::string& path);

// Lot "L6", the projector object's side: the procedural casing of a database model and the
// placement of a database body and lens.
nlohmann::json DispatchGeneratorLotL6(const std::string& function, const nlohmann::json& input);
// A procedural record's body and lens as the L6 lot writes them, in metres.
nlohmann::json BodyOfRecord(const LensRecord& record);
nlohmann::json LensOfRecord(const LensRecord& record);

// Lot "L7", the projector object's side: frame choices, accessories, lens watch and face
// groups, with a database (and its projector and lens) for the cases that need one.
nlohmann::json DispatchGeneratorLotL7(const std::string& function, const nlohmann::json& input,
                                      const common_drave::ProjectorDatabase* db, int32_t projector, int32_t lens);
nlohmann::json RunParityLotL7(const std::string& function, const nlohmann::json& input,
                              const common_drave::ProjectorDatabase* db, int32_t projector, int32_t lens);

// Lot "L10", the projector object's side: the projectors of a brand in name order, and the
// frame that an accessory gives a projector, both read from the given database.
nlohmann::json DispatchGeneratorLotL10(const std::string& function, const nlohmann::json& input,
                                       const common_drave::ProjectorDatabase& db);

// Lot "L12", the projector object's side: published lumens, commercial windows, foreign keys
// stored as text, the brand menu, a model pick, the information tab and the datasheet
// card; the last four need a database ("generator: L12 <name> needs a database").
nlohmann::json DispatchGeneratorLotL12(const std::string& function, const nlohmann::json& input,
                                       const common_drave::ProjectorDatabase* db);
// Lot "L12", the Info Sheet's side: "ParseId" and "InfoSheet" (on the given database, if any).
nlohmann::json RunAmGadgetsLotL12(const std::string& function, const nlohmann::json& input,
                                  const common_drave::ProjectorDatabase* db);
// A projector row with every value unknown but the four lumens of the input ("lumens_normal_iso",
// "lumens_normal_ansi", "lumens_eco_iso", "lumens_eco_ansi", each -1 when absent).
common_drave::ProjectorRow LumensRowFromJson(const nlohmann::json& input);

// Lot "L8", the projector object's side: ratio colours, window middles, ticks, ratio texts,
// automatic names and brand catalogues; "ComposeAutoName" and "DbScanPg" need the database.
nlohmann::json DispatchGeneratorLotL8(const std::string& function, const nlohmann::json& input,
                                      const common_drave::ProjectorDatabase* db);
// Lot "L8", the gadget file's side: the Throw Ratio Scale's ticks, graduation and ratio texts,
// and the Info Sheet's image-ratio text.
nlohmann::json RunAmGadgetsLotL8(const std::string& function, const nlohmann::json& input);
// The test card's ratio text of the ratio sides rounded (halves away from zero) or truncated,
// 0 when not above 0, and of the matrix sides raised to 1.
std::string CardRatioTextOfSides(double ratio_h, double ratio_v, int32_t matrix_h, int32_t matrix_v, bool round);

}  // namespace talvo
