// Media kinds by file-name extension: image, video and audio.
#pragma once

#include <QString>
#include <QStringList>

// The extension tables, with their leading dots, in their fixed order. They are built
// once on first use and never change, so reading them from any thread needs no lock.
const QStringList &imageExtensions();
const QStringList &videoExtensions();
const QStringList &audioExtensions();

// Plain suffix tests on the whole text (a name or a path), ignoring case: no extension is
// cut out first, so "x.drf.eip" is an image and ".jpg" alone is one too. At most one of
// the three is true for any text.
bool isImageFile(QStringView name);
bool isVideoFile(QStringView name);
bool isAudioFile(QStringView name);
