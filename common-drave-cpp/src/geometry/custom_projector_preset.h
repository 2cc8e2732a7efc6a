#pragma once

// The custom projector preset: a hand-defined projector stored as a JSON
// document ("format" "talvo.customprojector", lengths in metres), its reader
// and writer, and the copies to and from the projector object's working
// record.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/status.h"

namespace common_drave {

// A hand-defined projector as a preset file stores it. Lengths in metres.
struct CustomProjectorPreset {
  std::string name = "Custom Projector";
  double body_width = 0.8;
  double body_height = 0.4;
  double body_depth = 1.1;
  double lens_mount_offset_x = 0.0;  // mount position on the body front
  double lens_mount_offset_y = 0.0;
  int32_t lens_type = 0;  // 0 straight, 1 bent90, 2 bent180
  double lens_diameter = 0.16;
  double lens_l1 = 0.15;
  double lens_l2 = 0.2;
  double lens_l3 = 0.15;
  double lens_rotation_deg = 0.0;  // in [0, 360) after reading
  int32_t matrix_width = 1920;     // pixels
  int32_t matrix_height = 1080;
  double lumens = 5000.0;
  double shift_up = 0.25;  // lens shift, fractions
  double shift_down = 0.25;
  double shift_left = 0.25;
  double shift_right = 0.25;
  double throw_ratio_min = 0.8;
  double throw_ratio_max = 1.5;
  double optical_centre_x = 0.0;
  double optical_centre_y = 0.0;
  bool frame_enabled = false;
  double frame_width = 0.96;  // outer size: 1.2 times the default body
  double frame_height = 0.48;
  double frame_depth = 1.32;
  double frame_tube_diameter = 0.03;

  friend bool operator==(const CustomProjectorPreset&, const CustomProjectorPreset&) = default;
};

// The same values in the form the projector object keeps its custom
// parameters. Each shift is twice the preset's value; a shift above 10 counts
// as a percentage. The lens values from type to the second segment count are
// laid out as the Lens Generator's lens parameters.
struct CustomProjectorFields {
  double body_width = 0.8;
  double body_height = 0.4;
  double body_depth = 1.1;
  double lens_mount_x = 0.0;
  double lens_mount_y = 0.0;
  int32_t lens_type = 0;
  double lens_diameter = 0.16;
  double lens_l1 = 0.15;
  double lens_l2 = 0.2;
  double lens_l3 = 0.15;
  double lens_rotation_deg = 0.0;
  int32_t lens_segments = 24;        // first segment count of the lens mesh
  int32_t lens_second_segments = 1;  // second segment count of the lens mesh
  int32_t lens_flag = 1;             // always 1 here
  int32_t matrix_width = 1920;
  int32_t matrix_height = 1080;
  double lumens = 5000.0;
  double throw_ratio_min = 0.8;
  double throw_ratio_max = 1.5;
  double shift_up = 1.0;
  double shift_down = 1.0;
  double shift_left = 0.5;
  double shift_right = 0.5;
  double optical_centre_x = 0.0;
  double optical_centre_y = 0.0;
  bool frame_enabled = false;
  double frame_width = 0.36;
  double frame_height = 0.24;
  double frame_depth = 0.06;
  double frame_tube_diameter = 0.03;

  friend bool operator==(const CustomProjectorFields&, const CustomProjectorFields&) = default;
};

CustomProjectorPreset MakeCustomProjectorPreset();
CustomProjectorFields InitCustomProjectorFields();

// True when the text is a JSON object whose "format" is "talvo.customprojector".
bool IsCustomProjectorPreset(std::string_view text);

// Reads a custom projector preset: the preset, or one text naming the first
// offending key. Never throws on any input.
Result<CustomProjectorPreset> ParseCustomProjectorPreset(std::string_view text);

// The preset as JSON text: keys sorted at every level, indent of 2 blanks,
// UTF-8 kept. A name that is not valid UTF-8 has its bad bytes replaced by
// U+FFFD.
std::string CustomProjectorPresetToJson(const CustomProjectorPreset& preset);

// Copies every value and doubles each shift; the lens counts become 24, 1
// and 1. The name is not kept.
CustomProjectorFields PresetToCustomFields(const CustomProjectorPreset& preset);

// Copies the fields into a preset named `name`, repairing values that a
// preset cannot hold (sizes not above 0, shifts given as percentages, a
// throw-ratio range in the wrong order, a non-finite optical centre).
CustomProjectorPreset CustomFieldsToPreset(const CustomProjectorFields& fields,
                                           std::string_view name);

// Height over width, or 0.5625 when either side is 0 or less.
double ImageAspectOfMatrix(int32_t width, int32_t height);

// A preset name made usable as a file stem: control bytes and < > : " / \ | ? *
// become '_', trailing points and blanks and leading blanks are cut. The
// result may be empty.
std::string SafeFileStem(std::string_view name);

// "bent90" for 1, "bent180" for 2, "straight" otherwise.
std::string_view LensTypeName(int32_t lens_type);

}  // namespace common_drave
