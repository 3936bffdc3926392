/*
 * Reads a byte range from a file, lays it out as text with fixed columns, and translates between
 * text positions and file offsets. Showing a range first clears the old state through showMessage,
 * then stores the new bytes, fields and patches and fills the text. From then on each cursor move
 * looks up the byte, its narrowest field and its patches, and rebuilds the coloured selections.
 * All of this relies on one text block per 16 bytes and on the two column functions, so a change
 * of layout must keep lineFor, offsetAtCursor and updateSelections in step.
 */
#include "app/ByteView.h"

#include "app/ClinicDialogs.h"
#include "app/ViewColors.h"
#include "platform/QORLocalizedString.h"

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace auscult {
namespace {

// Ten hex digits of offset reach a terabyte.
constexpr int kOffsetDigits = 10;
// Two blanks follow the offset, so the hex digits start at column 12. Sixteen bytes of three
// columns, the blank after the eighth and one more put the characters at column 62.
constexpr int kHexStart = kOffsetDigits + 2;
// The hex columns, a blank between bytes and another after the eighth.
constexpr int kAsciiStart = kHexStart + ByteView::kBytesPerLine * 3 + 2;

QString localizedText(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

QString hexOffset(uint64_t offset)
{
  return QStringLiteral("0x%1").arg(QString::number(offset, 16).toUpper());
}

}  // namespace

ByteView::ByteView(QWidget* parent) : QWidget(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  caption_ = new QLabel;
  text_ = new QPlainTextEdit;
  text_->setReadOnly(true);
  text_->setAccessibleName(QString::fromStdString(QORLocalizedString("Views_bytes_accessibleName")));
  text_->setAccessibleDescription(QString::fromStdString(QORLocalizedString("Views_bytes_accessibleDescription")));
  // Keyboard selection lets the arrow keys move the cursor through the read-only text, and cursor
  // moves are what drive the field lookup.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  fieldLabel_ = new QLabel;
  fieldLabel_->setWordWrap(true);
  layout->addWidget(caption_);
  layout->addWidget(text_, 1);
  layout->addWidget(fieldLabel_);
  connect(text_, &QPlainTextEdit::cursorPositionChanged, this, &ByteView::cursorMoved);
  // This writes to all three child widgets, so it has to come after they are created.
  showMessage(localizedText("Views_bytes_none"));
}

int ByteView::hexColumn(int index)
{
  // Byte 7 starts at column 33 and byte 8 at column 37, one more than the usual step of three.
  return kHexStart + index * 3 + (index >= kBytesPerLine / 2 ? 1 : 0);
}

int ByteView::asciiColumn(int index)
{
  return kAsciiStart + index;
}

QString ByteView::lineFor(uint64_t offset, const QByteArray& bytes)
{
  QString line = QStringLiteral("%1").arg(offset, kOffsetDigits, 16, QLatin1Char('0')).toUpper();
  // The line is filled with blanks to its full width first, so digits and characters can be set by
  // column in any order. A short last line thus keeps its characters under those of the lines
  // above.
  line.resize(kAsciiStart + kBytesPerLine, QLatin1Char(' '));
  for (int i = 0; i < std::min<int>(kBytesPerLine, static_cast<int>(bytes.size())); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const QString hex = QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    line[hexColumn(i)] = hex[0];
    line[hexColumn(i) + 1] = hex[1];
    line[asciiColumn(i)] = byte >= 0x20 && byte < 0x7F ? QChar(byte) : QLatin1Char('.');
  }
  line.truncate(asciiColumn(std::min<int>(kBytesPerLine, static_cast<int>(bytes.size()))));
  return line;
}

void ByteView::showMessage(const QString& message)
{
  // The state is emptied before the text, so a cursor signal sent while the text is cleared finds
  // no bytes and cannot use an old index into fields_.
  bytes_.clear();
  start_ = 0;
  fields_.clear();
  patches_.clear();
  highlighted_ = -1;
  caption_->setText(message);
  text_->clear();
  text_->setExtraSelections({});
  fieldLabel_->clear();
}

void ByteView::showBytes(const std::filesystem::path& file, ByteRange range, std::vector<Field> fields,
                         std::vector<Patch> patches)
{
  QFile source(qStringFromPath(file));
  QByteArray bytes;
  const uint64_t wanted = std::min(range.length, kMostBytes);
  // A short read counts as a failure: if the file ends before the wanted bytes do, the message
  // appears instead of part of the row. An empty range reads zero bytes and passes.
  if (!source.open(QIODevice::ReadOnly) || !source.seek(static_cast<qint64>(range.start)) ||
      (bytes = source.read(static_cast<qint64>(wanted))).size() != static_cast<qsizetype>(wanted)) {
    showMessage(localizedText("Views_bytes_unreadable"));
    return;
  }
  // Resets highlighted_ as well, which could otherwise point past the end of a shorter new field
  // list.
  showMessage(QString());
  bytes_ = bytes;
  start_ = range.start;
  fields_ = std::move(fields);
  patches_ = std::move(patches);

  const QLocale locale;
  const QString total = locale.toString(static_cast<qulonglong>(range.length));
  // A range shown whole is captioned with its first and last offsets: start 0x10 and length 4 give
  // 0x10 and 0x13. An empty range has no last byte, so nothing is subtracted and the start appears
  // twice.
  if (wanted < range.length)
    caption_->setText(QString::fromStdString(QORLocalizedFormat(
        "Views_bytes_shownFirst", locale.toString(static_cast<qulonglong>(wanted)).toStdString(), total.toStdString())));
  else
    caption_->setText(QString::fromStdString(QORLocalizedFormat("Views_bytes_shown", hexOffset(range.start).toStdString(),
                                                                hexOffset(range.end() - (range.length ? 1 : 0)).toStdString(),
                                                                total.toStdString())));
  QStringList lines;
  for (qsizetype at = 0; at < bytes_.size(); at += kBytesPerLine)
    lines << lineFor(start_ + static_cast<uint64_t>(at), bytes_.mid(at, kBytesPerLine));
  // Blocked signals keep cursorMoved from running while the text is filled, so no field is
  // highlighted until the cursor next moves. The patches are therefore marked by the direct call
  // to updateSelections.
  const QSignalBlocker quiet(text_);
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  updateSelections();
}

std::optional<uint64_t> ByteView::offsetAtCursor() const
{
  const QTextCursor cursor = text_->textCursor();
  const int line = cursor.blockNumber();
  const int column = cursor.positionInBlock();
  int index = -1;
  if (column >= kAsciiStart) {
    index = column - kAsciiStart;
  } else {
    // A byte's two digits and the place right after them.
    for (int i = 0; i < kBytesPerLine && index < 0; ++i) {
      // Byte 0 owns columns 12 to 14 and byte 1 starts at 15, so no column belongs to two bytes.
      // Column 36, the extra blank before byte 8, belongs to none.
      if (column >= hexColumn(i) && column <= hexColumn(i) + 2)
        index = i;
    }
  }
  // The cursor can stand after the last character of a full line, at column 78; that gives index
  // 16, which is no byte of this line.
  if (index < 0 || index >= kBytesPerLine)
    return std::nullopt;
  const uint64_t at = static_cast<uint64_t>(line) * kBytesPerLine + static_cast<uint64_t>(index);
  // On a short last line the cursor can stand in the blank hex columns after the final byte.
  if (at >= static_cast<uint64_t>(bytes_.size()))
    return std::nullopt;
  return start_ + at;
}

void ByteView::moveCursorToOffset(uint64_t offset)
{
  // The first test must precede the subtraction, which would wrap around for an offset below
  // start_.
  if (offset < start_ || offset - start_ >= static_cast<uint64_t>(bytes_.size()))
    return;
  const uint64_t at = offset - start_;
  // For the byte 20 places after start_ this finds block 1, and the cursor goes to column 24, the
  // digits of byte 4.
  const QTextBlock block = text_->document()->findBlockByNumber(static_cast<int>(at / kBytesPerLine));
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + hexColumn(static_cast<int>(at % kBytesPerLine)));
  text_->setTextCursor(cursor);
}

int ByteView::fieldAt(uint64_t offset) const
{
  // The narrowest field that holds the byte: a record's field before the record.
  int found = -1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].range.contains(offset) &&
        (found < 0 || fields_[i].range.length < fields_[static_cast<size_t>(found)].range.length))
      found = static_cast<int>(i);
  }
  return found;
}

