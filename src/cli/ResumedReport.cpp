#include "cli/ResumedReport.h"

#include "cli/ChartJson.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace auscult {
namespace {

int statusOfVerdict(std::string_view verdict)
{
  if (verdict == "done")
    return 0;
  if (verdict == "flawed" || verdict == "repairable")
    return 1;
  return 2;
}

// What a line of the report says about its file: only the keys of the
// outer object are kept, the chart itself is parsed and dropped.
class LineFacts : public nlohmann::json_sax<nlohmann::json> {
public:
  std::optional<std::string> file;
  std::optional<uint64_t> size;
  std::optional<int64_t> modified;
  std::string verdict;

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t value) override
  {
    if (depth_ == 1 && key_ == "mtime")
      modified = value;
    return scalar();
  }
  bool number_unsigned(number_unsigned_t value) override
  {
    if (depth_ == 1 && key_ == "size")
      size = value;
    else if (depth_ == 1 && key_ == "mtime" && value <= uint64_t(INT64_MAX))
      modified = static_cast<int64_t>(value);
    return scalar();
  }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t& value) override
  {
    if (depth_ == 1 && key_ == "file")
      file = value;
    else if (depth_ == 1 && key_ == "verdict")
      verdict = value;
    return scalar();
  }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& value) override
  {
    if (depth_ == 1)
      key_ = value;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  // Parses LINE; false when it is not one whole chart of a file.
  bool read(std::string_view line)
  {
    return nlohmann::json::sax_parse(line, this) && objectAtTop_ && file.has_value();
  }

private:
  bool scalar() { return depth_ > 0; }
  bool open()
  {
    objectAtTop_ = objectAtTop_ || depth_ == 0;
    ++depth_;
    return true;
  }
  bool close()
  {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool objectAtTop_ = false;
  std::string key_;
};

std::string systemError(const std::filesystem::path& path, const char* what)
{
  return fmt::format("cannot {} the report “{}”: {}", what, path.string(), std::strerror(errno));
}

// The lines of FILE from where it stands, one at a time, with their end.
class LineReader {
public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  ~LineReader() { std::free(buffer_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, its '\n' included when it has one.
  std::optional<std::string_view> next()
  {
    const ssize_t length = ::getline(&buffer_, &capacity_, file_);
    if (length < 0)
      return std::nullopt;
    return std::string_view(buffer_, static_cast<size_t>(length));
  }

private:
  std::FILE* file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace

std::optional<ResumedReport> ResumedReport::open(const std::filesystem::path& report, Failure& failure)
{
  std::string& error = failure.reason;
  const int descriptor = ::open(report.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "r+");
  if (file == nullptr) {
    error = systemError(report, "open");
    if (descriptor >= 0)
      ::close(descriptor);
    return std::nullopt;
  }
  std::unordered_map<std::string, Line> lines;
  uint64_t wholeLines = 0;  // where the last whole line ends
  size_t number = 0;
  bool torn = false;
  LineReader reader(file);
  while (const std::optional<std::string_view> text = reader.next()) {
    ++number;
    if (torn) {
      error = fmt::format("line {} of the report “{}” is not a chart", number - 1, report.string());
      failure.notAReport = true;
      std::fclose(file);
      return std::nullopt;
    }
    if (text->ends_with('\n') && text->find_first_not_of(" \t\r\n") == std::string_view::npos) {
      wholeLines += text->size();  // a blank line
      continue;
    }
    // A line cut short by a killed run can only be the last one.
    LineFacts facts;
    if (!text->ends_with('\n') || !facts.read(*text)) {
      torn = true;
      continue;
    }
    wholeLines += text->size();
    lines[*facts.file] = Line{facts.size.value_or(0), facts.modified, statusOfVerdict(facts.verdict)};
  }
  if (std::ferror(file) || (torn && ::ftruncate(descriptor, static_cast<off_t>(wholeLines)) != 0) ||
      std::fseek(file, static_cast<long>(wholeLines), SEEK_SET) != 0) {
    error = systemError(report, torn ? "cut the torn line from" : "read");
    std::fclose(file);
    return std::nullopt;
  }
  return ResumedReport(report, file, wholeLines, std::move(lines));
}

ResumedReport::ResumedReport(std::filesystem::path path, std::FILE* file, uint64_t oldLength,
                             std::unordered_map<std::string, Line> lines)
    : path_(std::move(path)), file_(file), oldLength_(oldLength), lines_(std::move(lines))
{
}

ResumedReport::ResumedReport(ResumedReport&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::exchange(other.file_, nullptr)),
      oldLength_(other.oldLength_),
      lines_(std::move(other.lines_)),
      anyCheckedAgain_(other.anyCheckedAgain_)
{
}

ResumedReport::~ResumedReport()
{
  if (file_ != nullptr)
    std::fclose(file_);
}

bool ResumedReport::holds(const FolderEntry& entry)
{
  if (entry.kind != FolderEntry::Kind::file || lines_.empty())
    return false;
  const auto found = lines_.find(wellFormedUTF8(entry.path.native()));
  if (found == lines_.end())
    return false;
  Line& line = found->second;
  if (line.size == entry.size && line.modified == entry.modified)
    return true;
  line.checkedAgain = true;
  anyCheckedAgain_ = true;
  return false;
}

void ResumedReport::append(std::string_view line)
{
  std::fwrite(line.data(), 1, line.size(), file_);
}

void ResumedReport::flush()
{
  std::fflush(file_);
}

bool ResumedReport::close(std::string& error)
{
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  if (!written)
    error = systemError(path_, "write");
  const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
  if (written && !closed)
    error = systemError(path_, "write");
  if (!written || !closed)
    return false;
  return !anyCheckedAgain_ || dropLinesCheckedAgain(error);
}

// Writes the report again beside itself without the old lines of the files
// checked again, and puts it in place in one step.
bool ResumedReport::dropLinesCheckedAgain(std::string& error)
{
  std::FILE* in = std::fopen(path_.c_str(), "rb");
  if (in == nullptr) {
    error = systemError(path_, "read");
    return false;
  }
  std::string partialName = (path_.parent_path() / ("." + path_.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkstemp(partialName.data());
  std::FILE* out = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
  if (out == nullptr) {
    error = systemError(path_, "write a new");
    std::fclose(in);
    if (descriptor >= 0)
      ::close(descriptor);
    return false;
  }
  struct stat status {};
  if (::fstat(::fileno(in), &status) == 0)
    ::fchmod(descriptor, status.st_mode & 07777);
  uint64_t position = 0;
  LineReader reader(in);
  while (const std::optional<std::string_view> text = reader.next()) {
    const bool old = position < oldLength_;
    position += text->size();
    LineFacts facts;
    if (old && facts.read(*text)) {
      if (const auto found = lines_.find(*facts.file); found != lines_.end() && found->second.checkedAgain)
        continue;
    }
    std::fwrite(text->data(), 1, text->size(), out);
  }
  const bool read = !std::ferror(in);
  std::fclose(in);
  const bool written = std::fflush(out) == 0 && !std::ferror(out) && ::fsync(descriptor) == 0;
  const bool closed = std::fclose(out) == 0;
  if (!read || !written || !closed || std::rename(partialName.c_str(), path_.c_str()) != 0) {
    error = systemError(path_, "write a new");
    std::remove(partialName.c_str());
    return false;
  }
  return true;
}

int ResumedReport::worstKeptStatus() const
{
  int worst = -1;
  for (const auto& [file, line] : lines_) {
    (void)file;
    if (!line.checkedAgain)
      worst = std::max(worst, line.status);
  }
  return worst;
}

}  // namespace auscult
