// The layers of src/ as their includes show them: each layer builds on the
// ones below it and never reaches up, and the front ends reach diagnosis and
// repair only through the clinic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {
namespace {

namespace fs = std::filesystem;

struct Layer {
  std::string_view folder;
  int height;  // a layer includes only its own files and lower layers
};

// Lowest first. The window and the command line stand side by side at the
// top and do not include each other. A folder that does not exist yet has
// nothing to check.
constexpr Layer kLayers[] = {
    {"platform", 0}, {"containers", 1}, {"chart", 2},  {"metadata", 3}, {"doctors", 4},
    {"rebuild", 5},  {"repair", 6},     {"salvage", 7}, {"clinic", 8}, {"policy", 9}, {"app", 10},
    {"cli", 10},
};

// What the front ends leave to the clinic.
constexpr std::string_view kFrontEnds[] = {"app", "cli"};
constexpr std::string_view kBehindTheClinic[] = {"metadata", "doctors", "rebuild", "repair", "salvage"};

// Only the window is built on Qt; no program writes its JSON through the
// library the tests check it with.
constexpr std::string_view kQtLayer = "app";

const fs::path& sourceFolder()
{
  static const fs::path folder = fs::path(AUSCULT_SOURCE_DIR) / "src";
  return folder;
}

std::optional<Layer> layerNamed(std::string_view folder)
{
  for (const Layer& layer : kLayers) {
    if (layer.folder == folder)
      return layer;
  }
  return std::nullopt;
}

struct Include {
  fs::path file;       // relative to src/
  std::string target;  // as written between the quotes or brackets
  bool bracketed;      // <...>: a system or library header
  int line;
};

// Every #include of every source and header under src/LAYER.
std::vector<Include> includesOf(const Layer& layer)
{
  static const std::regex directive(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  std::vector<Include> includes;
  const fs::path folder = sourceFolder() / layer.folder;
  if (!fs::is_directory(folder))
    return includes;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp")
      continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch match;
      if (std::regex_search(text, match, directive))
        includes.push_back({fs::relative(entry.path(), sourceFolder()), match[2], match[1] == "<", line});
    }
  }
  return includes;
}

// The layer folder an include names ("chart" for "chart/Html.h"), if any.
std::optional<Layer> includedLayer(const Include& include)
{
  const size_t slash = include.target.find('/');
  if (slash == std::string::npos)
    return std::nullopt;
  return layerNamed(std::string_view(include.target).substr(0, slash));
}

std::string describe(const Include& include)
{
  return include.file.string() + ":" + std::to_string(include.line) + " includes " + include.target;
}

// The findings of RULE over every include of every layer.
template <typename Rule>
std::vector<std::string> findings(Rule rule)
{
  std::vector<std::string> found;
  for (const Layer& layer : kLayers) {
    for (const Include& include : includesOf(layer)) {
      if (rule(layer, include))
        found.push_back(describe(include));
    }
  }
  return found;
}

template <typename List>
bool contains(const List& list, std::string_view name)
{
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

TEST(Layering, EveryFolderOfSrcHasItsPlaceInTheOrder)
{
  for (const auto& entry : fs::directory_iterator(sourceFolder())) {
    if (!entry.is_directory())
      continue;
    EXPECT_TRUE(layerNamed(entry.path().filename().string())) << entry.path() << " is in no layer";
  }
}

TEST(Layering, NoLayerIncludesOneAboveIt)
{
  const auto reachesUp = [](const Layer& layer, const Include& include) {
    const std::optional<Layer> included = includedLayer(include);
    if (!included || included->folder == layer.folder)
      return false;
    return included->height >= layer.height;
  };
  const std::vector<std::string> found = findings(reachesUp);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

TEST(Layering, TheFrontEndsReachDiagnosisAndRepairThroughTheClinic)
{
  const auto skipsTheClinic = [](const Layer& layer, const Include& include) {
    const std::optional<Layer> included = includedLayer(include);
    return contains(kFrontEnds, layer.folder) && included && contains(kBehindTheClinic, included->folder);
  };
  const std::vector<std::string> found = findings(skipsTheClinic);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

TEST(Layering, OnlyTheWindowUsesQtAndNoProgramTheJsonLibrary)
{
  const auto usesAForeignLibrary = [](const Layer& layer, const Include& include) {
    const bool qt = include.bracketed && (include.target.starts_with("Q") || include.target.starts_with("qt"));
    const bool json = include.target.starts_with("nlohmann/");
    return json || (qt && layer.folder != kQtLayer);
  };
  const std::vector<std::string> found = findings(usesAForeignLibrary);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// Every copy is a plan carried out by the repair's stream: its writer stage
// is the one place that writes with QORFileWriter.
TEST(Layering, OnlyTheStreamsWriterStageWritesCopies)
{
  const auto writesElsewhere = [](const Layer&, const Include& include) {
    return include.target == "platform/QORFileWriter.h" && include.file != fs::path("platform/QORFileWriter.cpp") &&
           include.file != fs::path("repair/AudioStreamWriter.cpp");
  };
  const std::vector<std::string> found = findings(writesElsewhere);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace auscult