bool ByteView::isMarkedAsPatched(uint64_t offset) const
{
  return std::any_of(patches_.begin(), patches_.end(), [offset](const Patch& patch) { return patch.range.contains(offset); });
}

void ByteView::cursorMoved()
{
  const std::optional<uint64_t> offset = offsetAtCursor();
  highlighted_ = offset ? fieldAt(*offset) : -1;
  QStringList says;
  if (highlighted_ >= 0) {
    const Field& field = fields_[static_cast<size_t>(highlighted_)];
    says << QString::fromStdString(QORLocalizedFormat("Views_bytes_field", field.name.toStdString(),
                                                      hexOffset(field.range.start).toStdString(),
                                                      hexOffset(field.range.end() - 1).toStdString()));
  }
  if (offset) {
    // Patches may overlap, so each one that holds the byte adds its own line.
    for (const Patch& patch : patches_) {
      if (patch.range.contains(*offset))
        says << QString::fromStdString(QORLocalizedFormat("Views_bytes_patch", patch.treatment.toStdString()));
    }
  }
  fieldLabel_->setText(says.join(QLatin1Char('\n')));
  updateSelections();
}

// Builds the complete list each time, because setExtraSelections replaces the one before. It must
// run after any change to the bytes, the patches or the highlighted field.
void ByteView::updateSelections()
{
  QList<QTextEdit::ExtraSelection> selections;
  // Clips the range to the bytes shown and walks it line by line. A range wholly outside them
  // leaves from at or past to and marks nothing.
  const auto mark = [&](ByteRange range, const QTextCharFormat& format) {
    const uint64_t shownEnd = start_ + static_cast<uint64_t>(bytes_.size());
    const uint64_t from = std::max(range.start, start_);
    const uint64_t to = std::min(range.end(), shownEnd);
    for (uint64_t at = from; at < to;) {
      // One selection per line for the hex digits, one for the characters.
      const uint64_t line = (at - start_) / kBytesPerLine;
      const uint64_t lineEnd = std::min(to, start_ + (line + 1) * kBytesPerLine);
      const int first = static_cast<int>((at - start_) % kBytesPerLine);
      // lineEnd is exclusive; without the - 1 a line marked to its end would give 0 here instead
      // of 15.
      const int last = static_cast<int>((lineEnd - 1 - start_) % kBytesPerLine);
      const QTextBlock block = text_->document()->findBlockByNumber(static_cast<int>(line));
      for (const auto& [begin, end] : {std::pair{hexColumn(first), hexColumn(last) + 2},
                                       std::pair{asciiColumn(first), asciiColumn(last) + 1}}) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(block);
        selection.cursor.setPosition(block.position() + begin);
        selection.cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
        selection.format = format;
        selections << selection;
      }
      at = lineEnd;
    }
  };
  QTextCharFormat patched;
  patched.setBackground(viewColors::treatment().lighter(160));
  patched.setForeground(viewColors::treatment().darker(160));
  patched.setFontWeight(QFont::Bold);
  for (const Patch& patch : patches_)
    mark(patch.range, patched);
  if (highlighted_ >= 0) {
    QTextCharFormat field;
    field.setBackground(QColor(0xFF, 0xE0, 0x80));
    mark(fields_[static_cast<size_t>(highlighted_)].range, field);
  }
  text_->setExtraSelections(selections);
}

}  // namespace auscult
