// Pictures for the tests of the picture reader and the views: made, encoded, compared.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QtEndian>

namespace TestPictures {

inline QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, Qt::darkBlue);
    fill.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), fill);
    return image;
}

// A picture whose left half is black and right half white, to tell how it was turned.
inline QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::black);
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format = "JPEG", int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// The same picture written as a progressive JPEG: several scans, each refining the last.
inline QByteArray progressiveJpeg(const QImage &image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// A progressive JPEG with its last scan (from its last SOS marker to its end-of-image
// marker) repeated: each copy is a few bytes and makes a decoder go over the whole
// picture once more. Empty when progressive holds no scan.
inline QByteArray scanBomb(const QByteArray &progressive, int repeats)
{
    const qsizetype sos = progressive.lastIndexOf(QByteArray::fromHex("ffda"));
    const qsizetype eoi = progressive.lastIndexOf(QByteArray::fromHex("ffd9"));
    if (sos < 0 || eoi < sos)
        return {};
    const QByteArray scan = progressive.mid(sos, eoi - sos);
    QByteArray bomb = progressive.left(eoi);
    bomb.reserve(bomb.size() + scan.size() * repeats + 2);
    for (int i = 0; i < repeats; ++i)
        bomb += scan;
    return bomb + QByteArray::fromHex("ffd9");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small baseline JPEG whose frame header claims width x height; the data behind it is
// the small picture's, so a decoder that believes the header runs out of data.
inline QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray jpeg = encoded(small);
    const qsizetype sof = jpeg.indexOf(QByteArray::fromHex("ffc0"));
    if (sof < 0)
        return {};
    qToBigEndian(height, jpeg.data() + sof + 5);
    qToBigEndian(width, jpeg.data() + sof + 7);
    return jpeg;
}

// JPEG rounding moves a solid colour by a step or two.
inline bool isNear(QRgb pixel, const QColor &expected, int tolerance = 8)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance
           && qAbs(qGreen(pixel) - expected.green()) <= tolerance
           && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

inline QRgb centreOf(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

inline QByteArray colourText(QRgb pixel)
{
    return QByteArray::number(qRed(pixel)) + ',' + QByteArray::number(qGreen(pixel)) + ','
           + QByteArray::number(qBlue(pixel));
}

} // namespace TestPictures
