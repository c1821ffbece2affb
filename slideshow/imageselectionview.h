// The thumbnail list beside the workspace page's lists.
#pragma once

#include <QHash>
#include <QListWidget>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStringList>

#include <memory>

class QDir;
class QThread;

// Fills a size x size pixmap from an icon file, squeezed to a square, each pixel the
// average of its source block times brightness/255. An undecodable file gives Qt's gray;
// an icon smaller than size samples single source pixels instead of empty blocks.
void loadPlaceholderIcon(const QString &filePath, QPixmap &pixmap, int size, int brightness);

// A picture size read from the settings, kept within 1 to 1000 pixels: a hand-edited
// store, or the settings dialog while a number is half typed, can hold any number, and a
// stray value must not ask for a gigantic or an empty picture.
int boundedPictureSize(int stored);

// The four placeholders of the views, one per kind of file, made from the icon files in
// the program's folder.
class PlaceholderSet
{
public:
    void load(int size, int brightness);
    // By kind, tested in the order image, video, audio; anything else gets the default.
    const QPixmap &forName(const QString &name) const;

private:
    QPixmap m_image;
    QPixmap m_audio;
    QPixmap m_video;
    QPixmap m_other;
};

class ImageSelectionView : public QListWidget
{
    Q_OBJECT
public:
    explicit ImageSelectionView(QDir &folder, QWidget *parent = nullptr);
    ~ImageSelectionView() override; // stops the step thread first

    // The new content, replacing the old: one item per name, placeholder or cached
    // thumbnail at once, the missing thumbnails made one per pass of the event loop.
    void setFiles(const QStringList &names);
    void setDirectory(QDir &folder);                         // also empties the cache
    void renameThumbnails(const QStringList &oldNames, const QStringList &newNames);
    void resetIcons();                                       // the icon size changed

    // No thumbnail left to make and the step thread finished.
    bool isIdle() const;
    // The cached thumbnail of a file name, a null pixmap when there is none.
    QPixmap cachedThumbnail(const QString &name) const;

private slots:
    void doTaskWork();
    void startNext();

private:
    // A thumbnail still to be made. The item is held by a persistent index, which turns
    // invalid when the item leaves the list (clear(), resetIcons()), so a task never
    // reaches a deleted item.
    struct Task
    {
        QPersistentModelIndex index;
        QString name;
    };

    void makeOneThumbnail();
    void loadPlaceholders();

    QDir *m_folder;
    PlaceholderSet m_placeholders;
    QList<Task> m_taskQueue;
    QHash<QString, QPixmap> m_thumbnailCache; // guarded by m_stepMutex
    std::unique_ptr<QThread> m_stepThread;
    mutable QMutex m_stepMutex;
};

// Decodes a picture for display in a box of boxSize, upright by its EXIF orientation and
// scaled to fit with the fast transformation (smaller pictures are enlarged). JPEGs are
// decoded at 1/2, 1/4 or 1/8 of their size (DCT scaling) when that still fills the box.
// Pictures up to 400 megapixels are read (Qt's 128 MB allocation limit is raised for the
// read); a header claiming more is refused before any decoding. A null image when the
// file is no readable picture or boxSize is not positive.
QImage loadPreviewImage(const QString &filePath, int boxSize);
