// The Info Sheet gadget: the datasheet of a database projector in the attribute manager (a
// header with the model, brand, series and frame, then sections of two-column cells from the
// projector database), and the same content as a JSON model.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/am_gadget_base.h"

namespace common_drave {
class ProjectorDatabase;
}

namespace cinema {

// A caption and its cells (label, value); an empty value is a cell without value.
struct InfoSheetSection {
  String caption;
  std::vector<std::pair<String, String>> cells;
};

class InfoSheetArea : public am_gadgets::VtDrawnArea {
 public:
  InfoSheetArea();
  bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

  // Stores the values, rebuilds, asks for a new layout when the content height changed and
  // redraws; true when the height changed.
  bool SetSheetData(Int32 model, Int32 lens, Int32 frame, bool multiple);
  // Recomputes everything shown from the stored values, preference 1170 and the selection.
  void Rebuild();
  // 90 for the mixed or empty view; else the header, the sections and a bottom margin.
  Int32 ContentHeight() const;

  std::vector<InfoSheetSection> sections;
  String title, subtitle, frameLabel, frameRef;
  String emptyReason;
  Int32 model = 0, lens = 0, frame = 0;
  bool multiple = false;
  bool lossShown = false;
  double liveThrowRatio = 0.0;
  bool liveSeveral = false;
  bool quadPixel = false;
};

// Title, subtitle, frame texts and sections of the area's model, lens and frame.
void FillInfoSheet(InfoSheetArea* area, const common_drave::ProjectorDatabase& db);

// The sheet as JSON ("title", "subtitle", "frame", "frame_ref", "empty_reason", "sections"
// of {"caption", "cells": [[label, value], ...]}) from the given values, without looking at
// the scene or the preferences.
nlohmann::json InfoSheet(InfoSheetArea* area, const common_drave::ProjectorDatabase* db, Int32 id_projector,
                         Int32 id_lens, Int32 frame_ref, bool loss_shown, double live_tr, bool live_several,
                         bool quad_pixel);

// "16/10" from the stated ratio or the matrix (8:5 as 16:10); empty when unknown.
String InfoSheetRatio(double ratio_h, double ratio_v, Int32 matrix_h, Int32 matrix_v);

// The selected projectors of this model and lens: their throw ratio (the last one; 0 without
// any) and whether the ratios differ by more than 1e-6; whether all of them drive quad pixels.
// Neutral without an active document, when the sheet is mixed or for a model of 0 or less.
std::pair<double, bool> ScanLiveThrowRatio(Int32 model, Int32 lens, bool multiple);
bool ScanQuadPixel(Int32 model, Int32 lens, bool multiple);

String HostStringFromUtf8(const std::string& text);
String IntText(Int32 value, const char* suffix);
String IntPairText(Int32 a, Int32 b);
String NumberText(double value, const char* format);
String NumberPairText(double a, double b, const char* format);

namespace am_gadgets {
// The Info Sheet's interface registration.
CustomGuiData* NewInfoSheetGuiData();
}  // namespace am_gadgets

}  // namespace cinema
