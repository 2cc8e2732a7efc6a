// The projector's handle ids and its interaction (aim) modes. An interaction begins on a
// handle and takes that handle's id as its mode, which the scene keeps (the instance data and
// the saved aim state's 1002), so every mode's value is the id of its handle.
#pragma once

#include "cinema/types.h"

namespace talvo {

// Handle ids.
enum ProjectorHandleId : cinema::Int32 {
  kHandleNone = -1,
  kHandleLens = 0,         // moves the projector
  kHandleBodyCentre = 1,   // a pivot only, never a handle
  kHandleTarget = 2,       // the image centre
  kHandleWidth = 3,        // the top centre of the image
  kHandleShiftPad = 4,     // the lens-shift pad of the HUD panel
  kHandleBanking = 5,      // the banking ring
  kHandleMidpoint = 6,     // between lens and target
  kHandleGauge = 7,        // the throw-ratio scale
  kHandleGaugePanel = 8,   // moves the scale's panel (Ctrl)
  kHandleGaugeResize = 9,  // the panel's grip (Ctrl)
  kProjectorHandleCount = 10,
};

// Interaction modes. The pivot modes decide where the object's origin sits; the others last
// while their handle is dragged and leave the origin where it was.
enum ProjectorAimMode : cinema::Int32 {
  kAimModeLens = kHandleLens,              // origin at the lens point
  kAimModeBodyCentre = kHandleBodyCentre,  // origin at the body's centre
  kAimModeTarget = kHandleTarget,          // origin at the target, the lens held in place (follow)
  kAimModeWidth = kHandleWidth,
  kAimModeShiftPad = kHandleShiftPad,
  kAimModeBanking = kHandleBanking,
  kAimModeMidpoint = kHandleMidpoint,  // origin between lens and target, the lens held in place (follow)
  kAimModeGauge = kHandleGauge,
  kAimModeGaugePanel = kHandleGaugePanel,
  kAimModeGaugeResize = kHandleGaugeResize,
};

// The mode of an interaction begun on the handle.
constexpr cinema::Int32 AimModeOfHandle(cinema::Int32 handle) { return handle; }

// Whether the mode holds the lens point in world space (a follow mode, with a follow point).
constexpr bool IsFollowAimMode(cinema::Int32 mode) { return mode == kAimModeTarget || mode == kAimModeMidpoint; }

}  // namespace talvo
