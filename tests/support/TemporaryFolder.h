/*
 * Gives a test its own directory on disk for as long as the object lives. The constructor creates
 * it, paths for test files are built under it, and the destructor deletes the tree, so results
 * must be read back before the object goes out of scope.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace auscult::test {

// A fresh folder for one test's files, removed with everything in it.
class TemporaryFolder {
public:
  TemporaryFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "auscult-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and pattern then
    // holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryFolder()
  {
    std::error_code ignored;
    // Removal fails if a test took away the owner's rights to the folder, so they are restored
    // first. The error_code overloads report failure without throwing from the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder a second time, perhaps while the other object still uses
  // it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) const
  {
    const std::filesystem::path file = path_ / name;
    // Replaces any file of that name; the stream closes on return, so the caller finds the bytes
    // flushed.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  static std::vector<uint8_t> read(const std::filesystem::path& file)
  {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Names of the entries in the folder, for checking nothing was left behind.
  std::vector<std::string> entries() const
  {
    std::vector<std::string> names;
    // Lists one level only, in unspecified order, so sort before comparing several names.
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

private:
  std::filesystem::path path_;
};

}  // namespace auscult::test
