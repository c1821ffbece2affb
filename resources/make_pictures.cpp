// Draws the pictures Kestrune reads beside its program file (the toolbar icons, the logo
// of the about box and the placeholders of the thumbnail and first-and-last views) and the
// program's icon for the desktop's menus at the sizes of the icon theme.
// Usage: QT_QPA_PLATFORM=offscreen kestrune_make_pictures <output folder>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include <functional>

namespace {

// Toolbar icons are drawn on a 64 x 64 grid with strokes thick enough to survive being
// shown at 24 pixels; placeholders on a 200 x 200 grid.
constexpr int iconSize = 64;
constexpr int placeholderSize = 200;

const QColor outline(0x33, 0x3d, 0x47);
const QColor placeholderBackground(0xee, 0xf1, 0xf4);

bool save(const QImage &image, const QString &path, const QByteArray &format)
{
    QImageWriter writer(path, format);
    if (format == "jpg")
        writer.setQuality(92);
    else if (format == "tif")
        writer.setCompression(1); // LZW keeps the alpha channel intact and the file small
    if (!writer.write(image)) {
        QTextStream(stderr) << path << ": " << writer.errorString() << '\n';
        return false;
    }
    return true;
}

QImage draw(int width, int height, const QColor &background,
            const std::function<void(QPainter &)> &paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return image;
}

QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A landscape: two mountains and a sun inside rect.
void paintLandscape(QPainter &p, const QRectF &rect, const QColor &mountain, const QColor &sun)
{
    const qreal w = rect.width(), h = rect.height();
    const qreal x = rect.left(), y = rect.top();
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(x + w * 0.72, y + h * 0.28), w * 0.11, w * 0.11);
    QPainterPath hills;
    hills.moveTo(x, y + h);
    hills.lineTo(x + w * 0.34, y + h * 0.38);
    hills.lineTo(x + w * 0.56, y + h * 0.72);
    hills.lineTo(x + w * 0.70, y + h * 0.54);
    hills.lineTo(x + w, y + h);
    hills.closeSubpath();
    p.setBrush(mountain);
    p.drawPath(hills);
}

QImage folderIcon()
{
    return draw(iconSize, iconSize, Qt::transparent, [](QPainter &p) {
        p.setPen(roundPen(QColor(0x8a, 0x5a, 0x00), 3));
        QPainterPath back;
        back.moveTo(6, 14);
        back.lineTo(24, 14);
        back.lineTo(29, 20);
        back.lineTo(58, 20);
        back.lineTo(58, 54);
        back.lineTo(6, 54);
        back.closeSubpath();
        p.setBrush(QColor(0xe0, 0xa1, 0x22));
        p.drawPath(back);
        QPainterPath front;
        front.moveTo(6, 54);
        front.lineTo(12, 28);
        front.lineTo(62, 28);
        front.lineTo(58, 54);
        front.closeSubpath();
        p.setBrush(QColor(0xf8, 0xc8, 0x4a));
        p.drawPath(front);
    });
}

QImage refreshIcon()
{
    return draw(iconSize, iconSize, Qt::transparent, [](QPainter &p) {
        const QColor blue(0x1f, 0x6f, 0xc8);
        const QPointF centre(30, 35);
        const qreal radius = 18;
        // Qt angles: counter-clockwise from three o'clock, in 16ths of a degree. The arc
        // leaves a gap on the right; its upper end carries the arrow head, pointing
        // clockwise into the gap.
        const qreal endDegrees = 70;
        p.setPen(roundPen(blue, 8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                  int(endDegrees * 16), 250 * 16);
        const qreal angle = qDegreesToRadians(endDegrees);
        const QPointF end(centre.x() + radius * std::cos(angle), centre.y() - radius * std::sin(angle));
        const QPointF along(std::sin(angle), std::cos(angle)); // clockwise tangent on screen
        const QPointF across(-along.y(), along.x());
        QPainterPath head;
        head.moveTo(end + along * 14);
        head.lineTo(end - along * 2 + across * 12);
        head.lineTo(end - along * 2 - across * 12);
        head.closeSubpath();
        p.setPen(roundPen(blue, 2));
        p.setBrush(blue);
        p.drawPath(head);
    });
}

QImage slideshowIcon()
{
    return draw(iconSize, iconSize, Qt::transparent, [](QPainter &p) {
        const QRectF frame(4, 10, 50, 40);
        p.setPen(roundPen(outline, 3));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frame, 4, 4);
        p.save();
        p.setClipRect(frame.adjusted(3, 3, -3, -3));
        paintLandscape(p, frame.adjusted(3, 3, -3, -3), QColor(0x4f, 0x7f, 0x5a), QColor(0xf2, 0xa9, 0x1d));
        p.restore();
        // A play badge: this picture and the ones after it.
        p.setPen(roundPen(Qt::white, 3));
        p.setBrush(QColor(0xd0, 0x5a, 0x1c));
        p.drawEllipse(QPointF(46, 46), 16, 16);
        QPainterPath play;
        play.moveTo(41, 37);
        play.lineTo(55, 46);
        play.lineTo(41, 55);
        play.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(play);
    });
}

