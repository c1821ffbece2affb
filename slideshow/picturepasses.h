// The pixel passes that prepare a slideshow picture: functions of images alone, so that
// the element can run them a few rows or columns per step and tests can check each one.
#pragma once

#include <QImage>
#include <QRgb>

#include <vector>

// The source is a decoded picture in format RGB32 as stored, to be turned clockwise by
// turn degrees (0, 90, 180 or 270) to stand upright; every index below is upright. The
// target is an RGB32 image the caller made; ranges are clipped to it.

// The source column of every target column, for nearest-neighbour sampling.
std::vector<int> sampledColumns(int sourceWidth, int targetWidth);

// Rows [firstRow, endRow) of the target by nearest-neighbour sampling: pixel (i, j) is the
// upright source pixel (i * w / width, j * h / height). columns comes from sampledColumns()
// for the upright source width and the target width.
void sampleRows(const QImage &source, int turn, const std::vector<int> &columns, QImage &target, int firstRow,
                int endRow);
// The whole target sampled.
void sampleAll(const QImage &source, int turn, QImage &target);

// Columns [firstColumn, endColumn) of the target, each pixel the average of the block of
// block x block upright source pixels from the sampled one on (the block clipped to the
// source, so its last ones take only the pixels there are).
void averageColumns(const QImage &source, int turn, int block, QImage &target, int firstColumn, int endColumn);

// Column column of image smoothed with the weights 1 4 1 / 4 16 4 / 1 4 1 over its 3 x 3
// neighbourhood (the edges repeated), into out (image.height() pixels). Reads image only,
// so a caller that writes columns back one behind smooths every column from unsmoothed
// neighbours.
void smoothedColumn(const QImage &image, int column, QRgb *out);
