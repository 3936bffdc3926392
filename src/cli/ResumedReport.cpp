/*
 * Goes on with an earlier JSON Lines report, so that files it already covers need no second
 * diagnosis. Opening it parses the old lines into a map by file name, cuts off a torn last line
 * and leaves the stream where new lines belong. While the run lasts, holds() tells which files are
 * unchanged and marks the lines of the others, and new lines are appended after the old ones.
 * Closing checks that the writes succeeded and, if a line was marked, rewrites the report without
 * the marked lines. After close() the stream is gone, so nothing may be appended or flushed.
 */
#include "cli/ResumedReport.h"

#include "cli/ChartJson.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace auscult {
namespace {

// Gives the exit statuses 0, 1 and 2 of CommandLine.h. A missing or unknown verdict counts as 2,
// so such a line cannot pass for a clean file.
int statusOfVerdict(std::string_view verdict)
{
  if (verdict == "done")
    return 0;
  if (verdict == "flawed" || verdict == "repairable")
    return 1;
  return 2;
}

// What a line of the report says about its file: the line is read as JSON
// all through, so that a line that is not one whole object is told apart,
// and only the outer object's "file", "size", "mtime" and "verdict" are kept.
class LineFacts {
public:
  std::optional<std::string> file;
  std::optional<uint64_t> size;
  std::optional<int64_t> modified;
  std::string verdict;

  // Parses LINE; false when it is not one whole chart of a file.
  bool read(std::string_view line)
  {
    // Only the text and the position are reset here, not the facts, so every line needs a fresh
    // LineFacts.
    text_ = line;
    at_ = 0;
    skipSpace();
    if (!object(true))
      return false;
    skipSpace();
    // Only white space, such as the line's own '\n', may follow the object; a second object on the
    // line or a missing "file" makes it no chart.
    return at_ == text_.size() && file.has_value();
  }

private:
  // Bounds the recursion of object(), array() and value(): a container at depth 64 is still read,
  // one at 65 fails the line instead of using up the stack.
  static constexpr int kDeepest = 64;

  bool object(bool outer, int depth = 0)
  {
    if (!take('{') || depth > kDeepest)
      return false;
    skipSpace();
    if (take('}'))
      return true;
    for (;;) {
      std::string key;
      skipSpace();
      if (!string(&key))
        return false;
      skipSpace();
      if (!take(':'))
        return false;
      skipSpace();
      // Only the outer object's keys go to outerValue(), so a "file" or "size" nested deeper is
      // checked as JSON but not taken for the chart's own.
      if (!(outer ? outerValue(key) : value(depth + 1)))
        return false;
      skipSpace();
      if (take('}'))
        return true;
      if (!take(','))
        return false;
    }
  }

  bool array(int depth)
  {
    if (!take('[') || depth > kDeepest)
      return false;
    skipSpace();
    if (take(']'))
      return true;
    for (;;) {
      skipSpace();
      if (!value(depth + 1))
        return false;
      skipSpace();
      if (take(']'))
        return true;
      if (!take(','))
        return false;
    }
  }

  // Reads the value of one outer key and keeps the four that matter. A "file" or "verdict" that is
  // not a string fails the line, while a "size" or "mtime" of another type is passed over and
  // stays unset. Of a repeated "file" or "verdict" the last one counts.
  bool outerValue(const std::string& key)
  {
    if (key == "file" || key == "verdict") {
      std::string text;
      if (!string(&text))
        return false;
      (key == "file" ? file : verdictText_) = std::move(text);
      if (key == "verdict")
        verdict = *verdictText_;
      return true;
    }
    if (key == "size" || key == "mtime") {
      const size_t start = at_;
      if (!value(1))
        return false;
      // The value has been checked as JSON by now, and this is its raw text. from_chars must use
      // up all of it: "1200" gives 1200, while "12.5" stops after two characters and null at the
      // first, so the field stays unset.
      const std::string_view number = text_.substr(start, at_ - start);
      int64_t signedValue = 0;
      uint64_t unsignedValue = 0;
      if (key == "size" && std::from_chars(number.data(), number.data() + number.size(), unsignedValue).ptr ==
                               number.data() + number.size())
        size = unsignedValue;
      if (key == "mtime" && std::from_chars(number.data(), number.data() + number.size(), signedValue).ptr ==
                                number.data() + number.size())
        modified = signedValue;
      return true;
    }
    return value(1);
  }

