// A picture in the slideshow: decoded, fitted to the screen and refined in small steps
// between events, with its date and description, and the zoomed views.
#pragma once

#include "common/steppedpicturereader.h"
#include "core/slideshowgeometry.h"
#include "slideshow/mediaelement.h"

#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QSize>

#include <memory>
#include <vector>

class FullScreenWindow;
class StepPacer;

class ImageElement : public MediaElement
{
    Q_OBJECT
public:
    enum State {
        Unloaded,  // nothing decoded yet, or decoding (a few rows per step)
        Loaded,    // decoded
        Fitted,    // fitted size and offset known
        Averaging, // preview shown; averaged column by column
        Smoothing, // an enlarged picture smoothed column by column
        Done,
        Failed,    // not a picture that can be decoded
        Destroyed,
    };

    // Starts preparing at once, in steps, for a screen of screenSize (logical pixels);
    // shows itself in window once current. The picture is fitted, refined and zoomed in
    // the device pixels of the window's screen (screenSize times its device pixel ratio,
    // fractional ratios too), and each image handed to the window carries that ratio, so
    // every picture pixel lands on a pixel of the screen.
    ImageElement(const QString &file, const QSize &screenSize, FullScreenWindow *window);
    ~ImageElement() override;

    // Shows the fitted picture when it exists; false when the file cannot be decoded (the
    // first step, run here when none has run yet, tells).
    bool activate() override;
    void deactivate() override;
    // Each does nothing before the fitted picture exists.
    void zoomIn() override;
    void zoomOut() override;
    void zoomFitWidth() override;
    void zoomFitHeight() override;
    QString fileInfo() const override;

    State state() const;
    // The picture's own size, upright; invalid until its header is read.
    QSize pictureSize() const;
    // In device pixels, as the zoomed views are.
    const QImage &fittedImage() const;
    QPoint fittedOffset() const;
    const QStringList &descriptionParts() const;
    const QString &dateText() const;
    // Steps are due or on their way.
    bool isBusy() const;
    // The bytes of pixels the element holds now.
    qint64 pixelBytes() const;

public slots:
    // One step of the preparation (or of reading pixels for a zoom).
    void run();

private:
    bool step();
    void zoomStep();
    void decodeStep();
    void fit();
    void preview();
    void refineColumns();
    void finishPass();
    void fail();
    bool hasFittedPicture() const;
    void showFitted();
    // Until the preview is made: the thumbnail the camera embedded, enlarged.
    void showFirstView();
    void showZoom(ZoomView view);
    // A length of the screen in its device pixels.
    int deviceLength(int logical) const;
    // Starts sampling the zoomed view from a picture held, when it has the pixels the zoom
    // needs; false when it does not.
    bool startZoom(const QImage &source, int turn);
    void buildZoomRows();
    void cancelZoom();

    State m_state = Unloaded;
    QString m_file;
    QString m_fileName;
    QSize m_screenSize;
    QPointer<FullScreenWindow> m_window;
    qreal m_ratio = 1;     // device pixels per logical pixel of the window's screen
    QSize m_deviceScreen;  // the screen in device pixels
    QStringList m_descriptionParts;
    QString m_dateText;

    std::unique_ptr<SteppedPictureReader> m_reader;
    PictureHeader m_header; // what the picture's first bytes told
    QImage m_source;      // decoded, possibly reduced, in its stored orientation
    int m_sourceTurn = 0; // degrees clockwise that stand m_source upright
    QImage m_fittedImage;
    FittedPicture m_fitted;
    int m_blockSize = 1;
    int m_column = 0;
    std::vector<QRgb> m_pendingColumn;

    ZoomState m_zoom;
    std::unique_ptr<SteppedPictureReader> m_zoomReader; // pixels a zoom waits for
    QImage m_zoomSource;
    int m_zoomSourceTurn = 0;
    QImage m_zoomImage; // the zoomed view being sampled, a few rows per step
    QImage m_zoomFrom;  // what it is sampled from
    int m_zoomFromTurn = 0;
    int m_zoomRow = 0;
    std::vector<int> m_zoomColumns;

    bool m_isCurrent = false;
    bool m_firstViewShown = false; // shown with its texts: the preview only replaces it
    bool m_moreWork = false;
    QMutex m_stepMutex;
    std::unique_ptr<StepPacer> m_stepPacer;
};
