// Reading a picture a bounded piece at a time, for work paced in steps on the GUI thread.
#pragma once

#include "common/picturereader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// JPEGs are decoded a few rows at a time, at the smallest DCT scale (1/8, 1/4, 1/2 or
// whole) that still covers what was asked, so that no step holds the thread much longer
// than its budget however large the picture. Other formats, and JPEGs the row decoder
// cannot take (CMYK, damaged headers), are read whole in one step by readPicture(), which
// gives Qt's own verdict on them.
//
// Pictures whose header claims more than 400 megapixels are refused, as by readPicture().
class SteppedPictureReader
{
public:
    // Cover and Full requests; FitInside is read as Cover, the caller scales.
    SteppedPictureReader(const QString &path, const PictureRequest &request);
    ~SteppedPictureReader();
    SteppedPictureReader(const SteppedPictureReader &) = delete;
    SteppedPictureReader &operator=(const SteppedPictureReader &) = delete;

    // Reads on for about budgetMs milliseconds (at least one piece of work); true while
    // more is due. The first step opens the file and reads its header, so it knows whether
    // the file is a picture: a JPEG whose header libjpeg reads, or a picture Qt reads whole
    // in that step.
    bool step(int budgetMs);

    bool isFinished() const;
    // None while reading and once the picture is read.
    Picture::Failure failure() const;
    // The picture's own size, upright, once the header is read; invalid before.
    QSize size() const;
    // Degrees the stored picture must be turned clockwise to stand upright (EXIF).
    int orientation() const;

    // Once finished without failure: the decoded picture in format RGB32, possibly reduced,
    // and still to be turned clockwise by turn() degrees (0 when it comes upright).
    const QImage &image() const;
    int turn() const;

    // While a JPEG is read row by row: the thumbnail its camera embedded, when it shows
    // the whole picture (see embeddedThumbnail() of common/picturereader.h), in the
    // stored orientation; a quick first view. Null otherwise.
    QImage embeddedThumbnail() const;

private:
    struct Jpeg;
    void open();
    void readWhole();
    void finishJpeg(bool succeeded);

    QString m_path;
    PictureRequest m_request;
    std::unique_ptr<Jpeg> m_jpeg;
    QImage m_image;
    QSize m_size;
    QSize m_storedSize;
    QByteArray m_thumbnailBytes;
    int m_orientation = 0;
    int m_turn = 0;
    bool m_opened = false;
    bool m_finished = false;
    bool m_wholeRead = false; // read whole with readPicture(), not row by row
    Picture::Failure m_failure = Picture::Failure::None;
};
