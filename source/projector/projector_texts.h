// The projector's display texts and calculation block: the calculation figures and texts, the
// Calculation Block and Throw Ratio Scale gadget values, the 24 specification texts of a
// database projector and the stacking, light, weight and per-machine shift texts.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "cinema/container.h"
#include "cinema/object.h"
#include "core/tr_scale_data.h"
#include "optics/lens/throw_ratio_gauge.h"
#include "projector/projector_state.h"
#include "projectordatabase/projector_database.h"

namespace talvo {

// Brings the optics into one consistent state and writes every calculation value and text,
// the two gadget values, the datasheet and the stack texts. Without a container nothing.
// The state, when given, is the caller's resolved state; drag is passed to the request.
void FillCalcBlock(cinema::BaseObject* op, const ProjectorState* state, bool drag);

// The scale's ratio, axis and bands (at most 24, coloured by their middle ratio, kind 1 for the
// active lens's) from the gauge's bars; flags and lens name stay.
void StoreTrGaugeBars(const common_drave::TrGaugeBars& bars, TrScaleData* scale);

// The datasheet texts 6010 to 6053 from the database's information record; "-" in all
// for a custom projector, no model, no database or an unknown model.
void BuildProjectorSpecTexts(cinema::BaseContainer* bc, const common_drave::ProjectorDatabase* db);
// The same, reusing the texts of the last projector built with this database, model, lens and
// quad-pixel switch.
void BuildProjectorSpecTexts(cinema::BaseContainer* bc,
                             const std::shared_ptr<const common_drave::ProjectorDatabase>& db);
void ClearSpecTexts(cinema::BaseContainer* bc);
// The 24 datasheet text parameters, 6010 to 6053, in datasheet order.
std::span<const cinema::Int32> SpecTextIds();
// The image ratio "W:H" (8:5 as 16:10), "-" when unknown.
std::string FormatImageRatio(double ratio_w, double ratio_h, int32_t matrix_w, int32_t matrix_h);

// The stacking sentence 7010, light output 7011, weight and power 7012 and the per-machine
// shift lines 7020 to 7027.
void FillStackTexts(cinema::BaseObject* op);
// The same with the instance's resolved state of a database projector and the shared
// database already at hand.
void FillStackTexts(cinema::BaseObject* op, const ProjectorState* resolved,
                    const common_drave::ProjectorDatabase* db);
// How many machines the chosen frame holds, with its leading blank.
std::string FrameStackLimitText(const ProjectorFrameConfig& config);

}  // namespace talvo
