/*
 * Drives a whole ClinicMainWindow on small files written for each test and checks what its views
 * show: the chart, the chunk map, the bytes, the waveform, playback, the deep check and the
 * comparison after a repair. A test admits a file, acts through clicks, keys or accessors, and
 * reads the views back. Waveforms, deep checks, repairs and playback finish later through the
 * event loop, so tests wait with QTRY_VERIFY before reading their results. Expected samples come
 * from libsndfile, and byte offsets are worked out from the file built in the test.
 */
#include "AppTestSupport.h"
#include "MemoryAudioSink.h"
#include "app/Playback.h"
#include "app/AudioFileIcon.h"
#include "app/ByteView.h"
#include "app/ChartModel.h"
#include "app/ChunkMapView.h"
#include "app/ClinicMainWindow.h"
#include "app/DeepPass.h"
#include "app/DeepPassBar.h"
#include "app/IconView.h"
#include "app/EntryInspector.h"
#include "app/RecentFiles.h"
#include "app/RepairComparisonDialog.h"
#include "app/WaveformView.h"
#include "support/RF64File.h"
#include "support/RIFFFile.h"
#include "support/Wave64File.h"
#include "support/TemporaryFolder.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QWheelEvent>

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <set>
#include <numbers>

namespace auscult::test {
namespace {

// The samples libsndfile reads from FILE, from frame FIRST on.
std::vector<float> samplesFrom(const std::filesystem::path& file, uint64_t first = 0)
{
  // The info must start zeroed: libsndfile expects a format of 0 when it opens a file that
  // describes itself.
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (sound == nullptr)
    return {};
  sf_seek(sound, static_cast<sf_count_t>(first), SEEK_SET);
  // Room for the frames from FIRST to the end, over all channels: FIRST 7000 in a mono file of
  // 8000 frames gives 1000 values.
  std::vector<float> samples(static_cast<size_t>((info.frames - static_cast<sf_count_t>(first)) * info.channels));
  samples.resize(static_cast<size_t>(sf_readf_float(sound, samples.data(), info.frames) * info.channels));
  sf_close(sound);
  return samples;
}

// Equal lengths, then each sample within 1e-4. A 16-bit step is 1/32768, about 0.00003, so roughly
// three steps of rounding pass while a shift of the sound by a frame does not for the tones used
// here.
bool sameSamples(const std::vector<float>& played, const std::vector<float>& expected)
{
  if (played.size() != expected.size())
    return false;
  for (size_t i = 0; i < played.size(); ++i) {
    if (std::abs(played[i] - expected[i]) > 1e-4f)
      return false;
  }
  return true;
}


// Mono 16-bit WAVE written by libsndfile: SECONDS of a sine of FREQUENCY at
// AMPLITUDE (0 for silence) at RATE.
void writeSine(const std::filesystem::path& path, double seconds, double frequency, double amplitude, int rate = 8000,
               int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // A failed QVERIFY in a helper returns from the helper only. The calling test runs on, already
  // marked as failed.
  QVERIFY(file != nullptr);
  // The product is cut to whole frames: 0.5 s at 8000 Hz gives 4000.
  const auto frames = static_cast<size_t>(seconds * rate);
  std::vector<double> samples(frames);
  for (size_t i = 0; i < frames; ++i)
    samples[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
  QCOMPARE(sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames)), static_cast<sf_count_t>(frames));
  // Closing completes the header and flushes the data, so the file may be read only after this.
  sf_close(file);
}

// The page the window shows, as plain text, and the page of ENTRY.
QString shownPage(const ClinicMainWindow& window)
{
  return window.entryDetails()->toPlainText();
}

// Sends the entry's HTML through a document of its own, so that it loses its markup just as the
// shown page does and the two texts can be compared. An entry without details gives an empty page.
QString pageOf(const ChartEntry& entry)
{
  QTextDocument document;
  document.setHtml(QString::fromStdString(entry.details().value_or(std::string())));
  return document.toPlainText();
}

// Gives the first row whose title starts with PREFIX, or -1. Since titles carry more than the
// chunk ID, a prefix is enough; callers that index the chart with the result rely on the row being
// there.
int rowTitled(const Chart& chart, std::string_view prefix)
{
  for (size_t i = 0; i < chart.size(); ++i) {
    if (chart[i]->plainTitle().starts_with(prefix))
      return static_cast<int>(i);
  }
  return -1;
}

// fmt, a 1-byte chunk with its pad byte, and 100,000 bytes of silence.
ByteList wavWithATinyChunk()
{
  return RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("tiny", {7}).chunk("data", ByteList(100000, 0));
}


// Mono 16-bit WAVE of SECONDS: a 400 Hz tone that swells and dies away every
// 0.8 s, as phrases do, loudest at 0.4 s, 1.2 s, ...
ByteList swellingTone(double seconds, int rate = 8000)
{
  Bytes sound;
  for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Half a sine wave per 0.8 s: 0 at t = 0, 1 at 0.4 s, 0 again at 0.8 s. Its square is used
    // below, so the sign of every second half wave does not matter.
    const double swell = std::sin(std::numbers::pi * t / 0.8);
    // Rounded to a signed 16-bit value first and then reinterpreted as unsigned, which keeps the
    // two's complement bits: -1 is written as FF FF.
    sound.u16le(static_cast<uint16_t>(static_cast<int16_t>(std::lround(
        20000 * swell * swell * std::sin(2.0 * std::numbers::pi * 400 * t)))));
  }
  return RIFFFile().chunk("fmt ", fmtPCM(1, static_cast<uint32_t>(rate), 16)).chunk("data", sound.data());
}

}  // namespace

// The fixture holds one folder and one window per test. The members' order matters: the settings
// are redirected before a window can exist, and the window, declared last, is destroyed before the
// record its dialogs write to.
class ChartViewsTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void opensOnTheFirstFinding();
  void opensACleanFileOnItsSummary();
  void readmissionKeepsTheSelectedRowWhileItExists();
  void recentFilesListTheLastTen();
  void mapSegmentsFollowTheChunks();
  void mapFillsTheGapsWithAudioAndStrayBytes();
  void mapClicksSelectRowsAndSelectionHighlightsSegments();
  void byteViewShowsOffsetsHexAndText();
  void byteViewNamesTheFieldUnderTheCursor();
  void byteViewReadsAtMostItsLimit();
  void byteViewMarksTheBytesATreatmentPatches();
  void waveformOfASine();
  void waveformOfSilence();
  void waveformOfARecordingCutOffBeforeItsSizes();
  void waveformOfAnEncodingItCannotRead();
  void waveformOfRIFX();
  void comparisonMarksTheBytesTheRepairChanged();
  void deepCheckJoinsTheChartAfterAdmission();
  void deepCheckMarksLostSectorsOnTheWaveform();
  void deepCheckIsCancelledByCancelAndByTheNextFile();
  void comparisonShowsBothFingerprints();
  void everyContainerHasAnIconOfItsOwn();
  void waveformZoomsToSingleSamples();
  void waveformSelectionShowsItsBytes();
  void playsTheSamplesOfTheFileAndSeeks();
  void playsAFileWhoseHeaderIsDamaged();
  void playIsDisabledWithoutAnOutput();
  void customViewsTakeTheKeyboardAndAreNamed();
  void countsOfOneAreSingular();

