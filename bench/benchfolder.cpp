#include "bench/benchfolder.h"

#include "core/capturedate.h"
#include "core/folderlisting.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>
#include <QTextStream>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

namespace {
void put16(QByteArray &out, quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); }
void put32(QByteArray &out, quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); }

// TIFF (little-endian): IFD 0 with one pointer to the EXIF IFD, which holds the date.
QByteArray exifBlock(const QDateTime &date)
{
    const QByteArray text = date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + '\0';
    QByteArray tiff("II");
    put16(tiff, 42);
    put32(tiff, 8);              // IFD 0 at 8
    put16(tiff, 1);              // one entry
    put16(tiff, 0x8769);         // EXIF IFD pointer
    put16(tiff, 4);              // LONG
    put32(tiff, 1);
    put32(tiff, 26);             // EXIF IFD right after IFD 0
    put32(tiff, 0);              // no next IFD
    put16(tiff, 1);              // EXIF IFD: one entry
    put16(tiff, 0x9003);         // DateTimeOriginal
    put16(tiff, 2);              // ASCII
    put32(tiff, quint32(text.size()));
    put32(tiff, 44);             // value right after this IFD
    put32(tiff, 0);
    tiff += text;
    QByteArray app1("\xFF\xE1", 2);
    const quint16 length = quint16(2 + 6 + tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1.append("Exif\0\0", 6);
    return app1 + tiff;
}
// The head of a real camera photo, the places of its DateTimeOriginal text in it (and of
// any other date field that held the same text), and the photo's length.
struct CameraHead
{
    QByteArray head;
    QList<qsizetype> dateAt;
    qint64 size = 0;
};

// Everything before the image data, then 16 KiB of it; empty when the file is no JPEG.
QByteArray headOf(const QByteArray &jpeg)
{
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && quint8(jpeg[pos]) == 0xFF) {
        const quint8 marker = quint8(jpeg[pos + 1]);
        if (marker == 0xDA)
            return jpeg.left(pos + 16 * 1024);
        pos += 2 + (quint8(jpeg[pos + 2]) << 8 | quint8(jpeg[pos + 3]));
    }
    return {};
}

QByteArray exifDateText(const DateFields &d)
{
    return QStringLiteral("%1:%2:%3 %4:%5:%6")
        .arg(d.year, 4, 10, QLatin1Char('0')).arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0')).arg(d.hour, 2, 10, QLatin1Char('0'))
        .arg(d.minute, 2, 10, QLatin1Char('0')).arg(d.second, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

const QList<CameraHead> &cameraHeads()
{
    static const QList<CameraHead> heads = [] {
        QList<CameraHead> list;
        for (const char *name : {"Apple iPhone 5.jpg", "Leica T (Typ 701).jpg", "Nikon D40.jpg",
                                 "HMD_Nokia_8.3_5G.jpg"}) {
            const QString path = QStringLiteral(KESTRUNE_SAMPLES_DIR "/") + QLatin1StringView(name);
            QFile file(path);
            DateFields date;
            if (!file.open(QIODevice::ReadOnly) || !exifDateTimeOriginal(path, date))
                continue;
            const QByteArray whole = file.readAll();
            CameraHead camera{headOf(whole), {}, whole.size()};
            const QByteArray text = exifDateText(date);
            for (qsizetype at = camera.head.indexOf(text); at >= 0; at = camera.head.indexOf(text, at + 1))
                camera.dateAt << at;
            if (!camera.dateAt.isEmpty())
                list << camera;
        }
        return list;
    }();
    return heads;
}

bool writeCameraSized(const QString &path, const CameraHead &camera, const QDateTime &date)
{
    QByteArray head = camera.head;
    const QByteArray text = date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
    for (const qsizetype at : camera.dateAt)
        head.replace(at, text.size(), text);
    QFile jpeg(path);
    // resize() leaves a hole: the photo's length without its memory.
    return jpeg.open(QIODevice::WriteOnly) && jpeg.write(head) == head.size() && jpeg.resize(camera.size);
}

} // namespace

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void say(const QString &line)
{
    static QTextStream out(stdout);
    out << line << Qt::endl;
}

void row(int n, const char *what, double ms, const QString &extra)
{
    QString line = QStringLiteral("N=%1  %2 %3 ms").arg(n, 6).arg(QLatin1StringView(what), -44).arg(ms, 9, 'f', 1);
    if (!extra.isEmpty())
        line += QStringLiteral("   ") + extra;
    say(line);
}

void warm(const QString &folderPath)
{
    static char buffer[64 * 1024];
    for (const QString &name : listFolderFiles(folderPath)) {
        const int fd = ::open(QFile::encodeName(folderPath + u'/' + name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t got = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
        }
    }
}

void removeFolder(const QString &folderPath)
{
    QDir(folderPath).removeRecursively();
}

QByteArray smallJpegBody()
{
    QImage image(64, 48, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 64, 48);
    gradient.setColorAt(0, Qt::darkCyan);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return buffer.data().mid(2); // without SOI
}

QByteArray jpegWithExifDate(const QDateTime &date, const QByteArray &body)
{
    return QByteArray("\xFF\xD8", 2) + exifBlock(date) + body;
}

QStringList makeCameraFolder(const QString &folderPath, int count, JpegKind kind)
{
    const QList<CameraHead> &cameras = cameraHeads();
    if (kind == JpegKind::CameraSized && cameras.isEmpty())
        return {};
    const QByteArray body = kind == JpegKind::Tiny ? smallJpegBody() : QByteArray();
    QStringList names;
    QDateTime date(QDate(2014, 11, 29), QTime(8, 0, 0));
    for (int i = 1; i <= count; ++i) {
        if (i % 8 != 0)
            date = date.addSecs(7);
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folderPath + u'/' + name;
        if (kind == JpegKind::CameraSized) {
            if (!writeCameraSized(path, cameras.at(i % cameras.size()), date))
                return {};
        } else {
            QFile jpeg(path);
            if (jpeg.open(QIODevice::WriteOnly))
                jpeg.write(jpegWithExifDate(date, body));
        }
        names << name;
        if (i % 20 == 0) {
            const QString wav = QStringLiteral("IMG_%1.wav").arg(i, 5, 10, QLatin1Char('0'));
            QFile sound(folderPath + u'/' + wav);
            if (sound.open(QIODevice::WriteOnly))
                sound.write(QByteArray(4096, '\0'));
            names << wav;
        }
    }
    return names;
}

bool writeTestJpeg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(1, Qt::darkRed);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return image.save(path, "JPEG", 90);
}
