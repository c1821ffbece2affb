#include "bench/benchfolder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>
#include <QtEndian>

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
} // namespace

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

QStringList makeCameraFolder(const QString &folderPath, int count)
{
    const QByteArray body = smallJpegBody();
    QStringList names;
    QDateTime date(QDate(2014, 11, 29), QTime(8, 0, 0));
    for (int i = 1; i <= count; ++i) {
        if (i % 8 != 0)
            date = date.addSecs(7);
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        QFile jpeg(folderPath + u'/' + name);
        if (jpeg.open(QIODevice::WriteOnly))
            jpeg.write(jpegWithExifDate(date, body));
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