private:
  // Writes BYTES under NAME in the test's folder and admits the file. The result refers to the
  // clinic's own chart, so it shows the new rows after a later admission, while row numbers taken
  // from it earlier may no longer fit.
  const Chart& admit(const std::string& name, const ByteList& bytes)
  {
    window_->admitPatient(folder_->write(name, bytes));
    return window_->clinic().chart();
  }

  TemporarySettings settings_;
  std::unique_ptr<TemporaryFolder> folder_;
  RecordingDialogs::Record record_;
  std::unique_ptr<ClinicMainWindow> window_;
};

// Runs before each test. The settings folder lives as long as the whole test object, so the recent
// files of the test before must be cleared here. The fixed window size gives the geometry checks
// on the map and the waveform a known width to work in, and they need the window to be exposed.
void ChartViewsTest::init()
{
  folder_ = std::make_unique<TemporaryFolder>();
  record_ = {};
  window_ = std::make_unique<ClinicMainWindow>();
  window_->setDialogs(std::make_unique<RecordingDialogs>(record_));
  window_->recentFiles()->clear();
  window_->resize(1280, 800);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void ChartViewsTest::cleanup()
{
  // The window goes first, so that none of its views or passes is left working on a file of a
  // folder already removed.
  window_.reset();
  folder_.reset();
}

void ChartViewsTest::opensOnTheFirstFinding()
{
  const Chart& chart = admit("short.au", auFileWithShortDataSize());
  // The same rule the window should follow, written out again: the first row that is a warning or
  // an error, not the gravest.
  const auto first = std::find_if(chart.begin(), chart.end(), [](const auto& entry) {
    return entry->level() == ChartEntryLevelWarning || entry->level() == ChartEntryLevelError;
  });
  QVERIFY(first != chart.end());
  QCOMPARE(window_->selectedRow(), static_cast<int>(first - chart.begin()));
  QCOMPARE(shownPage(*window_), pageOf(**first));
}

void ChartViewsTest::opensACleanFileOnItsSummary()
{
  // Written by libsndfile rather than put together by hand, so that the file is well formed and no
  // finding takes the place of the summary.
  const auto file = *folder_ / "sine.wav";
  writeSine(file, 0.5, 400, 0.5);
  window_->admitPatient(file);
  const Chart& chart = window_->clinic().chart();
  QVERIFY(window_->selectedRow() >= 0);
  QCOMPARE(chart[static_cast<size_t>(window_->selectedRow())]->kind(), std::string_view("summary"));
}

void ChartViewsTest::readmissionKeepsTheSelectedRowWhileItExists()
{
  // Two versions of one recording that differ only in a LIST chunk. They are admitted under the
  // same name, so the path stays the same while the rows change.
  const ByteList withList = RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("LIST", ByteList(4, 'a')).chunk("data", ByteList(8, 0));
  const ByteList withoutList = RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", ByteList(8, 0));
  const Chart& chart = admit("take.wav", withList);
  const int list = rowTitled(chart, "LIST");
  QVERIFY(list >= 0);
  window_->selectRow(list);

  // The same path and the same rows: the selection the user made must survive, not fall back to
  // the summary.
  admit("take.wav", withList);
  QCOMPARE(window_->selectedRow(), list);

  // The row is gone: the rule for a new admission.
  admit("take.wav", withoutList);
  QCOMPARE(chart[static_cast<size_t>(window_->selectedRow())]->kind(), std::string_view("summary"));

  // Another file does not keep the row of the one before.
  const int fmt = rowTitled(chart, "fmt ");
  window_->selectRow(fmt);
  // This file has an "fmt " row too, so a window that kept the selection by title alone would stay
  // on it. The changed path must bring back the rule for new admissions.
  admit("other.wav", withList);
  QCOMPARE(chart[static_cast<size_t>(window_->selectedRow())]->kind(), std::string_view("summary"));
}

void ChartViewsTest::recentFilesListTheLastTen()
{
  const ByteList file = RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", ByteList(8, 0));
  // Takes 0 to 11 are admitted in turn, and the list keeps 11 down to 2. Admitting take 3 again
  // moves it up without pushing another out, which leaves 3, 11, 10, 9, 8, 7, 6, 5, 4, 2.
  for (int i = 0; i < 12; ++i)
    admit("take " + std::to_string(i) + ".wav", file);
  admit("take 3.wav", file);  // again: it moves to the top

  const QStringList files = window_->recentFiles()->files();
  QCOMPARE(files.size(), RecentFiles::kMostFiles);
  QVERIFY(files.front().endsWith(QStringLiteral("take 3.wav")));
  QVERIFY(files[1].endsWith(QStringLiteral("take 11.wav")));
  QVERIFY(files.back().endsWith(QStringLiteral("take 2.wav")));
  // A file admitted twice is listed once.
  QCOMPARE(files.count(files.front()), 1);

  // Kept in the settings: a new window lists the same files.
  ClinicMainWindow other;
  QCOMPARE(other.recentFiles()->files(), files);

  // Choosing an item admits its file.
  const QList<QAction*> items = window_->recentMenu()->actions();
  // The files come first in the menu, in the list's order, and at least one other item follows
  // them. Index 2 is therefore take 10, after takes 3 and 11.
  QVERIFY(items.size() > RecentFiles::kMostFiles);
  QVERIFY(items[2]->text().endsWith(QStringLiteral("take 10.wav")));
  items[2]->trigger();
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "take 10.wav");
}

