// The thumbnail list beside the workspace page's lists.
#pragma once

#include "common/picturereader.h"

#include <QHash>
#include <QListWidget>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStringList>

#include <memory>

class QDir;
class QThread;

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
