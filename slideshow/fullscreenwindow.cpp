// The slideshow's window: its keys, its context menu, and the painting of the picture
// with the texts over it.
#include "slideshow/fullscreenwindow.h"

#include "commands/shortcut.h"
#include "core/settings.h"
#include "core/slideshowgeometry.h"
#include "core/slideshowtexts.h"
#include "player/mediaplayer.h"
#include "slideshow/mediaelement.h"
#include "slideshow/slideshow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <functional>
#include <map>

namespace {

// The user-defined commands as stored, in their order; read afresh at every use.
struct UserCommand
{
    QString name;
    QString shortcut;
    QString program;
    QStringList arguments;
};

QList<UserCommand> readUserCommands()
{
    QList<UserCommand> commands;
    for (const QString &key : readUserDefinedCommandKeys()) {
        UserCommand command;
        readUserDefinedCommand(key, command.name, command.shortcut, command.program, command.arguments);
        commands.append(command);
    }
    return commands;
}

// Escape and the menu's stop: a sound that plays is paused, then the slideshow ends.
void stopWithAudio()
{
    if (GetPlayStatus() == 1)
        ToggleAudioStatus();
    stopSlideshow();
}

// A standard key, also when the keyboard needs Shift to type its character: "+" is Shift
// and "=" on many keyboards, so Ctrl++ arrives as Ctrl+Shift++.
bool matchesTyped(const QKeyEvent *event, QKeySequence::StandardKey key)
{
    if (event->matches(key))
        return true;
    if (!(event->modifiers() & Qt::ShiftModifier))
        return false;
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return QKeySequence::keyBindings(key).contains(QKeySequence(QKeyCombination(modifiers, Qt::Key(event->key()))));
}

// A move the user makes ends the automatic advance: they have taken over.
void byHand(void (*move)())
{
    stopAutomaticAdvance();
    move();
}

void toggleAutomaticAdvance()
{
    if (isAdvancingAutomatically())
        stopAutomaticAdvance();
    else
        startAutomaticAdvance();
}

void withCurrent(void (MediaElement::*operation)())
{
    if (MediaElement *element = currentMediaElement())
        (element->*operation)();
}

// Draws text with copies in black at each offset, then in white on top.
void drawOutlined(QPainter &painter, const QPoint &at, const QList<QPoint> &offsets, const QString &text)
{
    painter.setPen(Qt::black);
    for (const QPoint &offset : offsets)
        painter.drawText(at + offset, text);
    painter.setPen(Qt::white);
    painter.drawText(at, text);
}

} // namespace

FullScreenViewport::FullScreenViewport(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fullScreenViewport"));
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted, black where no picture is
}

void FullScreenViewport::setScreenSize(const QSize &size)
{
    m_screenSize = size;
}

void FullScreenViewport::setImage(const QImage &image, int x, int y, const QStringList &parts,
                                  const QString &dateText, const QString &fileName)
{
    m_description = changedDescription(m_lastParts, parts);
    m_lastParts = parts;
    m_dateText = dateText;
    m_fileName = fileName;
    m_zoomMode = false;
    setPicture(image, x, y);
    show();
    setMinimumSize(m_screenSize);
    update();
}

void FullScreenViewport::replaceImage(const QImage &image, int x, int y)
{
    m_zoomMode = false;
    setPicture(image, x, y);
    show();
    setMinimumSize(m_screenSize);
    update();
}

void FullScreenViewport::setZoomedImage(QImage image, int areaWidth, int areaHeight)
{
    m_zoomMode = true;
    m_description.clear();
    const int x = (areaWidth - image.width()) / 2;
    const int y = (areaHeight - image.height()) / 2;
    setPicture(std::move(image), x, y);
    show();
    setMinimumSize(areaWidth, areaHeight);
    update();
}