void ChartViewsTest::mapSegmentsFollowTheChunks()
{
  const Chart& chart = admit("tiny.wav", wavWithATinyChunk());
  const int fmt = rowTitled(chart, "fmt ");
  const int tiny = rowTitled(chart, "tiny");
  const int data = rowTitled(chart, "data");
  using Content = ChunkMapSegment::Content;
  // The offsets add up from the file: 12 bytes of RIFF header, 8 + 16 for "fmt ", 8 + 1 + 1 pad
  // for "tiny", and 8 + 100,000 for "data", which ends at 100,054. Row -1 marks bytes that belong
  // to no row.
  const std::vector<ChunkMapSegment> expected = {
      {{0, 12}, Content::containerHeader, -1, 0},
      {{12, 8}, Content::chunkHeader, fmt, 0},
      {{20, 16}, Content::data, fmt, 0},
      {{36, 8}, Content::chunkHeader, tiny, 0},
      {{44, 1}, Content::data, tiny, 0},
      {{45, 1}, Content::pad, tiny, 0},
      {{46, 8}, Content::chunkHeader, data, 0},
      {{54, 100000}, Content::data, data, 0},
  };
  const ChunkMapView& map = *window_->chunkMap();
  QCOMPARE(map.segments().size(), expected.size());
  // Range, content and row are compared one by one, so a failure names the value that differs.
  for (size_t i = 0; i < expected.size(); ++i) {
    QCOMPARE(map.segments()[i].range, expected[i].range);
    QCOMPARE(map.segments()[i].content, expected[i].content);
    QCOMPARE(map.segments()[i].row, expected[i].row);
  }
  // The 1-byte chunk stays visible beside 100,000 bytes; the strip is to scale otherwise.
  for (size_t i = 0; i < expected.size(); ++i)
    QVERIFY(map.segmentRect(i).width() >= ChunkMapView::kMinimumSegmentWidth - 1e-9);
  // The last segment holds nearly the whole file. The allowance, twice the minimum width for eight
  // segments, leaves room for the small ones that are drawn wider than their share.
  QVERIFY(map.segmentRect(7).width() > 0.9 * map.width() - 2 * 8 * ChunkMapView::kMinimumSegmentWidth);
  // Hovering names the part and gives its offsets.
  const QString hover = map.hoverText(map.segmentRect(4).center().x());
  // Segment 4 is the one data byte of "tiny", at offset 44, which is 0x2C.
  QVERIFY2(hover.contains(QStringLiteral("0x2C")), qPrintable(hover));
}

void ChartViewsTest::mapFillsTheGapsWithAudioAndStrayBytes()
{
  using Content = ChunkMapSegment::Content;
  // Makes a chart row by hand. A region gives the offset, the header's length and the data's
  // length first: {12, 8, 4, 0} covers a header at 12 to 20 and data at 20 to 24. Without a region
  // the row covers no bytes and must get no segment.
  const auto row = [](std::optional<FileRegion> region, uint32_t level = ChartEntryLevelNormal) {
    auto entry = ChartEntry::entry();
    if (region)
      entry->setRegion(*region);
    entry->setLevel(level);
    return entry;
  };
  // These cases call chunkMapSegments directly, without a window, so that charts and lengths can
  // be combined that would be awkward to build as files.
  struct Case {
    const char* name;
    Chart chart;
    uint64_t fileLength;
    AudioFacts audio;
    std::vector<ChunkMapSegment> expected;
  };
  // Audio from 24 to 124. In the file of 130 bytes below, the 6 bytes after it belong to nothing
  // and are stray.
  AudioFacts auAudio;
  auAudio.audioOffset = 24;
  auAudio.audioLength = 100;
  // In each case the expected segments follow one another from 0 to the file's length without gap
  // or overlap. The region that claims 1000 bytes at 20 is cut to 20 bytes, since its file ends at
  // 40.
  const std::vector<Case> cases = {
      {"bytes between chunks and after the last are stray",
       {row(FileRegion{12, 8, 4, 0}), row(FileRegion{30, 8, 2, 0})}, 50, {},
       {{{0, 12}, Content::containerHeader, -1, 0}, {{12, 8}, Content::chunkHeader, 0, 0}, {{20, 4}, Content::data, 0, 0},
        {{24, 6}, Content::stray, -1, 0}, {{30, 8}, Content::chunkHeader, 1, 0}, {{38, 2}, Content::data, 1, 0},
        {{40, 10}, Content::stray, -1, 0}}},
      {"audio no row covers, and stray bytes past it",
       {row(std::nullopt), row(FileRegion{0, 24, 0, 0})}, 130, auAudio,
       {{{0, 24}, Content::chunkHeader, 1, 0}, {{24, 100}, Content::audio, -1, 0}, {{124, 6}, Content::stray, -1, 0}}},
      {"a finding keeps its level; a region past the end is cut",
       {row(FileRegion{12, 8, 1000, 0}, ChartEntryLevelError)}, 40, {},
       {{{0, 12}, Content::containerHeader, -1, 0}, {{12, 8}, Content::chunkHeader, 0, ChartEntryLevelError},
        {{20, 20}, Content::data, 0, ChartEntryLevelError}}},
      {"no rows: the whole file is the header", {}, 10, {}, {{{0, 10}, Content::containerHeader, -1, 0}}},
  };
  // Compares whole segments, the level included, and names the case on failure.
  for (const Case& c : cases)
    QVERIFY2(chunkMapSegments(c.chart, c.fileLength, c.audio) == c.expected, c.name);
}

void ChartViewsTest::mapClicksSelectRowsAndSelectionHighlightsSegments()
{
  const Chart& chart = admit("tiny.wav", wavWithATinyChunk());
  ChunkMapView* map = window_->chunkMap();
  const int tiny = rowTitled(chart, "tiny");
  const int data = rowTitled(chart, "data");

  // Segment 4 is the data of "tiny" and segment 7 that of "data", in the order
  // mapSegmentsFollowTheChunks lists. The click must reach the window's selection, the map's
  // highlight and the page alike.
  QTest::mouseClick(map, Qt::LeftButton, {}, map->segmentRect(4).center().toPoint());
  QCOMPARE(window_->selectedRow(), tiny);
  QCOMPARE(map->selectedRow(), tiny);
  QCOMPARE(shownPage(*window_), pageOf(*chart[static_cast<size_t>(tiny)]));

  QTest::mouseClick(map, Qt::LeftButton, {}, map->segmentRect(7).center().toPoint());
  QCOMPARE(window_->selectedRow(), data);

  // The file header belongs to no row: a click there changes nothing.
  QTest::mouseClick(map, Qt::LeftButton, {}, map->segmentRect(0).center().toPoint());
  QCOMPARE(window_->selectedRow(), data);

  // The other direction: a row chosen in the table is highlighted on the map.
  window_->chartTable()->setCurrentIndex(window_->chartModel()->index(rowTitled(chart, "fmt "), 0));
  QCOMPARE(map->selectedRow(), rowTitled(chart, "fmt "));
}

void ChartViewsTest::byteViewShowsOffsetsHexAndText()
{
  const Chart& chart = admit("tiny.wav", wavWithATinyChunk());
  window_->selectRow(rowTitled(chart, "fmt "));
  const ByteView& view = *window_->inspector()->byteView();
  // The view starts at the chunk's header, not at its data: 8 bytes of header and 16 of format
  // from offset 12 make 24 bytes, or two lines of 16 and 8.
  QCOMPARE(view.shownStart(), uint64_t{12});
  QCOMPARE(view.shownBytes().size(), qsizetype{24});
  const QStringList lines = view.text()->toPlainText().split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 2);
  // The numbers are little-endian: the sample rate 8000 is 0x1F40 and stands as 40 1F 00 00. Bytes
  // that are not printable appear as dots.
  QCOMPARE(lines[0], QStringLiteral("000000000C  66 6D 74 20 10 00 00 00  01 00 01 00 40 1F 00 00  fmt ........@..."));
  // The second line starts at 12 + 16 = 28, or 0x1C. Its missing bytes are filled with spaces so
  // that the text column stays in place.
  QCOMPARE(lines[1], QStringLiteral("000000001C  80 3E 00 00 02 00 10 00                           .>......"));
}

