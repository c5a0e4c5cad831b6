#pragma once

#include <QString>
#include <QStringList>

namespace tessaline {

// Where the guide to the experiment (docs/guide.md as a web page, with its pictures) is
// looked for, first to last: the copy installed under share/doc/tessaline of the prefix that
// holds the program's folder (/usr/share/doc/tessaline/guide.html for /usr/bin/tessaline),
// then the one the build made in its own tree, for a program run from a clone.
QStringList GuidePlaces(const QString& programFolder);

// The guide installed for a program in this folder (its bin folder).
QString InstalledGuide(const QString& programFolder);

// The first place that holds a file; empty when none does.
QString FindGuide(const QStringList& places);

// What the error box says when no place holds the guide.
QString GuideMissingMessage(const QStringList& places);

// What the error box says when the desktop started no browser for the guide.
QString GuideNotShownMessage(const QString& guide);

}  // namespace tessaline
