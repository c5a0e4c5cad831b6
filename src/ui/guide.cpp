#include "ui/guide.h"

#include <QDir>
#include <QFileInfo>

namespace tessaline {

QString InstalledGuide(const QString& programFolder) {
  // Both folders are relative to the installation's prefix, so the path from one to the other
  // holds for any prefix that the files are installed under.
  return QDir::cleanPath(programFolder + QStringLiteral("/" TESSALINE_GUIDE_FROM_BIN));
}

QStringList GuidePlaces(const QString& programFolder) {
  return {InstalledGuide(programFolder), QStringLiteral(TESSALINE_GUIDE_IN_BUILD)};
}

QString FindGuide(const QStringList& places) {
  for (const QString& place : places) {
    if (QFileInfo(place).isFile()) return place;
  }
  return {};
}

QString GuideMissingMessage(const QStringList& places) {
  return QStringLiteral("The guide to Tessaline cannot be found; it is looked for at ") +
         places.join(QStringLiteral(" and at "));
}

QString GuideNotShownMessage(const QString& guide) {
  return QStringLiteral("No web browser could be started to show the guide %1").arg(guide);
}

}  // namespace tessaline
