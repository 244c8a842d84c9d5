#pragma once

#include <QByteArray>

class QImage;

#include <initializer_list>

// JPEG files written from scratch for tests and benchmarks: three colour components, every 8 x 8
// block flat, its colour following a smooth ramp over the picture, so that any size is cheap
// to write and small on disk.

// A baseline JPEG of `width` x `height` pixels.
QByteArray baselineJpeg(int width, int height);

// A progressive JPEG of `width` x `height` pixels made of `scans` scans: one that carries the
// picture (every block's DC coefficient), then scans of ten bytes each that hold no data. Each
// of those names one component's AC band afresh, so the decoder goes through every block of
// that component once more for each of them.
QByteArray manyScanJpeg(int width, int height, int scans);

// A sequential JPEG of `width` x `height` pixels made of `scans` scans of one component each,
// which hold no data. As its first scan leaves out components, the decoder keeps all blocks'
// coefficients and goes through every block of a component once more for each scan.
QByteArray sequentialManyScanJpeg(int width, int height, int scans);

// `image` as Qt's JPEG writer writes it, with its defaults but for the progression.
QByteArray jpegWrittenByQt(const QImage &image, bool progressive);

// Pieces for crafting variants of those files.

// A marker segment: the marker `code`, a length that counts itself, and `contents`.
QByteArray jpegSegment(unsigned char code, const QByteArray &contents);

// A frame header segment of marker `code` for `width` x `height` pixels in three components
// without subsampling.
QByteArray jpegFrameHeader(unsigned char code, int width, int height);

// A scan header segment for the components numbered `components` (1 to 3), of the
// coefficients `first` to `last`.
QByteArray jpegScanHeader(std::initializer_list<int> components, int first, int last);

// `jpeg` up to its first scan header, then `bytes`, then the rest of it.
QByteArray beforeFirstScan(const QByteArray &jpeg, const QByteArray &bytes);

// `jpeg` with `bytes` put in before its end of image marker, which it must end with.
QByteArray beforeEnd(const QByteArray &jpeg, const QByteArray &bytes);
