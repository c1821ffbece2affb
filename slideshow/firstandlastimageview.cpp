// The first and the last file of the selection, loaded at once, without steps or cache.
#include "slideshow/firstandlastimageview.h"

#include "core/settings.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

int imageSizeSetting()
{
    return readBoundedFirstAndLastImageSize();
}

} // namespace

FirstAndLastImageView::FirstAndLastImageView(QDir &folder, QWidget *parent)
    : QWidget(parent), m_folder(&folder), m_firstLabel(new QLabel), m_lastLabel(new QLabel)
{
    setObjectName(QStringLiteral("firstAndLastImageView"));
    m_firstLabel->setObjectName(QStringLiteral("firstImageLabel"));
    m_lastLabel->setObjectName(QStringLiteral("lastImageLabel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0); // the pictures are as high as the strip
    layout->addWidget(m_firstLabel);
    layout->addWidget(m_lastLabel);
    hideImages();
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    loadPlaceholders();
    applySize();
}

void FirstAndLastImageView::showFirst(const QString &name)
{
    m_firstName = name;
    showIn(m_firstLabel, name);
}

void FirstAndLastImageView::showLast(const QString &name)
{
    m_lastName = name;
    showIn(m_lastLabel, name);
}

void FirstAndLastImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    const QPoint pos = event->position().toPoint();
    if (m_firstLabel->isVisible() && m_firstLabel->geometry().contains(pos))
        emit fileActivated(m_firstName);
    else if (m_lastLabel->isVisible() && m_lastLabel->geometry().contains(pos))
        emit fileActivated(m_lastName);
}

void FirstAndLastImageView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_firstLabel->isVisible()) {
        emit fileActivated(m_firstName);
        return;
    }
    QWidget::keyPressEvent(event);
}

void FirstAndLastImageView::hideImages()
{
    m_firstLabel->hide();
    m_lastLabel->hide();
}

void FirstAndLastImageView::setDirectory(QDir &folder)
{
    m_folder = &folder;
}

void FirstAndLastImageView::resetSize()
{
    hideImages();
    loadPlaceholders();
    applySize();
}

void FirstAndLastImageView::showIn(QLabel *label, const QString &name)
{
    // Made at the screen's own pixels, so that a 200 % screen shows it sharp; the label
    // lays it out at its logical size.
    const qreal ratio = qMax(qreal(1), devicePixelRatioF());
    const Picture picture = readPicture(m_folder->absoluteFilePath(name),
                                        PictureRequest::fitInside(qRound(imageSizeSetting() * ratio)));
    QPixmap pixmap = picture.isNull() ? m_placeholders.forName(name) : QPixmap::fromImage(picture.image);
    if (!picture.isNull())
        pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
    label->show();
}

void FirstAndLastImageView::loadPlaceholders()
{
    m_placeholders.load(imageSizeSetting(), 255);
}

void FirstAndLastImageView::applySize()
{
    const int size = imageSizeSetting();
    setFixedHeight(size);
    setMinimumWidth(2 * size);
}
