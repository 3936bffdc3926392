#pragma once

// The conformance corpus's MANIFEST.tsv: a header line, then a line a file
// with tab-separated columns, the first its path and the eighth its status
// ("valid", "invalid", ...) as its source gives it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace auscult::test {

// Each file's path and status, in the manifest FILE's order; none when it
// cannot be read.
inline std::vector<std::pair<std::string, std::string>> corpusManifest(const std::filesystem::path& file)
{
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<std::pair<std::string, std::string>> statuses;
  while (std::getline(in, line)) {
    std::vector<std::string> columns;
    std::stringstream fields(line);
    std::string column;
    while (std::getline(fields, column, '\t'))
      columns.push_back(column);
    if (columns.size() >= 8)
      statuses.emplace_back(columns[0], columns[7]);
  }
  return statuses;
}

}  // namespace auscult::test
