#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// One file of resources/, compiled into the binary.
struct EmbeddedResource {
  std::string_view name;   // path below resources/, e.g. "html/Clinic_error.html"
  std::string_view bytes;
};

const std::vector<EmbeddedResource>& embeddedResources();

// The bytes of the resource NAME.EXTENSION in FOLDER, or nothing when the
// binary holds no such resource.
std::optional<std::string> bundleResource(std::string_view folder, std::string_view name,
                                          std::string_view extension);

}  // namespace auscult
