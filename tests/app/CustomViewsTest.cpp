/*
 * Tests the main window's custom-drawn parts: the area that takes a dropped file, the styling of
 * chart rows, and the header's background. Events are built by hand and sent straight to a widget,
 * so the outcome can be checked on the next line without a real drag. Drops are followed through
 * to the admitted patient and the chart's rows, while row styling is checked on entries made here,
 * by itself and through the delegate. Painted results are judged by pixel sums or sampled pixels.
 * A new folder, dialog record and window come before each test or data row.
 */
#include "chart/NoteChartEntry.h"
#include "AppTestSupport.h"
#include "app/ChartEntryTableView.h"
#include "app/ChartModel.h"
#include "app/ClinicMainWindow.h"
#include "app/HeaderBackgroundView.h"
#include "app/IconView.h"
#include "chart/ErrorChartEntry.h"
#include "platform/QORLocalizedString.h"
#include "support/TemporaryFolder.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace auscult::test {
namespace {

// A plain row that has a page, as chunk rows do.
class PagedEntry : public ChartEntry {
public:
  // Having a page matters to the image alone: at level 0 or 2 a row with a page gets the "entry"
  // image and one without gets none.
  bool hasDetails() const override { return true; }
  std::optional<std::string> details() const override { return "<p>page</p>"; }
};

std::shared_ptr<ChartEntry> makeEntry(uint32_t level, bool indented, bool paged, const std::string& title = "Row")
{
  std::shared_ptr<ChartEntry> entry = paged ? std::make_shared<PagedEntry>() : ChartEntry::entry();
  entry->setLevel(level);
  entry->setIndented(indented);
  entry->setTitle(LocalizedText(title));
  return entry;
}

// Exposes the delegate's per-row styling.
class TestedDelegate : public ChartEntryTableView {
public:
  using ChartEntryTableView::initStyleOption;
};

// The caller owns the result; the tests hold it in a unique_ptr because neither the event nor
// sendEvent takes it over. An empty list gives data with no URLs, which is the "no file" row's
// case.
QMimeData* urlsOf(const std::vector<std::filesystem::path>& files)
{
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const auto& file : files)
    urls << QUrl::fromLocalFile(qStringFromPath(file));
  data->setUrls(urls);
  return data;
}

// True when the view takes the drag, and takes it as a copy.
bool sendDragEnter(QWidget* view, const QMimeData* data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
{
  // Drop events start out ignored, so an accepted one was accepted by a handler. Checking the
  // action as well rejects a handler that takes the drag but leaves it as a move.
  QDragEnterEvent event(QPoint(10, 10), offered, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &event);
  return event.isAccepted() && event.dropAction() == Qt::CopyAction;
}

bool sendDrop(QWidget* view, const QMimeData* data)
{
  QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &event);
  return event.isAccepted();
}

// The sum of (255 - grey) over the image: how much ink it holds.
qint64 ink(const QImage& image)
{
  // Wide enough for large images: 4000 by 3000 black pixels add up to 3,060,000,000, which would
  // overflow a 32-bit int.
  qint64 sum = 0;
  const QImage grey = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x)
      sum += 255 - qGray(grey.pixel(x, y));
  return sum;
}

}  // namespace

class CustomViewsTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void draggingOneFileHoversUntilItLeaves();
  void dragsOfAnythingButOneFileAreRefused_data();
  void dragsOfAnythingButOneFileAreRefused();
  void droppingOneFileAdmitsIt();
  void aDragThatCanOnlyMoveIsRefused();
  void droppingTwoFilesIsRefused();
  void dropAreaDarkensWhileHovering();

  void rowAppearanceFollowsTheLevel_data();
  void rowAppearanceFollowsTheLevel();
  void rowTitlesShowPlainText();
  void notesShowTheirOwnImage();
  void rowImagesAreCompiledIn();
  void delegateStylesTheRow();

  void noiseHoldsFourGreys();
  void headerGradientFollowsTheActiveWindow();

