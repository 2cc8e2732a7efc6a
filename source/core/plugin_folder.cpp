/*
 * Keeps one process-wide path; readers get a reference to it, so a later set changes what they
 * see.
 */
#include "core/plugin_folder.h"

#include <utility>

namespace talvo {

namespace {

std::filesystem::path g_plugin_root;

}  // namespace

const std::filesystem::path& GetPluginPathString() { return g_plugin_root; }

void SetPluginPathString(std::filesystem::path folder) { g_plugin_root = std::move(folder); }

}  // namespace talvo
