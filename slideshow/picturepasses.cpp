// Sampling, block averaging and smoothing of slideshow pictures.
#include "slideshow/picturepasses.h"

#include "core/slideshowgeometry.h"

namespace {

// A picture stored turned, read as if it stood upright.
class UprightPixels
{
public:
    // Keeps only a pointer into the stored picture's pixels, so that image must outlive this
    // object and stay unchanged. Pixels are read as 32-bit values, whatever format the image has.
    UprightPixels(const QImage &stored, int turn)
        : m_bits(stored.constBits()), m_stride(stored.bytesPerLine()), m_width(stored.width()),
          m_height(stored.height()), m_turn(turn)
    {
    }

    // A quarter turn swaps the sides: 4 x 3 as stored reads as 3 x 4 upright.
    int width() const { return m_turn == 90 || m_turn == 270 ? m_height : m_width; }
    int height() const { return m_turn == 90 || m_turn == 270 ? m_width : m_height; }

    // Maps an upright position back to the stored one, without a range check. With 4 x 3 stored
    // pixels and turn 90, upright (0, 0) reads stored (0, 2), the bottom left corner, and upright
    // (2, 0) reads stored (0, 0).
    QRgb at(int x, int y) const
    {
        switch (m_turn) {
        case 90: return stored(y, m_height - 1 - x);
        case 180: return stored(m_width - 1 - x, m_height - 1 - y);
        case 270: return stored(m_width - 1 - y, x);
        default: return stored(x, y);
        }
    }

    // Most pictures stand upright as stored: their rows are read directly.
    bool isUpright() const { return m_turn == 0; }
    // A row as stored, which is an upright row only when isUpright().
    const QRgb *row(int y) const { return reinterpret_cast<const QRgb *>(m_bits + qsizetype(y) * m_stride); }

private:
    QRgb stored(int x, int y) const { return row(y)[x]; }

    const uchar *m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    int m_turn;
};

QRgb *pixelRow(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

} // namespace

std::vector<int> sampledColumns(int sourceWidth, int targetWidth)
{
    // A negative width gives an empty list. For 10 source and 4 target columns the entries are 0,
    // 2, 5 and 7.
    std::vector<int> columns(static_cast<size_t>(qMax(0, targetWidth)));
    for (int i = 0; i < targetWidth; ++i)
        columns[size_t(i)] = sampledIndex(i, sourceWidth, targetWidth);
    return columns;
}

void sampleRows(const QImage &source, int turn, const std::vector<int> &columns, QImage &target, int firstRow,
                int endRow)
{
    const UprightPixels pixels(source, turn);
    // A column list shorter than the target leaves the pixels to its right untouched.
    const int width = qMin(target.width(), int(columns.size()));
    for (int j = qMax(0, firstRow); j < qMin(endRow, target.height()); ++j) {
        const int y = sampledIndex(j, pixels.height(), target.height());
        QRgb *out = pixelRow(target, j);
        if (pixels.isUpright()) {
            const QRgb *in = pixels.row(y);
            // The top byte is forced to 0xff, as RGB32 expects, whatever the source holds there.
            for (int i = 0; i < width; ++i)
                out[i] = in[columns[size_t(i)]] | 0xff000000u;
        } else {
            for (int i = 0; i < width; ++i)
                out[i] = pixels.at(columns[size_t(i)], y) | 0xff000000u;
        }
    }
}

void sampleAll(const QImage &source, int turn, QImage &target)
{
    // Needed here for the upright width alone, which is the stored height after a quarter turn.
    const UprightPixels pixels(source, turn);
    sampleRows(source, turn, sampledColumns(pixels.width(), target.width()), target, 0, target.height());
}

void averageColumns(const QImage &source, int turn, int block, QImage &target, int firstColumn, int endColumn)
{
    const UprightPixels pixels(source, turn);
    const int fw = target.width();
    const int fh = target.height();
    block = qMax(1, block);
    for (int c = qMax(0, firstColumn); c < qMin(endColumn, fw); ++c) {
        const int x0 = sampledIndex(c, pixels.width(), fw);
        // With 10 source columns, 4 target columns and block 4, the last block starts at 7 and is
        // cut to 7, 8 and 9.
        const int x1 = qMin(x0 + block, pixels.width());
        for (int r = 0; r < fh; ++r) {
            const int y0 = sampledIndex(r, pixels.height(), fh);
            const int y1 = qMin(y0 + block, pixels.height());
            // Large blocks need 64 bits: a 32-bit sum could overflow past some 16.8 million pixels
            // of 255.
            quint64 red = 0;
            quint64 green = 0;
            quint64 blue = 0;
            for (int y = y0; y < y1; ++y) {
                const QRgb *line = pixels.isUpright() ? pixels.row(y) : nullptr;
                for (int x = x0; x < x1; ++x) {
                    const QRgb pixel = line ? line[x] : pixels.at(x, y);
                    red += quint64(qRed(pixel));
                    green += quint64(qGreen(pixel));
                    blue += quint64(qBlue(pixel));
                }
            }
            // Counts the clipped block, so edge averages are not darkened; the minimum of 1
            // prevents a division by zero.
            const quint64 count = quint64(qMax(1, (x1 - x0) * (y1 - y0)));
            pixelRow(target, r)[c] = qRgb(int(red / count), int(green / count), int(blue / count));
        }
    }
}

void smoothedColumn(const QImage &image, int column, QRgb *out)
{
    const int fw = image.width();
    const int fh = image.height();
    // A column outside the image leaves out unwritten.
    if (column < 0 || column >= fw)
        return;
    // At column 0 this gives 0, 0, 1, so the edge pixel counts twice.
    const int columns[3] = {qMax(column - 1, 0), column, qMin(column + 1, fw - 1)};
    static constexpr int kWeights[3][3] = {{1, 4, 1}, {4, 16, 4}, {1, 4, 1}};
    for (int r = 0; r < fh; ++r) {
        const int rows[3] = {qMax(r - 1, 0), r, qMin(r + 1, fh - 1)};
        int red = 0;
        int green = 0;
        int blue = 0;
        for (int j = 0; j < 3; ++j) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(rows[j]));
            for (int i = 0; i < 3; ++i) {
                const QRgb pixel = line[columns[i]];
                red += kWeights[j][i] * qRed(pixel);
                green += kWeights[j][i] * qGreen(pixel);
                blue += kWeights[j][i] * qBlue(pixel);
            }
        }
        // The weights add up to 36, so flat areas keep their colour. A lone 255 on black becomes
        // 4080 / 36 = 113, rounded down.
        out[r] = qRgb(red / 36, green / 36, blue / 36);
    }
}