void FullScreenViewport::setPicture(QImage image, int x, int y)
{
    m_picture = QPixmap::fromImage(std::move(image)); // converted in place where it can be
    m_hasPicture = !m_picture.isNull();
    m_caption.clear();
    m_pictureX = x;
    m_pictureY = y;
}

void FullScreenViewport::clearPicture()
{
    m_hasPicture = false;
    m_caption.clear();
    m_picture = QPixmap(); // not drawn any more, so its memory goes too
    update();
}

bool FullScreenViewport::hasPicture() const
{
    return m_hasPicture;
}

void FullScreenViewport::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void FullScreenViewport::toggleDisplayDate()
{
    m_showDate = !m_showDate;
    update();
}

void FullScreenViewport::toggleDisplayFileName()
{
    m_showFileName = !m_showFileName;
    update();
}

void FullScreenViewport::toggleDisplayInformation()
{
    m_showInformation = !m_showInformation;
    update();
}

void FullScreenViewport::setInformation(const QStringList &lines)
{
    m_information = lines;
    update();
}

void FullScreenViewport::clearDescription()
{
    m_description.clear();
    update();
}

void FullScreenViewport::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_hasPicture && m_caption.isEmpty())
        return;
    if (m_hasPicture)
        painter.drawPixmap(m_pictureX, m_pictureY, m_picture);
    if (m_zoomMode)
        return;

    const OverlayLayout layout = overlayLayout(width(), height());
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(layout.fontPixelSize);
    painter.setFont(font);
    if (!m_hasPicture) {
        drawOutlined(painter, layout.descriptionPosition, layout.outlineOffsets, m_caption);
        return;
    }
    if (m_showDate)
        drawOutlined(painter, layout.datePosition, layout.outlineOffsets, m_dateText);
    if (m_showInformation && !m_information.isEmpty()) {
        // Right-aligned under the date's line, which a long date fills, in the file name's
        // smaller letters.
        QFont small = font;
        small.setPixelSize(layout.fileNamePixelSize);
        painter.setFont(small);
        const QFontMetrics metrics(small);
        int baseline = layout.datePosition.y() + QFontMetrics(font).descent() + metrics.lineSpacing();
        for (const QString &line : m_information) {
            const int x = width() - layout.datePosition.x() - metrics.horizontalAdvance(line);
            drawOutlined(painter, QPoint(x, baseline), layout.outlineOffsets, line);
            baseline += metrics.lineSpacing();
        }
        painter.setFont(font);
    }
    if (m_showFileName) {
        font.setPixelSize(layout.fileNamePixelSize);
        painter.setFont(font);
        drawOutlined(painter, layout.fileNamePosition, layout.fileNameOffsets, m_fileName);
    } else {
        drawOutlined(painter, layout.descriptionPosition, layout.outlineOffsets, m_description);
    }
}

FullScreenWindow::FullScreenWindow() : m_viewport(new FullScreenViewport)
{
    setObjectName(QStringLiteral("fullScreenWindow"));
    setWindowTitle(QApplication::applicationDisplayName());
    setFrameShape(QFrame::NoFrame);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::Base, Qt::black);
    setPalette(black);
    setWidgetResizable(true);
    setWidget(m_viewport);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FullScreenWindow::setScreenSize(const QSize &size)
{
    m_screenSize = size;
    m_viewport->setScreenSize(size);
}

void FullScreenWindow::present()
{
    const bool wasHidden = !isVisible();
    // The screen's size also where no window manager makes full-screen windows so.
    resize(m_screenSize);
    showFullScreen();
    if (wasHidden) {
        raise();
        activateWindow();
    }
}

void FullScreenWindow::toggleDisplayInformation()
{
    m_viewport->toggleDisplayInformation();
    if (m_viewport->showsInformation())
        m_viewport->setInformation(currentPictureInformation());
}

void FullScreenWindow::showImage(const QImage &image, int x, int y, const QStringList &parts,
                                 const QString &dateText, const QString &fileName)
{
    m_viewport->setImage(image, x, y, parts, dateText, fileName);
    if (m_viewport->showsInformation())
        m_viewport->setInformation(currentPictureInformation());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    present();
    emit pictureChanged();
}