void ChartViewsTest::byteViewNamesTheFieldUnderTheCursor()
{
  const Chart& chart = admit("tiny.wav", wavWithATinyChunk());
  window_->selectRow(rowTitled(chart, "fmt "));
  ByteView& view = *window_->inspector()->byteView();
  struct Case {
    uint64_t offset;
    const char* field;  // nullptr: no field there
  };
  // The format's fields start at 20, after the chunk's header: two bytes each for the compression
  // code and the channels, then four for the sample rate. Bits per sample takes the last two, 34
  // and 35. Offsets are tried at both ends of fields, where a lookup that is off by one would name
  // the neighbour.
  const Case cases[] = {
      {12, nullptr},              // the chunk ID
      {20, "Compression code"},   // the first byte of the first field
      {23, "Channels"},           // the last byte of a field
      {24, "Sample rate"},
      {35, "Bits per sample"},
  };
  for (const Case& c : cases) {
    view.moveCursorToOffset(c.offset);
    // Reading the offset back checks both directions of the mapping between file offsets and
    // places in the text.
    QCOMPARE(view.offsetAtCursor(), std::optional<uint64_t>(c.offset));
    if (c.field == nullptr) {
      QCOMPARE(view.highlightedField(), -1);
      QVERIFY(view.fieldLabel()->text().isEmpty());
    } else {
      // Checked before the label, so that a lookup that finds nothing is reported under the name
      // of the field.
      QVERIFY2(view.highlightedField() >= 0, c.field);
      QVERIFY2(view.fieldLabel()->text().startsWith(QString::fromUtf8(c.field)), qPrintable(view.fieldLabel()->text()));
      // The field's hex digits and characters are highlighted.
      QVERIFY(!view.text()->extraSelections().isEmpty());
    }
  }
}

void ChartViewsTest::byteViewReadsAtMostItsLimit()
{
  const Chart& chart = admit("tiny.wav", wavWithATinyChunk());
  window_->selectRow(rowTitled(chart, "data"));
  const ByteView& view = *window_->inspector()->byteView();
  // The chunk's header is at 46. With its 100,000 data bytes the chunk has 100,008, far more than
  // is shown, so the view must stop at its limit and give the full length in the caption.
  QCOMPARE(view.shownStart(), uint64_t{46});
  QCOMPARE(static_cast<uint64_t>(view.shownBytes().size()), ByteView::kMostBytes);
  // Whether the digits are grouped depends on the locale, so both spellings are accepted.
  QVERIFY(view.caption()->text().contains(QStringLiteral("100,008")) || view.caption()->text().contains(QStringLiteral("100008")));
}

void ChartViewsTest::byteViewMarksTheBytesATreatmentPatches()
{
  // The finding of the short data size is selected on admission; it has no
  // chunk of its own, so the view shows the line its treatments patch.
  admit("short.au", auFileWithShortDataSize());
  ByteView& view = *window_->inspector()->byteView();
  // The patched field lies at 8 to 11, inside the first line, so exactly the 16 bytes from 0 are
  // shown.
  QCOMPARE(view.shownStart(), uint64_t{0});
  QCOMPARE(view.shownBytes().size(), qsizetype{ByteView::kBytesPerLine});
  // The data size field, at 8, is what setting the data size writes.
  for (uint64_t offset : {8, 9, 10, 11})
    QVERIFY(view.isMarkedAsPatched(offset));
  // The bytes just before and just after the field must stay unmarked, as must the first byte of
  // the file.
  for (uint64_t offset : {0, 7, 12})
    QVERIFY(!view.isMarkedAsPatched(offset));
  view.moveCursorToOffset(9);
  const auto& treatments = window_->clinic().treatments();
  // The label at a patched byte should tell which treatment writes there. Any treatment that
  // patches data may be the one named; those without data treatments are left out.
  const bool named = std::any_of(treatments.begin(), treatments.end(), [&](const auto& treatment) {
    return !treatment->dataTreatments().empty() &&
           view.fieldLabel()->text().contains(QString::fromStdString(treatment->plainName()));
  });
  QVERIFY2(named, qPrintable(view.fieldLabel()->text()));
}

void ChartViewsTest::waveformOfASine()
{
  // Five minutes at 8000 Hz: each column is read in blocks spread over it.
  const auto file = *folder_ / "sine.wav";
  // 300 s at 8000 Hz are the 2,400,000 frames checked below.
  writeSine(file, 300, 400, 0.5);
  window_->admitPatient(file);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  const WaveformSummary& summary = view.summary();
  QVERIFY2(summary.failure.empty(), summary.failure.c_str());
  QCOMPARE(summary.frames, uint64_t{2'400'000});
  QCOMPARE(summary.channels.size(), size_t{1});
  QCOMPARE(summary.channels[0].size(), size_t{WaveformView::kColumns});
  // At 8000 Hz a 400 Hz period has 20 samples, and samples 5 and 15 fall exactly on the peaks. Any
  // run of 20 frames therefore reaches both 0.5 and -0.5, so every column must show the full
  // swing.
  for (const WaveformSummary::Column& column : summary.channels[0]) {
    QVERIFY(std::abs(column.maximum - 0.5f) < 0.01f);
    QVERIFY(std::abs(column.minimum + 0.5f) < 0.01f);
  }
  // The length is given in minutes, seconds and thousandths.
  QVERIFY2(view.caption()->text().startsWith(QStringLiteral("5:00.000")), qPrintable(view.caption()->text()));
}

void ChartViewsTest::waveformOfSilence()
{
  const auto file = *folder_ / "silence.wav";
  writeSine(file, 1, 400, 0.0);
  window_->admitPatient(file);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  // Silence is sound like any other: it must give a channel of flat columns, not a failure or an
  // empty summary.
  QVERIFY(view.summary().failure.empty());
  QCOMPARE(view.summary().channels.size(), size_t{1});
  for (const WaveformSummary::Column& column : view.summary().channels[0]) {
    QCOMPARE(column.minimum, 0.0f);
    QCOMPARE(column.maximum, 0.0f);
  }
}

void ChartViewsTest::waveformOfARecordingCutOffBeforeItsSizes()
{
  // The RIFF and data sizes a recorder writes last are zero: the headers
  // give the audio no bytes, and the lenient reader finds them.
  const auto file = *folder_ / "cut off.wav";
  writeSine(file, 30, 400, 0.5);
  ByteList bytes = TemporaryFolder::read(file);
  // Makes sure the header has the plain 44-byte layout, since the fills below write to fixed
  // offsets: the RIFF size at 4 and the data size at 40.
  QCOMPARE(std::string(bytes.begin() + 36, bytes.begin() + 40), std::string("data"));
  std::fill(bytes.begin() + 4, bytes.begin() + 8, 0);
  std::fill(bytes.begin() + 40, bytes.begin() + 44, 0);
  admit("cut off.wav", bytes);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  // All 30 s must be found, 30 * 8000 frames, although the size fields say there are none.
  QCOMPARE(view.summary().frames, uint64_t{240000});
  QCOMPARE(view.summary().channels.size(), size_t{1});
  // The sine reaches 0.5 each way; 0.45 leaves room for rounding but rules out silent columns,
  // such as a reader that stops early would leave.
  for (const WaveformSummary::Column& column : view.summary().channels[0])
    QVERIFY(column.maximum > 0.45f && column.minimum < -0.45f);
}

