// Reading a picture a bounded piece at a time, for work paced in steps on the GUI thread.
#pragma once

#include "common/picturereader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <limits>
#include <memory>

// What a picture's first bytes tell, before any of its pixels is decoded.
struct PictureHeader
{
    QSize size;          // the picture's own size, upright; invalid while not known
    QSize storedSize;    // as stored, before the EXIF orientation
    int orientation = 0; // degrees the stored picture must be turned clockwise (EXIF)
    QByteArray thumbnail; // the camera's embedded thumbnail, as readExifInfo() gives it

    // The embedded thumbnail when it shows the whole picture (see embeddedThumbnail() of
    // common/picturereader.h), in the stored orientation; null otherwise. Decoded at each
    // call: only its bytes are kept.
    QImage thumbnailImage() const;
};

// JPEGs are decoded a bounded amount per step, at the smallest DCT scale (1/8, 1/4, 1/2 or
// whole) that still covers what was asked, so that no step holds the thread much longer
// than its budget however large the picture. A progressive JPEG's scans are taken in
// pieces too, and one with more scans than any encoder writes (a few bytes per scan can
// make each one cost a pass over the whole picture) is refused unread. Other formats, and
// JPEGs the row decoder cannot take (CMYK, damaged headers), are read whole in one step by
// readPicture(), which gives its own verdict on them.
//
// Pictures whose header claims more than 400 megapixels are refused, as by readPicture().
class SteppedPictureReader
{
public:
    // A step's work is counted in pixels of the stored picture a piece of decoding goes
    // over: a row of the output covers the stored rows it is reduced from, a piece of a
    // scan the stored rows it holds. Every step does at least one piece, so a budget of 1
    // reads a row per step and kEverything the whole picture in one.
    static constexpr qint64 kEverything = std::numeric_limits<qint64>::max();

    // Cover and Full requests; FitInside is read as Cover, the caller scales.
    SteppedPictureReader(const QString &path, const PictureRequest &request);
    ~SteppedPictureReader();
    SteppedPictureReader(const SteppedPictureReader &) = delete;
    SteppedPictureReader &operator=(const SteppedPictureReader &) = delete;

    // Reads on for about budget pixels of work; true while more is due. The first step
    // reads a JPEG's header and EXIF block and no pixel, whatever the budget, so it tells
    // at once whether the file is a JPEG libjpeg can read; a picture of another format is
    // read whole in that step.
    bool step(qint64 budget);

    bool isFinished() const;
    // None while reading and once the picture is read.
    Picture::Failure failure() const;
    // Filled by the first step (for a picture read whole, by that read).
    const PictureHeader &header() const;
    // The picture's own size, upright, once the header is read; invalid before.
    QSize size() const;
    // Degrees the stored picture must be turned clockwise to stand upright (EXIF).
    int orientation() const;

    // Once finished without failure: the decoded picture in format RGB32, possibly reduced,
    // and still to be turned clockwise by turn() degrees (0 when it comes upright).
    const QImage &image() const;
    int turn() const;

private:
    struct Jpeg;
    void open();
    void readWhole();
    void consumeScans(qint64 budget);
    void finishJpeg(bool succeeded);

    QString m_path;
    PictureRequest m_request;
    PictureHeader m_header;
    std::unique_ptr<Jpeg> m_jpeg;
    QImage m_image;
    int m_turn = 0;
    bool m_opened = false;
    bool m_finished = false;
    bool m_wholeRead = false; // read whole with readPicture(), not row by row
    Picture::Failure m_failure = Picture::Failure::None;
};