// The mark: a kestrel seen from below, hovering, in a circle like a lens.
void paintKestrelMark(QPainter &p, const QPointF &centre, qreal radius)
{
    p.setPen(QPen(QColor(0x8e, 0x3f, 0x14), radius * 0.06));
    p.setBrush(QColor(0xc8, 0x64, 0x2a));
    p.drawEllipse(centre, radius, radius);

    // Drawn on a 100 x 100 grid centred on the circle.
    p.save();
    p.translate(centre);
    p.scale(radius / 50.0, radius / 50.0);
    p.translate(-50, -50);
    QPainterPath bird;
    bird.moveTo(50, 17);                   // head
    bird.quadTo(55, 18, 55, 26);
    bird.quadTo(56, 30, 58, 32);           // shoulder
    bird.quadTo(76, 27, 95, 56);           // right wing, leading edge, swept back to its tip
    bird.quadTo(76, 44, 57, 48);           // trailing edge back to the body
    bird.lineTo(55, 58);
    bird.lineTo(59, 80);                   // long, slightly fanned tail
    bird.quadTo(50, 83, 41, 80);
    bird.lineTo(45, 58);
    bird.lineTo(43, 48);
    bird.quadTo(24, 44, 5, 56);            // left wing, trailing edge out to its tip
    bird.quadTo(24, 27, 42, 32);
    bird.quadTo(44, 30, 45, 26);
    bird.quadTo(45, 18, 50, 17);
    bird.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xfd, 0xf6, 0xee));
    p.drawPath(bird);
    p.restore();
}

// The logo is drawn at twice the 320 x 120 it is shown at, so that a 200 % screen shows
// it sharp; the about box reduces it for other screens.
QImage logo()
{
    return draw(640, 240, Qt::white, [](QPainter &p) {
        p.scale(2, 2);
        paintKestrelMark(p, QPointF(60, 60), 44);
        QFont name(QStringLiteral("DejaVu Sans"));
        name.setPixelSize(36);
        name.setBold(true);
        p.setFont(name);
        p.setPen(QColor(0x2a, 0x34, 0x40));
        p.drawText(QRectF(114, 24, 200, 46), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestrune"));
        QFont line(QStringLiteral("DejaVu Sans"));
        line.setPixelSize(13);
        p.setFont(line);
        p.setPen(QColor(0x6b, 0x76, 0x82));
        p.drawText(QRectF(116, 68, 200, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("files named by their date"));
    });
}

// The desktop icon: the logo's mark alone, filling the square but for a margin that keeps
// its outline whole.
QImage programIcon(int size)
{
    return draw(size, size, Qt::transparent, [size](QPainter &p) {
        const qreal radius = size / 2.0 - std::max(0.5, size / 32.0);
        paintKestrelMark(p, QPointF(size / 2.0, size / 2.0), radius);
    });
}

QImage imagePlaceholder()
{
    return draw(placeholderSize, placeholderSize, placeholderBackground, [](QPainter &p) {
        const QRectF frame(30, 45, 140, 110);
        p.setPen(roundPen(QColor(0x5b, 0x7a, 0x99), 8));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frame, 10, 10);
        p.save();
        p.setClipRect(frame.adjusted(8, 8, -8, -8));
        paintLandscape(p, frame.adjusted(8, 8, -8, -8), QColor(0x5b, 0x7a, 0x99), QColor(0xf0, 0xa2, 0x30));
        p.restore();
    });
}

QImage audioPlaceholder()
{
    return draw(placeholderSize, placeholderSize, placeholderBackground, [](QPainter &p) {
        const QColor violet(0x6e, 0x55, 0x9c);
        // Two beamed eighth notes.
        p.setPen(Qt::NoPen);
        p.setBrush(violet);
        p.save();
        p.translate(68, 142);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), 22, 16);
        p.restore();
        p.save();
        p.translate(138, 126);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), 22, 16);
        p.restore();
        p.setPen(QPen(violet, 9, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(85, 138), QPointF(85, 56));
        p.drawLine(QPointF(155, 122), QPointF(155, 40));
        QPainterPath beam;
        beam.moveTo(80.5, 52);
        beam.lineTo(159.5, 34);
        beam.lineTo(159.5, 58);
        beam.lineTo(80.5, 76);
        beam.closeSubpath();
        p.setPen(Qt::NoPen);
        p.drawPath(beam);
    });
}

