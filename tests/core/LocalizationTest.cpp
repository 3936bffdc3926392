#include "platform/QORLocalizedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace auscult {
namespace {

namespace fs = std::filesystem;

// The code of FILE without its line comments, which may quote names freely.
std::string codeOf(const fs::path& file)
{
  std::ifstream in(file);
  std::string code;
  std::string line;
  while (std::getline(in, line)) {
    const size_t comment = line.find("//");
    code += line.substr(0, comment);
    code += '\n';
  }
  return code;
}

// Names that look like keys but name resources: page templates and icons.
bool namesAResource(const std::string& name)
{
  const fs::path resources = fs::path(AUSCULT_SOURCE_DIR) / "resources";
  return fs::exists(resources / "html" / (name + ".html")) || fs::exists(resources / "icons" / (name + ".svg"));
}

// Names all in capitals (FILE_UID, TRACK_COUNT) are element names of file
// formats such as iXML; every key holds a lower-case letter.
bool namesAFormatElement(const std::string& name)
{
  return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Every literal in the sources shaped like a localization key ("Class_subject_role").
std::set<std::string> keysUsedInSources()
{
  static const std::regex keyLiteral("\"([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]*[A-Za-z0-9])\"");
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(AUSCULT_SOURCE_DIR) / "src")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h")
      continue;
    const std::string text = codeOf(entry.path());
    for (auto match = std::sregex_iterator(text.begin(), text.end(), keyLiteral); match != std::sregex_iterator();
         ++match) {
      if (!namesAResource((*match)[1]) && !namesAFormatElement((*match)[1]))
        keys.insert((*match)[1]);
    }
  }
  return keys;
}

TEST(Localization, EveryKeyTheCodeUsesHasAnEnglishText)
{
  const std::set<std::string> keys = keysUsedInSources();
  EXPECT_FALSE(keys.empty());
  for (const std::string& key : keys)
    EXPECT_TRUE(hasLocalizedString(key)) << key;
}

TEST(Localization, EveryTextIsAValidFormat)
{
  // Formatting with more arguments than a text takes is harmless, so ten
  // arguments check that every placeholder of every text is well-formed.
  for (const std::string& key : keysUsedInSources()) {
    if (!hasLocalizedString(key))
      continue;
    const std::string& text = QORLocalizedString(key);
    EXPECT_NO_THROW(fmt::vformat(text, fmt::make_format_args(1, 2, 3, 4, 5, 6, 7, 8, 9, 10))) << key << ": " << text;
  }
}

}  // namespace
}  // namespace auscult
