#pragma once

#include <QByteArray>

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
