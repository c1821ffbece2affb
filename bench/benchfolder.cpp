#include "bench/benchfolder.h"

#include "tests/support/exifwriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>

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
    return ExifWriter::withExif(QByteArray("\xFF\xD8", 2) + body, ExifWriter::photoBlock(date));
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
