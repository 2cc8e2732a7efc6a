// The scene text of one of the bench's generator scripts, run through python3 into a scratch
// file: `make_projector_grid_scene.py` or `make_projector_show_scene.py`, for n projectors,
// with the script's further arguments. Empty when python3 or the script failed. The file's name
// carries the process id, so benchmarks run side by side do not read each other's scenes.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace bench_projectors {

inline std::string GeneratedSceneText(const std::string& script, int n, const std::string& arguments = "") {
  std::error_code ec;
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() /
      ("bench_" + std::filesystem::path(script).stem().string() + "_" + std::to_string(n) + "_" +
       std::to_string(::getpid()) + ".scene.json");
  const std::string command = "python3 '" + std::string(TALVO_BENCH_DIR) + "/" + script + "' " + std::to_string(n) +
                              " '" + out.string() + "' " + arguments + " > /dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(out, ec);
  return text.str();
}

}  // namespace bench_projectors
