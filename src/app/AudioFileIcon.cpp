/*
 * Paints the icons with QPainter and keeps one finished icon per container in a static map. The
 * first request for a container draws the picture at five sizes, each laid out afresh rather than
 * scaled from another, and later requests get the stored icon. The map has no lock, and QPixmap
 * needs a running GUI application, so calls belong on the GUI thread once the application object
 * exists.
 */
#include "app/AudioFileIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <map>

namespace auscult {
namespace {

// The band's colour: one for the RIFF family, one for the IFF family, one each for CAF and AU.
QColor familyColour(FileContainer container)
{
  // There is no default case, so a compiler that checks switches over enums can point out a
  // container left without a colour. A value that matches no case gets the grey below.
  switch (container) {
  case FileContainer::WAVE:
  case FileContainer::RIFX:
  case FileContainer::RF64:
  case FileContainer::BW64:
  case FileContainer::Wave64: return QColor(0x3E, 0x6E, 0xA8);
  case FileContainer::AIFF:
  case FileContainer::AIFFC: return QColor(0x8A, 0x4F, 0xB0);
  case FileContainer::CAF: return QColor(0x2E, 0x8B, 0x6E);
  case FileContainer::AU:
  case FileContainer::AULittleEndian: return QColor(0xB0, 0x6A, 0x2E);
  }
  return Qt::darkGray;
}

QPixmap drawn(FileContainer container, int side)
{
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Every length below is a multiple of one 64th of the side. At side 16 the unit is 0.25, which
  // makes the sheet 11 pixels wide and 14.5 high.
  const double unit = side / 64.0;
  // The sheet with its folded corner.
  const QRectF sheet(10 * unit, 3 * unit, 44 * unit, 58 * unit);
  const double fold = 12 * unit;
  QPainterPath outline;
  outline.moveTo(sheet.topLeft());
  outline.lineTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.lineTo(sheet.bottomRight());
  outline.lineTo(sheet.bottomLeft());
  outline.closeSubpath();
  // Below side 64 a unit is less than a pixel, so the outline is held at one pixel to stay
  // visible.
  painter.setPen(QPen(QColor(0x70, 0x70, 0x70), std::max(1.0, unit)));
  painter.setBrush(QColor(0xFA, 0xFA, 0xFA));
  painter.drawPath(outline);
  QPainterPath corner;
  corner.moveTo(sheet.right() - fold, sheet.top());
  corner.lineTo(sheet.right() - fold, sheet.top() + fold);
  corner.lineTo(sheet.right(), sheet.top() + fold);
  painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
  painter.drawPath(corner);

  // A waveform across the sheet.
  const QColor colour = familyColour(container);
  painter.setPen(QPen(colour, std::max(1.0, 2 * unit), Qt::SolidLine, Qt::RoundCap));
  const double middle = 24 * unit;
  QPainterPath wave;
  for (int i = 0; i <= 32; ++i) {
    const double x = sheet.left() + 5 * unit + i * (34 * unit / 32);
    // The envelope is 0 at both ends and 1 at i = 16, so the wave starts and ends on the middle
    // line and stays within 11 units of it.
    const double envelope = std::sin(M_PI * i / 32.0);
    const double y = middle - 11 * unit * envelope * std::sin(i * 1.3);
    if (i == 0)
      wave.moveTo(x, y);
    else
      wave.lineTo(x, y);
  }
  // The brush is still the grey of the folded corner, and drawPath would fill the open wave with
  // it.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(wave);

  // The band with the container's short name.
  const QRectF band(sheet.left() - 4 * unit, 40 * unit, sheet.width() + 8 * unit, 16 * unit);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRoundedRect(band, 3 * unit, 3 * unit);
  QFont font = painter.font();
  font.setBold(true);
  // At side 16 the 11 units come to 2.75 pixels, which the lower bound raises to 6; at side 64 the
  // size is 11.
  font.setPixelSize(std::max(6, static_cast<int>(std::lround(11 * unit))));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(band, Qt::AlignCenter, AudioFileIcon::label(container));
  return pixmap;
}

}  // namespace

QString AudioFileIcon::label(FileContainer container)
{
  switch (container) {
  case FileContainer::WAVE: return QStringLiteral("WAV");
  case FileContainer::RIFX: return QStringLiteral("RIFX");
  case FileContainer::RF64: return QStringLiteral("RF64");
  case FileContainer::BW64: return QStringLiteral("BW64");
  case FileContainer::Wave64: return QStringLiteral("W64");
  case FileContainer::AIFF: return QStringLiteral("AIFF");
  case FileContainer::AIFFC: return QStringLiteral("AIFC");
  case FileContainer::CAF: return QStringLiteral("CAF");
  case FileContainer::AU:
  case FileContainer::AULittleEndian: return QStringLiteral("AU");
  }
  return {};
}

QIcon AudioFileIcon::of(FileContainer container)
{
  static std::map<FileContainer, QIcon> made;  // the window's thread only
  // The first lookup puts a null icon into the map, which is what triggers the drawing. Through
  // the reference the pixmaps land in the stored icon itself.
  QIcon& icon = made[container];
  if (icon.isNull()) {
    for (const int side : {16, 32, 64, 128, 256})
      icon.addPixmap(drawn(container, side));
  }
  return icon;
}

}  // namespace auscult