void ChartViewsTest::waveformOfAnEncodingItCannotRead()
{
  // IMA ADPCM (format tag 0x11): blocks libsndfile does not decode as raw data.
  ByteList fmt = fmtPCM(1, 8000, 4, 0x11);
  admit("adpcm.wav", RIFFFile().chunk("fmt ", fmt).chunk("data", ByteList(256, 0)));
  const WaveformView& view = *window_->inspector()->waveformView();
  // No wait is needed: for this encoding no reading is started, so the view is idle as soon as the
  // file is admitted.
  QVERIFY(!view.busy());
  QVERIFY(view.summary().channels.empty());
  // The caption names the encoding by its number in decimal: 0x11 is 17.
  QVERIFY2(view.caption()->text().contains(QStringLiteral("WAVE 17")), qPrintable(view.caption()->text()));
}

void ChartViewsTest::waveformOfRIFX()
{
  // libsndfile writes big-endian WAVE as RIFX: every number, the samples
  // included, big-endian. Read in the wrong order they would fill the lane.
  const auto file = *folder_ / "big-endian.wav";
  writeSine(file, 30, 400, 0.5, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG);
  const ByteList written = TemporaryFolder::read(file);
  // Confirms that libsndfile really wrote the big-endian form; with a plain RIFF file the test
  // would prove nothing about byte order.
  QCOMPARE(std::string(written.begin(), written.begin() + 4), std::string("RIFX"));
  window_->admitPatient(file);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  QVERIFY2(view.summary().failure.empty(), view.summary().failure.c_str());
  QCOMPARE(view.summary().frames, uint64_t{240000});
  QCOMPARE(view.summary().channels.size(), size_t{1});
  // Bounded on both sides: below 0.45 sound would be missing, and above 0.55 the bytes of the
  // samples would have been swapped, which throws values up to nearly full scale.
  for (const WaveformSummary::Column& column : view.summary().channels[0]) {
    QVERIFY(column.maximum > 0.45f && column.maximum < 0.55f);
    QVERIFY(column.minimum < -0.45f && column.minimum > -0.55f);
  }
}

void ChartViewsTest::comparisonMarksTheBytesTheRepairChanged()
{
  admit("short.au", auFileWithShortDataSize());
  // Before any repair there is nothing to compare, so the button is hidden.
  QVERIFY(window_->compareButton()->isHidden());
  record_.destinationAnswer = *folder_ / "short repaired.au";
  // The second single treatment sets the data size field at 8.
  QVERIFY(window_->repairButton(2)->isEnabled());
  // The destination was set beforehand because the click asks for it at once, through the
  // recording dialogs. The repair itself runs on and has to be waited for.
  window_->repairButton(2)->click();
  QTRY_VERIFY(!window_->clinic().repair().running());
  // After a repair the copy is the patient, which is what the comparison and its button rest on.
  QCOMPARE(window_->clinic().patientURL(), *folder_ / "short repaired.au");
  QVERIFY(!window_->compareButton()->isHidden());

  window_->compareButton()->click();
  auto* dialog = window_->findChild<RepairComparisonDialog*>();
  QVERIFY(dialog != nullptr);
  const FileComparison& comparison = dialog->comparison();
  QVERIFY(comparison.readable);
  QVERIFY(!comparison.differences.empty());
  // The data size field at 8 is among the changed bytes; the magic number is not.
  const auto covers = [&](uint64_t offset) {
    // True when one of the changed ranges contains OFFSET.
    return std::any_of(comparison.differences.begin(), comparison.differences.end(),
                       [offset](const ByteRange& range) { return range.contains(offset); });
  };
  // The size goes from 198 to 200, 0xC6 to 0xC8, and is big-endian, so only the lowest byte, at
  // 11, changes. The magic number at 0 and the sound at 100 stay as they were.
  QVERIFY(covers(11));
  QVERIFY(!covers(0));
  QVERIFY(!covers(100));
  QVERIFY(!dialog->originalMap()->segments().empty());
  QVERIFY(!dialog->copyMap()->segments().empty());
  // Both files with their sizes: the copy takes the two bytes the size field left out.
  QCOMPARE(dialog->originalCaption()->text(), QStringLiteral("Original: short.au, 224 bytes"));
  // Both files have 24 bytes of header and 200 of sound. The repair corrects a number and leaves
  // the length alone.
  QCOMPARE(dialog->copyCaption()->text(), QStringLiteral("Repaired copy: short repaired.au, 224 bytes"));
  // One byte of the size field (0xC6 to 0xC8) in one place.
  QCOMPARE(dialog->changesText()->text(), QStringLiteral("1 byte differs in 1 place."));
  // The copy plays: its 100 frames, as libsndfile reads them.
  MemoryAudioSink::Record record;
  dialog->setAudioSink(std::make_unique<MemoryAudioSink>(record));
  QVERIFY(dialog->playCopyButton()->isEnabled());
  dialog->playCopyButton()->click();
  QTRY_VERIFY(!dialog->copyPlayback()->playing());
  std::vector<float> copySamples = samplesFrom(*folder_ / "short repaired.au");
  // 200 bytes of 16-bit mono are 100 frames, one value each.
  QCOMPARE(record.samples.size(), size_t{100});
  QVERIFY(sameSamples(record.samples, copySamples));

  // Another file: nothing to compare.
  admit("other.au", auFileWithShortDataSize());
  QVERIFY(window_->compareButton()->isHidden());
}


void ChartViewsTest::deepCheckJoinsTheChartAfterAdmission()
{
  const auto file = *folder_ / "take.wav";
  writeSine(file, 2, 400, 0.5);
  window_->admitPatient(file);
  // The check starts with the admission and ends later; its result reaches the clinic through the
  // event loop.
  QTRY_VERIFY(window_->clinic().deepCheck().has_value());
  QVERIFY(!window_->deepPass()->running());
  QVERIFY(window_->inspector()->deepPassBar()->isHidden());
  const Chart& chart = window_->clinic().chart();
  QVERIFY(rowTitled(chart, QORLocalizedString("DeepCheck_fingerprint_title")) >= 0);
  // The check's rows are put in before the summary, which stays last.
  QCOMPARE(chart.back()->kind(), std::string_view("summary"));
  // The table must have followed the chart when the rows were added.
  QCOMPARE(window_->chartModel()->rowCount(), static_cast<int>(chart.size()));
  // An MD5 has 16 bytes, written as 32 hexadecimal digits.
  QCOMPARE(window_->clinic().deepCheck()->audioMD5Text().size(), size_t{32});
}