void FullScreenWindow::updateImage(const QImage &image, int x, int y)
{
    m_viewport->replaceImage(image, x, y);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    present();
    emit pictureChanged();
}

void FullScreenWindow::showZoomedImage(QImage image)
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int areaWidth = m_screenSize.width() - extent;
    int areaHeight = m_screenSize.height() - extent;
    if (areaWidth < image.width()) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        areaWidth = image.width();
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    if (areaHeight < image.height()) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        areaHeight = image.height();
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_viewport->setZoomedImage(std::move(image), areaWidth, areaHeight);
    present();
    // The view opens on the middle of the picture, where the zoom was aimed.
    m_viewport->adjustSize();
    horizontalScrollBar()->setValue((horizontalScrollBar()->maximum() + horizontalScrollBar()->minimum()) / 2);
    verticalScrollBar()->setValue((verticalScrollBar()->maximum() + verticalScrollBar()->minimum()) / 2);
    emit pictureChanged();
}

void FullScreenWindow::clearPicture()
{
    m_viewport->clearPicture();
}

void FullScreenWindow::showEmpty()
{
    m_viewport->clearPicture();
    present();
}

void FullScreenWindow::showSound(const QString &fileName)
{
    m_viewport->clearPicture();
    m_viewport->setCaption(fileName);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    present();
}

void FullScreenWindow::keyPressEvent(QKeyEvent *event)
{
    // Every key is taken here: the scroll area's own keys (arrows) are not used.
    event->accept();
    const QKeyCombination pressed = event->keyCombination();
    if (event->matches(QKeySequence::MoveToNextPage))
        byHand(showNextElement);
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        byHand(showPreviousElement);
    else if (matchesTyped(event, QKeySequence::ZoomIn))
        withCurrent(&MediaElement::zoomIn);
    else if (matchesTyped(event, QKeySequence::ZoomOut))
        withCurrent(&MediaElement::zoomOut);
    else if (pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_W))
        withCurrent(&MediaElement::zoomFitWidth);
    else if (pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_H))
        withCurrent(&MediaElement::zoomFitHeight);
    else if (pressed == QKeyCombination(Qt::Key_D))
        m_viewport->toggleDisplayDate();
    else if (pressed == QKeyCombination(Qt::Key_F))
        m_viewport->toggleDisplayFileName();
    else if (pressed == QKeyCombination(Qt::Key_I))
        m_viewport->clearDescription();
    else if (pressed == QKeyCombination(Qt::Key_Space))
        ToggleAudioStatus();
    else if (pressed == QKeyCombination(Qt::Key_Escape))
        stopWithAudio();
    else if (!runAddedKey(pressed) && m_viewport->hasPicture()) {
        for (const UserCommand &command : readUserCommands()) {
            if (shortcutMatches(command.shortcut, pressed)) {
                runUserCommand(command.program, command.arguments);
                break;
            }
        }
    }
}

// The keys viewers' users reach for beyond the classic ones. They come after the user's
// own commands: a command bound to one of them keeps its key.
bool FullScreenWindow::runAddedKey(QKeyCombination pressed)
{
    const std::function<void()> action = [&]() -> std::function<void()> {
        if (pressed == QKeyCombination(Qt::Key_Home))
            return [] { byHand(showFirstElement); };
        if (pressed == QKeyCombination(Qt::Key_End))
            return [] { byHand(showLastElement); };
        if (pressed == QKeyCombination(Qt::Key_S))
            return toggleAutomaticAdvance;
        // I alone is the classic "Reset display info".
        if (pressed == QKeyCombination(Qt::ShiftModifier, Qt::Key_I) && m_viewport->hasPicture())
            return [this] { toggleDisplayInformation(); };
        return {};
    }();
    if (!action)
        return false;
    for (const UserCommand &command : readUserCommands()) {
        if (shortcutMatches(command.shortcut, pressed))
            return false;
    }
    action();
    return true;
}

void FullScreenWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu; // no parent: a menu of its own, gone when this returns
    menu.setObjectName(QStringLiteral("slideshowMenu"));
    std::map<QAction *, std::function<void()>> actions;
    const auto add = [&](const QString &text, std::function<void()> action) {
        actions[menu.addAction(text)] = std::move(action);
    };
    const auto nativeText = [](const QKeySequence &keys) { return keys.toString(QKeySequence::NativeText); };

    add(tr("Next\tPage down"), [] { byHand(showNextElement); });
    add(tr("Previous\tPage up"), [] { byHand(showPreviousElement); });
    add(tr("First\tHome"), [] { byHand(showFirstElement); });
    add(tr("Last\tEnd"), [] { byHand(showLastElement); });
    const int seconds = readSlideshowAdvanceSeconds();
    add(isAdvancingAutomatically() ? tr("Stop automatic advance\tS")
                                   : tr("Automatic advance every %1 s\tS").arg(seconds),
        toggleAutomaticAdvance);
    QMenu *intervals = menu.addMenu(tr("Automatic advance interval"));
    intervals->setObjectName(QStringLiteral("advanceIntervalMenu"));
    for (const int choice : {2, 3, 5, 10, 15, 30, 60}) {
        QAction *entry = intervals->addAction(tr("%1 s").arg(choice));
        entry->setCheckable(true);
        entry->setChecked(choice == seconds);
        actions[entry] = [choice] {
            writeSlideshowAdvanceSeconds(choice);
            if (isAdvancingAutomatically())
                startAutomaticAdvance(); // the file shown gets the new time from now
        };
    }
    menu.addSeparator();
    if (m_viewport->hasPicture()) {
        add(tr("Toggle display date\tD"), [this] { m_viewport->toggleDisplayDate(); });
        add(tr("Toggle display file name\tF"), [this] { m_viewport->toggleDisplayFileName(); });
        add(tr("Reset display info\tI"), [this] { m_viewport->clearDescription(); });
        add(tr("Toggle display information\tShift+I"), [this] { toggleDisplayInformation(); });
        menu.addSeparator();
        add(tr("Zoom in\t") + nativeText(QKeySequence::ZoomIn), [] { withCurrent(&MediaElement::zoomIn); });
        add(tr("Zoom out\t") + nativeText(QKeySequence::ZoomOut), [] { withCurrent(&MediaElement::zoomOut); });
        add(tr("Zoom fit width\t") + nativeText(QKeySequence(Qt::CTRL | Qt::Key_W)),
            [] { withCurrent(&MediaElement::zoomFitWidth); });
        add(tr("Zoom fit height\t") + nativeText(QKeySequence(Qt::CTRL | Qt::Key_H)),
            [] { withCurrent(&MediaElement::zoomFitHeight); });
        menu.addSeparator();
        const QList<UserCommand> commands = readUserCommands();
        for (const UserCommand &command : commands) {
            add(command.name + u'\t' + command.shortcut,
                [command] { runUserCommand(command.program, command.arguments); });
        }
        if (!commands.isEmpty())
            menu.addSeparator();
    }
    // A sound's own screen offers its pause as a picture's does.
    if (m_viewport->hasPicture() || !m_viewport->caption().isEmpty()) {
        const int status = GetPlayStatus();
        if (status != 0) {
            add(status == 1 ? tr("Pause audio\tSpace") : tr("Play audio\tSpace"), ToggleAudioStatus);
            menu.addSeparator();
        }
    }
    add(tr("Stop slideshow\tEsc"), stopWithAudio);

    QAction *chosen = menu.exec(event->globalPos());
    const auto found = actions.find(chosen);
    if (found != actions.end())
        found->second();
}

void FullScreenWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (isSlideshowRunning())
        stopWithAudio();
    else
        hide();
}
