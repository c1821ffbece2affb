// Sound files for the tests of the player and the slideshow.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace TestSounds {

// Mono 8-bit PCM at 8 kHz: a quiet tone of the given length.
inline QByteArray wav(double seconds)
{
    const int samples = int(seconds * 8000);
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    QByteArray data;
    for (int i = 0; i < samples; ++i)
        data += char(128 + ((i / 10) % 2 ? 8 : -8));
    return "RIFF" + le32(36 + samples) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000)
        + le32(8000) + le16(1) + le16(8) + "data" + le32(samples) + data;
}

// A Motion-JPEG test pattern of the given length made by ffmpeg (scripts/deps.sh --test);
// false when ffmpeg is missing or fails.
inline bool makePatternVideo(const QString &path, int seconds)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return !ffmpeg.isEmpty()
        && QProcess::execute(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                      QStringLiteral("testsrc=duration=%1:size=64x48:rate=10").arg(seconds),
                                      "-c:v", "mjpeg", path})
               == 0;
}

} // namespace TestSounds