private:
  std::unique_ptr<TemporaryFolder> folder_;
  RecordingDialogs::Record record_;
  std::unique_ptr<ClinicMainWindow> window_;
};

void CustomViewsTest::init()
{
  folder_ = std::make_unique<TemporaryFolder>();
  // Alerts left by an earlier test would break the check that a refused drop raises none.
  record_ = {};
  window_ = std::make_unique<ClinicMainWindow>();
  window_->setDialogs(std::make_unique<RecordingDialogs>(record_));
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void CustomViewsTest::cleanup()
{
  // The window goes first, since its patient may be a file in the folder.
  window_.reset();
  folder_.reset();
}

void CustomViewsTest::draggingOneFileHoversUntilItLeaves()
{
  IconView* view = window_->iconView();
  const std::unique_ptr<QMimeData> data(urlsOf({folder_->write("one.wav", {1, 2, 3})}));
  QCOMPARE(view->dropAreaText(), QString::fromStdString(QORLocalizedString("IconView_drag")));
  // Two line breaks make three lines of text. A key returned in place of its string would hold
  // none and fail here.
  QCOMPARE(view->dropAreaText().count(QLatin1Char('\n')), 2);

  QVERIFY(sendDragEnter(view, data.get()));
  QVERIFY(view->hovering());
  QCOMPARE(view->dropAreaText(), QString::fromStdString(QORLocalizedString("IconView_drop")));

  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(view, &leave);
  QVERIFY(!view->hovering());
  QCOMPARE(view->dropAreaText(), QString::fromStdString(QORLocalizedString("IconView_drag")));
}

void CustomViewsTest::dragsOfAnythingButOneFileAreRefused_data()
{
  QTest::addColumn<QStringList>("names");  // "" stands for the folder itself
  QTest::newRow("two files") << QStringList{"a.wav", "b.wav"};
  QTest::newRow("no file") << QStringList{};
  QTest::newRow("a folder") << QStringList{""};
  QTest::newRow("a missing file") << QStringList{"missing.wav"};
}

void CustomViewsTest::dragsOfAnythingButOneFileAreRefused()
{
  QFETCH(QStringList, names);
  // Both files are written for each data row, so "two files" is refused for its count and not
  // because a file is missing.
  folder_->write("a.wav", {1, 2, 3});
  folder_->write("b.wav", {1, 2, 3});
  std::vector<std::filesystem::path> files;
  for (const QString& name : names)
    files.push_back(name.isEmpty() ? folder_->path() : *folder_ / name.toStdString());
  const std::unique_ptr<QMimeData> data(urlsOf(files));

  QVERIFY(!sendDragEnter(window_->iconView(), data.get()));
  QVERIFY(!window_->iconView()->hovering());
}

void CustomViewsTest::droppingOneFileAdmitsIt()
{
  const auto file = folder_->write("dropped.wav", {1, 2, 3});
  const std::unique_ptr<QMimeData> data(urlsOf({file}));
  QVERIFY(sendDragEnter(window_->iconView(), data.get()));
  QVERIFY(sendDrop(window_->iconView(), data.get()));
  QVERIFY(!window_->iconView()->hovering());
  QCOMPARE(window_->clinic().patientURL(), file);
  // Three arbitrary bytes are admitted too: admission does not depend on the file being audio, and
  // the chart still gets two rows.
  QCOMPARE(window_->chartModel()->rowCount(), 2);
  QVERIFY(!window_->iconView()->icon().isNull());
}

void CustomViewsTest::aDragThatCanOnlyMoveIsRefused()
{
  // Accepting a move would let the source delete the patient.
  const auto file = folder_->write("moved.wav", {1, 2, 3});
  const std::unique_ptr<QMimeData> data(urlsOf({file}));
  QVERIFY(!sendDragEnter(window_->iconView(), data.get(), Qt::MoveAction));
  QVERIFY(!window_->iconView()->hovering());
  // The drop is sent even though the drag was refused, so the move-only case is checked at both
  // steps.
  QDropEvent drop(QPointF(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_->iconView(), &drop);
  QVERIFY(!drop.isAccepted());
  QVERIFY(window_->clinic().patientURL().empty());
  QVERIFY(std::filesystem::exists(file));
}

void CustomViewsTest::droppingTwoFilesIsRefused()
{
  const std::unique_ptr<QMimeData> data(
      urlsOf({folder_->write("a.wav", {1, 2, 3}), folder_->write("b.wav", {1, 2, 3})}));
  QVERIFY(!sendDrop(window_->iconView(), data.get()));
  QVERIFY(window_->clinic().patientURL().empty());
  QCOMPARE(window_->chartModel()->rowCount(), 0);
  QVERIFY(record_.alerts.isEmpty());
}

void CustomViewsTest::dropAreaDarkensWhileHovering()
{
  IconView* view = window_->iconView();
  // Measured before the drag enters, because that event is what switches the view to its hovering
  // look.
  const qint64 idle = ink(view->grab().toImage());
  const std::unique_ptr<QMimeData> data(urlsOf({folder_->write("one.wav", {1, 2, 3})}));
  QVERIFY(sendDragEnter(view, data.get()));
  // The bound below is looser than the threefold growth of outline and text, since the grab may
  // also hold ink that does not change: an idle sum of 1,000 needs more than 1,500.
  const qint64 hovering = ink(view->grab().toImage());
  // The outline and the text go from a third of their ink to all of it.
  QVERIFY2(hovering > idle * 3 / 2, qPrintable(QStringLiteral("%1 against %2").arg(hovering).arg(idle)));
}

void CustomViewsTest::rowAppearanceFollowsTheLevel_data()
{
  QTest::addColumn<uint>("level");
  QTest::addColumn<bool>("indented");
  QTest::addColumn<bool>("paged");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("bold");
  QTest::addColumn<bool>("red");
  QTest::addColumn<QString>("image");

  // The level picks bold, red and a first choice of image; a page adds "entry" just where the
  // level has no image. Indenting puts four spaces before the title. So level 3 with a page keeps
  // "warning", while level 2 with a page shows "entry".
  QTest::newRow("normal") << 0u << false << false << "Row" << false << false << "";
  QTest::newRow("normal with a page, indented") << 0u << true << true << "    Row" << false << false << "entry";
  QTest::newRow("done") << 1u << false << false << "Row" << true << false << "done";
  QTest::newRow("heading") << 2u << false << false << "Row" << true << false << "";
  QTest::newRow("heading with a page") << 2u << false << true << "Row" << true << false << "entry";
  QTest::newRow("warning, indented") << 3u << true << true << "    Row" << true << false << "warning";
  QTest::newRow("error") << 4u << false << true << "Row" << true << true << "error";
}

void CustomViewsTest::rowAppearanceFollowsTheLevel()
{
  QFETCH(uint, level);
  QFETCH(bool, indented);
  QFETCH(bool, paged);
  QFETCH(QString, text);
  QFETCH(bool, bold);
  QFETCH(bool, red);
  QFETCH(QString, image);
  const ChartEntryAppearance appearance = ChartEntryAppearance::of(*makeEntry(level, indented, paged));
  QCOMPARE(appearance.text, text);
  QCOMPARE(appearance.bold, bold);
  QCOMPARE(appearance.red, red);
  QCOMPARE(appearance.imageName, image);
}

void CustomViewsTest::notesShowTheirOwnImage()
{
  const auto note = NoteChartEntry::entry();
  note->setTitle(LocalizedText("Unusual but harmless"));
  const ChartEntryAppearance appearance = ChartEntryAppearance::of(*note);
  QCOMPARE(appearance.imageName, QStringLiteral("note"));
  QVERIFY(!appearance.red);
}

void CustomViewsTest::rowTitlesShowPlainText()
{
  // Titles carry text from the file escaped for the pages.
  const auto entry = makeEntry(0, true, false, "&lt;junk&gt; &amp; more");
  // The entities become single characters again, and the four spaces come from the indent, not
  // from the title.
  QCOMPARE(ChartEntryAppearance::of(*entry).text, QStringLiteral("    <junk> & more"));
}

void CustomViewsTest::rowImagesAreCompiledIn()
{
  // These are the image names that ChartEntryAppearance gives in the tests above, so a name and
  // its image cannot drift apart unnoticed.
  for (const char* name : {"entry", "done", "warning", "error", "note"}) {
    const QIcon icon = ChartEntryTableView::rowImage(QString::fromLatin1(name));
    QVERIFY2(!icon.isNull(), name);
    const QImage image = icon.pixmap(16, 16).toImage();
    QVERIFY2(ink(image) > 0, name);
  }
  // Rows without an image carry an empty name, so a null icon is the expected answer there and not
  // an error.
  QVERIFY(ChartEntryTableView::rowImage(QStringLiteral("nothing")).isNull());
  QVERIFY(ChartEntryTableView::rowImage(QString()).isNull());
}

void CustomViewsTest::delegateStylesTheRow()
{
  ChartModel model;
  auto error = ErrorChartEntry::entry();
  error->setTitle(LocalizedText("Broken"));
  model.reload({makeEntry(0, true, false, "Plain"), error});
  TestedDelegate delegate;

  QStyleOptionViewItem plain;
  delegate.initStyleOption(&plain, model.index(0));
  QCOMPARE(plain.text, QStringLiteral("    Plain"));
  QVERIFY(!plain.font.bold());
  QVERIFY(plain.icon.isNull());

  QStyleOptionViewItem broken;
  delegate.initStyleOption(&broken, model.index(1));
  QCOMPARE(broken.text, QStringLiteral("Broken"));
  QVERIFY(broken.font.bold());
  const QColor red = broken.palette.color(QPalette::Text);
  // Bounds rather than one exact colour leave room to change the shade, as long as it stays
  // clearly red.
  QVERIFY(red.red() > 150 && red.green() < 80 && red.blue() < 80);
  QVERIFY(!broken.icon.isNull());
}

void CustomViewsTest::noiseHoldsFourGreys()
{
  const QImage& noise = HeaderBackgroundView::noiseImage();
  QCOMPARE(noise.size(), QSize(128, 128));
  QCOMPARE(noise.format(), QImage::Format_Grayscale8);
  std::array<int, 256> counts{};
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      ++counts[noise.constScanLine(y)[x]];
  for (int grey = 0; grey <= 3; ++grey)
    QVERIFY(counts[static_cast<size_t>(grey)] > 0);
  // The four counts add up to 16,384, the number of pixels, only if no pixel has another grey.
  QCOMPARE(counts[0] + counts[1] + counts[2] + counts[3], 128 * 128);
}

void CustomViewsTest::headerGradientFollowsTheActiveWindow()
{
  QWidget window;
  auto* header = new HeaderBackgroundView(&window);
  header->setGeometry(0, 0, 200, 60);
  window.resize(200, 60);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  const QImage active = header->grab().toImage();

  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  // Losing the active state arrives through the event loop, so it is polled for.
  QTRY_VERIFY(!window.isActiveWindow());
  const QImage inactive = header->grab().toImage();

  // Near the top the active band is about 0.85 white, the inactive one 0.96.
  const int activeTop = qGray(active.pixel(100, 3));
  // On a scale of 255 the two are about 217 and 245, some 28 apart, so the margin of 15 tolerates
  // rounding but not equal bands. The coordinates are image pixels, which match widget ones at a
  // device pixel ratio of 1.
  const int inactiveTop = qGray(inactive.pixel(100, 3));
  QVERIFY2(activeTop < inactiveTop - 15, qPrintable(QStringLiteral("%1 %2").arg(activeTop).arg(inactiveTop)));
  // The dark line along the bottom, in both.
  QVERIFY(qGray(active.pixel(100, 59)) < 100);
  QVERIFY(qGray(inactive.pixel(100, 59)) < 100);
}

}  // namespace auscult::test

QTEST_MAIN(auscult::test::CustomViewsTest)
#include "CustomViewsTest.moc"