void ChartViewsTest::deepCheckMarksLostSectorsOnTheWaveform()
{
  // The swelling tone is at its loudest at 1.2 s, so a stretch of zeros there cannot be taken for
  // a pause in the music.
  ByteList bytes = swellingTone(2.0);
  // 1024 bytes lost at the first block boundary after 1.2 s.
  const size_t at = (44 + static_cast<size_t>(1.2 * 8000) * 2 + 511) / 512 * 512;
  // In numbers: 44 + 9600 * 2 is 19,244, and the next multiple of 512 is 19,456. The 1024 zeros
  // cover two whole blocks, or 512 frames from about 1.21 s on.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 1024, 0);
  admit("lost.wav", bytes);
  QTRY_VERIFY(window_->clinic().deepCheck().has_value());
  const int finding = rowTitled(window_->clinic().chart(), QORLocalizedString("DeepCheck_error_lostSectors_title"));
  QVERIFY(finding >= 0);
  QCOMPARE(window_->selectedRow(), finding);  // the clean summary gave way to the finding
  const WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  QCOMPARE(view.marks().size(), size_t{1});
  const double audioBytes = static_cast<double>(bytes.size() - 44);
  // Marks are fractions of the audio, not file offsets, so the header's 44 bytes come off first:
  // 19,412 of 32,000 is 0.606625.
  QVERIFY(std::abs(view.marks()[0].start - static_cast<double>(at - 44) / audioBytes) < 1e-9);
  QVERIFY(view.marks()[0].end > view.marks()[0].start);
}

void ChartViewsTest::deepCheckIsCancelledByCancelAndByTheNextFile()
{
  // Large enough to be read for a while: 60 s of 16-bit stereo at 48000 Hz.
  constexpr uint32_t kAudioBytes = 11520000;
  ByteList bytes = RIFFFile().chunk("fmt ", fmtPCM(2, 48000, 16)).chunk("data", ByteList(kAudioBytes, 0x11));
  const auto large = folder_->write("large.wav", bytes);
  window_->admitPatient(large);
  DeepPassBar& bar = *window_->inspector()->deepPassBar();
  // The pass may be over by now on a fast machine, so the bar and its button are tried only while
  // it runs.
  if (window_->deepPass()->running()) {
    QVERIFY(!bar.isHidden());
    bar.cancelButton()->click();
  }
  QVERIFY(!window_->deepPass()->running());
  QVERIFY(bar.isHidden());
  // Lets the event loop run for a moment, so that a result still on its way from the cancelled
  // pass would arrive and fail the next check.
  QTest::qWait(50);
  QVERIFY(!window_->clinic().deepCheck());

  // The next file: the pass of the one before gives way.
  window_->admitPatient(large);
  const auto other = *folder_ / "other.wav";
  writeSine(other, 1, 400, 0.5);
  // Admitted without waiting, so that the pass over the large file is normally still at work when
  // the next file takes its place.
  window_->admitPatient(other);
  QTRY_VERIFY(window_->clinic().deepCheck().has_value());
  QCOMPARE(window_->clinic().patientURL(), other);
}

void ChartViewsTest::comparisonShowsBothFingerprints()
{
  admit("short.au", auFileWithShortDataSize());
  QTRY_VERIFY(window_->clinic().deepCheck().has_value());
  // Kept as a copy, because after the repair the clinic's deep check is that of the repaired file.
  const std::string original = window_->clinic().deepCheck()->audioMD5Text();
  record_.destinationAnswer = *folder_ / "short repaired.au";
  window_->repairButton(2)->click();
  QTRY_VERIFY(!window_->clinic().repair().running());
  // The copy is the patient now and gets a check of its own. The dialog can show both fingerprints
  // only when that is finished.
  QTRY_VERIFY(window_->clinic().deepCheck().has_value());
  window_->compareButton()->click();
  auto* dialog = window_->findChild<RepairComparisonDialog*>();
  QVERIFY(dialog != nullptr);
  const QString text = dialog->fingerprintText()->text();
  QVERIFY2(text.contains(QString::fromStdString(original)), qPrintable(text));
  QVERIFY2(text.contains(QString::fromStdString(window_->clinic().deepCheck()->audioMD5Text())), qPrintable(text));
}

