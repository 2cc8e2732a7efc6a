// libFuzzer target: the input timeline reader takes any bytes without crashing, and what it
// accepts is in time order; every answer it accepts answers one dialog with a usable answer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cinema/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cinema::InputTimeline timeline;
  std::string error;
  if (cinema::ReadInputTimeline(std::string_view(reinterpret_cast<const char*>(data), size), &timeline, &error)) {
    for (std::size_t i = 1; i < timeline.events.size(); ++i)
      if (timeline.events[i].time < timeline.events[i - 1].time) std::abort();
    for (const cinema::InputEvent& e : timeline.events) {
      if ((e.type == cinema::InputEventType::Answer) != (e.answer != cinema::InputAnswer::None)) std::abort();
      if (e.answer == cinema::InputAnswer::File && !e.cancel && e.text.empty()) std::abort();
      if (e.answer == cinema::InputAnswer::Colour)
        for (const double c : {e.colour.x, e.colour.y, e.colour.z})
          if (!(c >= 0 && c <= 1)) std::abort();
    }
  }
  return 0;
}
