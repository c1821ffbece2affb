// The first and the last file of the selection, as two larger pictures.
#pragma once

#include "common/picturereader.h"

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

signals:
    // A shown picture was double-clicked, or Enter pressed while the view has the focus
    // (the first picture then): the file to open.
    void fileActivated(const QString &name);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showIn(QLabel *label, const QString &name);
    void loadPlaceholders();
    void applySize();

    QDir *m_folder;
    QLabel *m_firstLabel;
    QLabel *m_lastLabel;
    QString m_firstName;
    QString m_lastName;
    PlaceholderSet m_placeholders;
};
