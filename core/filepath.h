// File names as the system's exact bytes, kept losslessly in QString.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Turns the bytes of a name (or path) from the file system into text. Valid UTF-8 reads as
// usual; every byte that is not part of valid UTF-8 (a Latin-1 "\xfc", a stray "\xff") is
// kept as the lone surrogate U+DC80 + (byte - 0x80), in the manner of Python's
// "surrogateescape". No two byte strings give the same text, so "bad\xff.jpg" and a file
// really named "bad\uFFFD.jpg" stay two names.
QString decodeFileName(const char *bytes, qsizetype size);
QString decodeFileName(const QByteArray &bytes);

// The exact bytes for a name or path made by decodeFileName, or typed by the user: text
// as UTF-8, each lone surrogate U+DC80..U+DCFF as the byte it stands for. Any other lone
// surrogate (which no decoded name holds) is written as U+FFFD.
QByteArray encodeFileName(const QString &text);

// Opens a plain file for reading by its exact bytes, for readers that take a QIODevice
// (QImageReader, QFile-based parsers); Qt's own path handling would lose the bytes that
// are not UTF-8. Never blocks on a FIFO and refuses anything but a regular file. False,
// with the file closed, when the file cannot be opened.
bool openForReading(QFile &file, const QString &path);

// The POSIX descriptor variant of openForReading: a read-only, close-on-exec descriptor
// of a regular file, or -1. The caller closes it.
int openForReadingFd(const QString &path);