  // The first character decides the type. Whatever matches no case is tried as a number, which
  // fails unless it finds a digit.
  bool value(int depth)
  {
    if (at_ >= text_.size())
      return false;
    switch (text_[at_]) {
    case '{':
      return object(false, depth);
    case '[':
      return array(depth);
    case '"':
      return string(nullptr);
    case 't':
      return word("true");
    case 'f':
      return word("false");
    case 'n':
      return word("null");
    default:
      return number();
    }
  }

  // A string; its text decoded into OUT when one is given.
  bool string(std::string* out)
  {
    if (!take('"'))
      return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"')
        return true;
      // JSON wants control characters escaped. The cast matters where char is signed: the bytes of
      // a UTF-8 sequence would be negative there and be refused as below 0x20.
      if (static_cast<uint8_t>(c) < 0x20)
        return false;
      if (c != '\\') {
        if (out != nullptr)
          *out += c;
        continue;
      }
      if (at_ >= text_.size())
        return false;
      const char escaped = text_[at_++];
      if (escaped == 'u') {
        std::optional<uint32_t> code = hex4();
        if (!code)
          return false;
        // A surrogate pair stands for one character past U+FFFF.
        if (*code >= 0xD800 && *code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
          at_ += 2;
          const std::optional<uint32_t> low = hex4();
          if (!low || *low < 0xDC00 || *low > 0xDFFF)
            return false;
          code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        }
        if (out != nullptr)
          appendUTF8(*out, *code);
        continue;
      }
      // The two tables run in parallel: 'n' is at index 5 of the first, and index 5 of the second
      // is the newline.
      static constexpr std::string_view kEscapes = "\"\\/bfnrt";
      static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
      const size_t which = kEscapes.find(escaped);
      if (which == std::string_view::npos)
        return false;
      if (out != nullptr)
        *out += kMeanings[which];
    }
    return false;
  }

