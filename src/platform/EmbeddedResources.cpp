/*
 * Finds a resource compiled into the binary by comparing each stored path with
 * "folder/name.extension" exactly, and returns a copy of the first match's bytes.
 */
#include "platform/EmbeddedResources.h"

namespace auscult {

std::optional<std::string> bundleResource(std::string_view folder, std::string_view name,
                                          std::string_view extension)
{
  std::string wanted;
  wanted.append(folder).append("/").append(name).append(".").append(extension);
  for (const EmbeddedResource& resource : embeddedResources()) {
    if (resource.name == wanted)
      return std::string(resource.bytes);
  }
  return std::nullopt;
}

}  // namespace auscult
