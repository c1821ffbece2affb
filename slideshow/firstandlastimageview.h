// The first and the last file of the selection, as two larger pictures.
#pragma once

#include <QPixmap>
#include <QWidget>

class QDir;
class QLabel;

class FirstAndLastImageView : public QWidget
{
    Q_OBJECT
public:
    explicit FirstAndLastImageView(QDir &folder, QWidget *parent = nullptr);

    void showFirst(const QString &name);
    void showLast(const QString &name);
    void hideImages();
    void setDirectory(QDir &folder);
    void resetSize();
};