  // Reads exactly four hex digits. Comparing the end refuses text such as "12g4", where from_chars
  // stops early without an error; the position moves only on success.
  std::optional<uint32_t> hex4()
  {
    if (at_ + 4 > text_.size())
      return std::nullopt;
    uint32_t code = 0;
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4)
      return std::nullopt;
    at_ += 4;
    return code;
  }

  // Puts the high bits in the lead byte and six bits in each byte after it: U+00E9 becomes 0xC0 |
  // 3 and 0x80 | 0x29, the bytes C3 A9.
  static void appendUTF8(std::string& out, uint32_t code)
  {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // -?digits, then a fraction and an exponent if any, as JSON writes numbers.
  bool number()
  {
    const size_t start = at_;
    take('-');
    const size_t digits = at_;
    // The cast is needed because isdigit is undefined for negative values other than EOF, which a
    // signed char can hold.
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
      ++at_;
    if (at_ == digits)
      return false;
    if (take('.')) {
      const size_t fraction = at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
        ++at_;
      if (at_ == fraction)
        return false;
    }
    if (take('e') || take('E')) {
      if (!take('+'))
        take('-');
      const size_t exponent = at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
        ++at_;
      if (at_ == exponent)
        return false;
    }
    return at_ > start;
  }

  bool word(std::string_view expected)
  {
    // substr shortens itself at the end of the line, so a cut word such as "tru" compares unequal
    // instead of reading past the text.
    if (text_.substr(at_, expected.size()) != expected)
      return false;
    at_ += expected.size();
    return true;
  }

  // Consumes C if it comes next and otherwise leaves the position alone, so callers can try one
  // alternative after another.
  bool take(char c)
  {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void skipSpace()
  {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  // A view of the caller's line, which has to stay in place while read() runs.
  std::string_view text_;
  size_t at_ = 0;
  // Optional like "file", so that outerValue() can choose between the two as the target of one
  // assignment; callers read the plain verdict.
  std::optional<std::string> verdictText_;
};

// Reads errno, so it has to be called before a cleanup call such as close() can change it.
std::string systemError(const std::filesystem::path& path, const char* what)
{
  return fmt::format("cannot {} the report “{}”: {}", what, path.string(), std::strerror(errno));
}

// The lines of FILE from where it stands, one at a time, with their end.
class LineReader {
public:
  // The file stays the caller's to close; only the buffer getline allocates belongs to the reader.
  explicit LineReader(std::FILE* file) : file_(file) {}
  ~LineReader() { std::free(buffer_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, its '\n' included when it has one.
  std::optional<std::string_view> next()
  {
    // getline reuses the buffer, so a returned view lasts only until the next call. It gives -1 at
    // the end and on an error alike, which is why callers ask ferror afterwards.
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
  // Without O_TRUNC the old lines stay, and with O_CREAT a report that does not exist yet starts
  // out empty and is gone on with in the same way.
  const int descriptor = ::open(report.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "r+");
  if (file == nullptr) {
    error = systemError(report, "open");
    // The descriptor is closed by hand only when fdopen failed; otherwise fclose closes it along
    // with the stream.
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
    // Another line after the bad one proves that it was not the torn end of a killed run. The file
    // is then left uncut, as it may be something other than a report; the count has moved on
    // already, hence number - 1.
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
    // A last line without its '\n' counts as torn even if its JSON is whole, since the next line
    // appended would run on from it.
    if (!text->ends_with('\n') || !facts.read(*text)) {
      torn = true;
      continue;
    }
    wholeLines += text->size();
    // A later line for the same file replaces the earlier one in the map.
    lines[*facts.file] = Line{facts.size.value_or(0), facts.modified, statusOfVerdict(facts.verdict)};
  }
  // The read error is tested first, because after a failed read wholeLines may be too short and
  // cutting there would lose good lines. With whole lines of 200 and 180 bytes and a torn one of
  // 50, the file is cut to 380 and writing starts at 380. The seek is also what C requires between
  // reading and writing one stream.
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

// The source's stream is set to null, so that its destructor does not close the file the new
// object now owns.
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

// True when the old line still stands for ENTRY, its size and time being the same. This is more
// than a query: a file that has changed gets its old line marked, which close() then drops.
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

// Adds no '\n', so LINE must bring its own. A failed write is not reported here; the stream
// remembers it until close() asks.
void ResumedReport::append(std::string_view line)
{
  std::fwrite(line.data(), 1, line.size(), file_);
}

void ResumedReport::flush()
{
  std::fflush(file_);
}

// Ends the writing and reports a failure of any append before it. The stream is closed even if the
// flush failed, and file_ becomes null so that the destructor does not close it again. The lines
// are dropped last, since that reads the report anew by its path and needs the new lines in it.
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
  // The new file lies in the report's own folder because rename replaces in one step only within a
  // file system. mkstemp writes the final name over the X's, so partialName is the real name from
  // then on.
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
  // mkstemp makes the file readable by its owner only, so the report's own permissions are carried
  // over.
  if (::fstat(::fileno(in), &status) == 0)
    ::fchmod(descriptor, status.st_mode & 07777);
  uint64_t position = 0;
  LineReader reader(in);
  while (const std::optional<std::string_view> text = reader.next()) {
    // Where a line starts tells old from new: with an old length of 380, a line at 200 is old and
    // one at 380 was appended by this run. Without this the fresh line of a file checked again
    // would be dropped with its old one.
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
  // The data is synced before the rename, so that a crash cannot leave the report's name on a file
  // whose contents did not reach the disk.
  const bool written = std::fflush(out) == 0 && !std::ferror(out) && ::fsync(descriptor) == 0;
  const bool closed = std::fclose(out) == 0;
  // The rename is reached only if all before it succeeded; on a failure the old report stays in
  // place, still with its marked lines.
  if (!read || !written || !closed || std::rename(partialName.c_str(), path_.c_str()) != 0) {
    error = systemError(path_, "write a new");
    std::remove(partialName.c_str());
    return false;
  }
  return true;
}

// The highest status among the lines not marked, or -1 if there are none. It depends on the marks
// holds() sets, so it is complete only once the files have been looked up; lines of files not
// looked up count as kept.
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