QImage videoPlaceholder()
{
    return draw(placeholderSize, placeholderSize, placeholderBackground, [](QPainter &p) {
        const QColor teal(0x2b, 0x80, 0x84);
        const QRectF strip(30, 40, 140, 120);
        p.setPen(Qt::NoPen);
        p.setBrush(teal);
        p.drawRoundedRect(strip, 10, 10);
        // Sprocket holes along both edges.
        p.setBrush(placeholderBackground);
        for (int i = 0; i < 6; ++i) {
            const qreal x = 40 + i * 22;
            p.drawRoundedRect(QRectF(x, 47, 12, 10), 2, 2);
            p.drawRoundedRect(QRectF(x, 143, 12, 10), 2, 2);
        }
        QPainterPath play;
        play.moveTo(84, 72);
        play.lineTo(128, 100);
        play.lineTo(84, 128);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
    });
}

QImage defaultPlaceholder()
{
    return draw(placeholderSize, placeholderSize, placeholderBackground, [](QPainter &p) {
        const QColor gray(0x7d, 0x87, 0x91);
        QPainterPath page;
        page.moveTo(50, 25);
        page.lineTo(120, 25);
        page.lineTo(150, 55);
        page.lineTo(150, 175);
        page.lineTo(50, 175);
        page.closeSubpath();
        p.setPen(roundPen(gray, 8));
        p.setBrush(Qt::white);
        p.drawPath(page);
        QPainterPath fold;
        fold.moveTo(120, 25);
        fold.lineTo(120, 55);
        fold.lineTo(150, 55);
        p.setBrush(Qt::NoBrush);
        p.drawPath(fold);
        p.setPen(roundPen(gray, 7));
        for (int y = 85; y <= 145; y += 20)
            p.drawLine(QPointF(70, y), QPointF(130, y));
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: kestrune_make_pictures <output folder>\n";
        return 2;
    }
    const QDir out(arguments.at(1));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        QTextStream(stderr) << "cannot make " << out.path() << '\n';
        return 1;
    }
    // JPEG has no alpha: the JPEG pictures are drawn on an opaque background.
    const bool ok = save(folderIcon(), out.filePath("icon-folder.tif"), "tif")
                    && save(refreshIcon(), out.filePath("icon-refresh.tif"), "tif")
                    && save(slideshowIcon(), out.filePath("icon-slideshow.tif"), "tif")
                    && save(logo().convertToFormat(QImage::Format_RGB32), out.filePath("logo.jpg"), "jpg")
                    && save(imagePlaceholder(), out.filePath("icon-image.jpg"), "jpg")
                    && save(audioPlaceholder(), out.filePath("icon-audio.jpg"), "jpg")
                    && save(videoPlaceholder(), out.filePath("icon-video.jpg"), "jpg")
                    && save(defaultPlaceholder(), out.filePath("icon-default.jpg"), "jpg");
    bool iconsOk = true;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        iconsOk = iconsOk && save(programIcon(size), out.filePath(QStringLiteral("kestrune-icon-%1.png").arg(size)), "png");
    return ok && iconsOk ? 0 : 1;
}