void ChartViewsTest::everyContainerHasAnIconOfItsOwn()
{
  struct Case {
    const char* name;
    ByteList bytes;
    FileContainer container;
  };
  const ByteList sound(400, 3);
  // Each file is built for the container it is expected to be recognised as; the expected value is
  // compared with what the clinic finds in the bytes.
  const Case cases[] = {
      {"take.wav", RIFFFile().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", sound), FileContainer::WAVE},
      {"take.w64", Wave64File().chunk("fmt ", fmtPCM(1, 8000, 16)).chunk("data", sound), FileContainer::Wave64},
      {"take.rf64", RF64File().fmt(1, 8000, 16).data(sound), FileContainer::RF64},
      {"take.bw64", RF64File("BW64").fmt(1, 8000, 16).data(sound), FileContainer::BW64},
      {"take.au", auFileWithShortDataSize(), FileContainer::AU},
  };
  // Collects the cache keys of the icons shown. A set drops duplicates, so two containers that
  // shared an icon would leave it smaller than the number of cases.
  std::set<qint64> icons;
  for (const Case& test : cases) {
    admit(test.name, test.bytes);
    QCOMPARE(window_->clinic().audioFacts().container, std::optional<FileContainer>(test.container));
    const QIcon& shown = window_->iconView()->icon();
    // Equal keys mean the very same icon, not one that looks like it, so AudioFileIcon::of must
    // give one icon per container on each call.
    QCOMPARE(shown.cacheKey(), AudioFileIcon::of(test.container).cacheKey());
    QVERIFY(!shown.pixmap(64).isNull());
    icons.insert(shown.cacheKey());
  }
  QCOMPARE(icons.size(), std::size(cases));
  // Containers without a file in the cases above are checked for a label only.
  for (const FileContainer container : {FileContainer::RIFX, FileContainer::AIFF, FileContainer::AIFFC, FileContainer::CAF})
    QVERIFY(!AudioFileIcon::label(container).isEmpty());
}

void ChartViewsTest::countsOfOneAreSingular()
{
  // A file of one byte: too short for any format.
  admit("one.wav", ByteList{0x52});
  // The ending is compared with its brackets, since "1 byte" alone would also be found in "(1
  // bytes)".
  QVERIFY2(window_->patientSizeText()->text().endsWith(QStringLiteral("(1 byte)")),
           qPrintable(window_->patientSizeText()->text()));
  admit("two.wav", ByteList{0x52, 0x49});
  QVERIFY(window_->patientSizeText()->text().endsWith(QStringLiteral("(2 bytes)")));
}

void ChartViewsTest::waveformZoomsToSingleSamples()
{
  const auto file = *folder_ / "sine.wav";
  writeSine(file, 1, 440, 0.8);
  window_->admitPatient(file);
  // Brings the waveform's page to the front, so that its plot is laid out and can take the focus
  // and the keys.
  window_->inspector()->setCurrentIndex(2);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  QCOMPARE(view.shownFrames(), uint64_t{8000});
  QVERIFY(!view.zoomed());
  QVERIFY(!view.fitButton()->isEnabled());

  // Ctrl and the wheel zoom about the pointer; the wheel alone does not.
  QWidget& plot = *view.plot();
  // Sends a wheel event at the middle of the plot. It is built by hand because a modifier must go
  // with it; 120 is one notch of a common wheel.
  const auto wheel = [&plot](Qt::KeyboardModifiers modifiers, int delta) {
    QWheelEvent event(QPointF(plot.width() / 2.0, 10), plot.mapToGlobal(QPointF(plot.width() / 2.0, 10)), {},
                      QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&plot, &event);
  };
  wheel(Qt::NoModifier, 120);
  QCOMPARE(view.shownFrames(), uint64_t{8000});
  wheel(Qt::ControlModifier, 120);
  QCOMPARE(view.shownFrames(), uint64_t{4000});
  // Zooming in halves the frames shown and keeps the one under the pointer in place: frame 4000
  // stays in the middle of 4000 frames, which then begin at 2000.
  QCOMPARE(view.firstFrame(), uint64_t{2000});
  QVERIFY(view.fitButton()->isEnabled());

  // The keys, down to the fewest frames: each column is one sample of the file.
  plot.setFocus();
  for (int i = 0; i < 16; ++i)
    QTest::keyClick(&plot, Qt::Key_Plus);
  // Halving 4000 sixteen times would go below one frame, so the presses are sure to run into the
  // limit, and those after it must change nothing.
  QCOMPARE(view.shownFrames(), WaveformView::kFewestFramesShown);
  QVERIFY(!view.zoomInButton()->isEnabled());
  QTest::keyClick(&plot, Qt::Key_Right);
  // Read after the key has moved the view, so the samples below are fetched from the place that is
  // really shown.
  const uint64_t first = view.firstFrame();
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  QVERIFY(sound != nullptr);
  std::vector<float> samples(WaveformView::kFewestFramesShown);
  sf_seek(sound, static_cast<sf_count_t>(first), SEEK_SET);
  sf_readf_float(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(sound);
  const WaveformSummary& shown = view.shownSummary();
  QCOMPARE(shown.channels.size(), size_t{1});
  // At this zoom there are as many columns as frames, and no longer a fixed number of them.
  QCOMPARE(shown.channels[0].size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // A column of a single sample has the same lowest and highest value.
    QCOMPARE(shown.channels[0][i].minimum, shown.channels[0][i].maximum);
    QVERIFY(std::abs(shown.channels[0][i].maximum - samples[i]) < 1e-4f);
  }
  // Zooming out and fitting show the whole sound again.
  QTest::keyClick(&plot, Qt::Key_Minus);
  QCOMPARE(view.shownFrames(), 2 * WaveformView::kFewestFramesShown);
  view.fitButton()->click();
  QCOMPARE(view.shownFrames(), uint64_t{8000});
  QCOMPARE(view.firstFrame(), uint64_t{0});
  // The addresses are compared: with the whole sound in view, the shown summary is the full one
  // itself and no separate detail.
  QCOMPARE(&view.shownSummary(), &view.summary());
  QVERIFY(!plot.accessibleName().isEmpty());
  QVERIFY(!plot.accessibleDescription().isEmpty());
}

void ChartViewsTest::waveformSelectionShowsItsBytes()
{
  const auto file = *folder_ / "sine.wav";
  writeSine(file, 1, 440, 0.8);
  window_->admitPatient(file);
  window_->inspector()->setCurrentIndex(2);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  QWidget& plot = *view.plot();
  // Sends mouse events with fractional positions and with the buttons held at that moment. A
  // release carries NoButton there, because Qt reports the state after the event.
  const auto send = [&plot](QEvent::Type type, double x, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(x, 10), plot.mapToGlobal(QPointF(x, 10)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&plot, &event);
  };
  // A drag across the second quarter.
  const double width = plot.width();
  // Pressed at a quarter of the width, frame 2000 of 8000, and released at the half, frame 4000.
  // The move between them makes it a drag and not a click.
  send(QEvent::MouseButtonPress, width / 4, Qt::LeftButton);
  send(QEvent::MouseMove, width / 3, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, width / 2, Qt::NoButton);
  QVERIFY(view.selection().has_value());
  // A pixel spans 8000 / width frames, so the start may be off by that much and one for rounding:
  // 9 frames at a width of 1000. The length has two such ends and gets twice the tolerance.
  QVERIFY(std::abs(static_cast<double>(view.selection()->first) - 2000.0) < 8000.0 / width + 1);
  QVERIFY(std::abs(static_cast<double>(view.selection()->frames) - 2000.0) < 2 * 8000.0 / width + 2);
  // 16-bit mono after a 44-byte header: two bytes a frame.
  const std::optional<ByteRange> bytes = view.selectedBytes();
  QVERIFY(bytes.has_value());
  // A selection that starts at frame 2000 starts at byte 44 + 4000 = 4044.
  QCOMPARE(bytes->start, 44 + 2 * view.selection()->first);
  QCOMPARE(bytes->length, 2 * view.selection()->frames);
  ByteView& byteView = *window_->inspector()->byteView();
  // The byte view follows the selection by itself; nothing here tells it to.
  QCOMPARE(byteView.shownStart(), bytes->start);

  // Selected exactly, past the end: cut at the sound's end.
  view.select(7990, 100);
  // Frames 7990 to 7999 are all that is left of 8000, so 10 of the 100 are taken, which are the 20
  // bytes checked below.
  QCOMPARE(view.selection()->frames, uint64_t{10});
  QCOMPARE(byteView.shownStart(), uint64_t{44 + 2 * 7990});
  QCOMPARE(view.selectedBytes()->length, uint64_t{20});
}


void ChartViewsTest::playsTheSamplesOfTheFileAndSeeks()
{
  const auto file = *folder_ / "sine.wav";
  writeSine(file, 1, 440, 0.8);
  window_->admitPatient(file);
  window_->inspector()->setCurrentIndex(2);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  MemoryAudioSink::Record record;
  // The sink keeps the samples in memory, so the test needs no audio device and can compare what
  // was played.
  view.setAudioSink(std::make_unique<MemoryAudioSink>(record));
  QVERIFY(view.playButton()->isEnabled());
  Playback& playback = *view.playback();

  // The space bar plays, wherever the focus is; the whole sound reaches the sink.
  window_->chartTable()->setFocus();
  // The key goes to the table on purpose: the space bar must start the sound from there and not be
  // used up by the list.
  QTest::keyClick(window_->chartTable(), Qt::Key_Space);
  QVERIFY(playback.playing());
  QCOMPARE(view.playButton()->text(), QStringLiteral("Pause"));
  // Playback stops by itself at the end of the sound, after the last frames have gone to the sink.
  QTRY_VERIFY(!playback.playing());
  QCOMPARE(record.rate, 8000);
  QCOMPARE(record.channels, 1);
  QVERIFY(sameSamples(record.samples, samplesFrom(file)));

  // A click on the waveform moves the playhead; playing goes on from there.
  QWidget& plot = *view.plot();
  // Three quarters of the way along 8000 frames is frame 6000.
  const double x = plot.width() * 0.75;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 10), plot.mapToGlobal(QPointF(x, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&plot, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 10), plot.mapToGlobal(QPointF(x, 10)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&plot, &release);
  // Pressing and releasing at one place moves the playhead and must leave no selection behind.
  QVERIFY(!view.selection());
  // Noted before playing, which moves the position on. The samples expected below start at this
  // very frame, not at the ideal 6000.
  const uint64_t clicked = playback.position();
  QVERIFY(std::abs(static_cast<double>(clicked) - 6000.0) < 8000.0 / plot.width() + 1);
  record.samples.clear();
  view.playButton()->click();
  QTRY_VERIFY(!playback.playing());
  QVERIFY(sameSamples(record.samples, samplesFrom(file, clicked)));

  // Pause keeps the place; seeking while playing starts the sink anew there.
  record.samples.clear();
  playback.seek(0);
  playback.play();
  // Paused before the event loop runs again, so only the feed that play itself makes has reached
  // the sink.
  playback.pause();
  const uint64_t paused = playback.position();
  QCOMPARE(paused, uint64_t{1000});  // one feed of the sink's room
  playback.play();
  // Playing again has fed frames 1000 to 2000 at once, before the seek. The record should then go
  // on with 7000 to 8000, which makes 3000 samples in all.
  playback.seek(7000);
  QTRY_VERIFY(!playback.playing());
  std::vector<float> expected = samplesFrom(file);
  expected.resize(2000);  // 0 to 1000, then 1000 to 2000 before the seek
  const std::vector<float> tail = samplesFrom(file, 7000);
  expected.insert(expected.end(), tail.begin(), tail.end());
  QVERIFY(sameSamples(record.samples, expected));

  // A new file stops the sound.
  playback.play();
  // Even the same file counts as new here: its admission must end the playback that is under way.
  window_->admitPatient(file);
  QVERIFY(!playback.playing());
}

void ChartViewsTest::playsAFileWhoseHeaderIsDamaged()
{
  const auto file = *folder_ / "sine.wav";
  writeSine(file, 1, 440, 0.8);
  // Taken while the header is whole, as the reference for what the damaged file should still play.
  const std::vector<float> sound = samplesFrom(file);
  // Cut off by a power loss: the RIFF and data sizes never written.
  {
    // Opening for both reading and writing keeps the contents; for writing alone the file would be
    // emptied. The enclosing block closes the stream, so the zeros are in the file before it is
    // admitted.
    std::fstream damaged(file, std::ios::in | std::ios::out | std::ios::binary);
    damaged.seekp(4);
    damaged.write("\0\0\0\0", 4);
    damaged.seekp(40);
    damaged.write("\0\0\0\0", 4);
  }
  window_->admitPatient(file);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  MemoryAudioSink::Record record;
  view.setAudioSink(std::make_unique<MemoryAudioSink>(record));
  view.playButton()->click();
  QTRY_VERIFY(!view.playback()->playing());
  // All 8000 samples must come, in place and unchanged, although both sizes say there are none.
  QVERIFY(sameSamples(record.samples, sound));
}

void ChartViewsTest::playIsDisabledWithoutAnOutput()
{
  const auto file = *folder_ / "sine.wav";
  writeSine(file, 1, 440, 0.8);
  window_->admitPatient(file);
  WaveformView& view = *window_->inspector()->waveformView();
  QTRY_VERIFY(!view.busy());
  MemoryAudioSink::Record record;
  // The false makes a sink that has no output. The view must take this from the sink when it is
  // set, before anyone tries to play.
  view.setAudioSink(std::make_unique<MemoryAudioSink>(record, false));
  QVERIFY(!view.playButton()->isEnabled());
  QCOMPARE(view.playButton()->toolTip(), QStringLiteral("no output here"));
  QTest::keyClick(window_->chartTable(), Qt::Key_Space);
  QVERIFY(!view.playback()->playing());
  // The space bar works apart from the button, so disabling the button is not enough: the sink
  // must never have been started.
  QCOMPARE(record.starts, 0);
}

void ChartViewsTest::customViewsTakeTheKeyboardAndAreNamed()
{
  admit("take.wav", RIFFFile()
                        .chunk("fmt ", fmtPCM(1, 8000, 16))
                        .chunk("JUNK", ByteList(32, 0))
                        .chunk("data", ByteList(400, 3)));
  ChunkMapView& map = *window_->chunkMap();
  QCOMPARE(map.focusPolicy(), Qt::StrongFocus);
  map.setFocus();
  // The rows the map shows, in file order; the arrows walk them.
  std::vector<int> rows;
  // A chunk has one segment for its header and another for its data, both with the same row, so
  // each row is taken only once. Segments without a row are skipped, as the arrows have nothing to
  // select there.
  for (const ChunkMapSegment& segment : map.segments()) {
    if (segment.row >= 0 && std::find(rows.begin(), rows.end(), segment.row) == rows.end())
      rows.push_back(segment.row);
  }
  QVERIFY(rows.size() >= 2);
  // Home and End go to the first and the last row; Right and Left step by one row, not by one
  // segment.
  QTest::keyClick(&map, Qt::Key_Home);
  QCOMPARE(window_->selectedRow(), rows.front());
  QTest::keyClick(&map, Qt::Key_Right);
  QCOMPARE(window_->selectedRow(), rows[1]);
  QCOMPARE(map.selectedRow(), rows[1]);
  QTest::keyClick(&map, Qt::Key_Left);
  QCOMPARE(window_->selectedRow(), rows.front());
  QTest::keyClick(&map, Qt::Key_End);
  QCOMPARE(window_->selectedRow(), rows.back());

  // The three views that show a file as a drawing or as raw text. Each needs a name and a
  // description for screen readers and must be reachable with the Tab key.
  for (QWidget* view : {static_cast<QWidget*>(&map), static_cast<QWidget*>(window_->inspector()->byteView()->text()),
                        window_->inspector()->waveformView()->plot()}) {
    QVERIFY(!view->accessibleName().isEmpty());
    QVERIFY(!view->accessibleDescription().isEmpty());
    QVERIFY(view->focusPolicy() & Qt::TabFocus);
  }
}

}  // namespace auscult::test

// Creates the QApplication before the test object, so the fixture's members are constructed with
// an application in place.
QTEST_MAIN(auscult::test::ChartViewsTest)
#include "ChartViewsTest.moc"
