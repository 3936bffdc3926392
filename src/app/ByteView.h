#pragma once

#include "chart/ByteRange.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace auscult {

// The bytes of one chart row, read from the file when the row is shown:
// offset, hex and ASCII columns in a fixed-width font, 16 bytes a line. The
// field under the cursor is highlighted and named; the bytes a treatment
// would write are marked in the treatment colour.
class ByteView : public QWidget {
  Q_OBJECT
public:
  // At most this much of a row is read and shown.
  static constexpr uint64_t kMostBytes = 64 * 1024;
  static constexpr int kBytesPerLine = 16;

  struct Field {
    ByteRange range;
    QString name;
  };
  struct Patch {
    ByteRange range;
    QString treatment;
  };

  explicit ByteView(QWidget* parent = nullptr);

  // Reads the first kMostBytes of RANGE in FILE and shows them with the
  // fields and patches that fall among them.
  void showBytes(const std::filesystem::path& file, ByteRange range, std::vector<Field> fields,
                 std::vector<Patch> patches);
  // No bytes: MESSAGE instead.
  void showMessage(const QString& message);

  // The bytes shown, from shownStart() on.
  const QByteArray& shownBytes() const { return bytes_; }
  uint64_t shownStart() const { return start_; }
  // The file offset of the byte under the text cursor, if any.
  std::optional<uint64_t> offsetAtCursor() const;
  // Puts the cursor on the hex digits of the byte at file offset OFFSET.
  void moveCursorToOffset(uint64_t offset);
  // The field highlighted now, -1 for none.
  int highlightedField() const { return highlighted_; }
  // Whether the byte at file offset OFFSET is one a treatment writes.
  bool isMarkedAsPatched(uint64_t offset) const;

  QPlainTextEdit* text() const { return text_; }
  QLabel* caption() const { return caption_; }
  QLabel* fieldLabel() const { return fieldLabel_; }

  // The line of text for BYTES, the row starting at file offset OFFSET.
  static QString lineFor(uint64_t offset, const QByteArray& bytes);
  // The column of the hex digits and of the character of byte INDEX of a line.
  static int hexColumn(int index);
  static int asciiColumn(int index);

private:
  void cursorMoved();
  void updateSelections();
  int fieldAt(uint64_t offset) const;

  QLabel* caption_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QLabel* fieldLabel_ = nullptr;
  QByteArray bytes_;
  uint64_t start_ = 0;
  std::vector<Field> fields_;
  std::vector<Patch> patches_;
  int highlighted_ = -1;
};

}  // namespace auscult
