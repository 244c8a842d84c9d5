#pragma once

#include <QtGlobal>

class QIODevice;

// What a JPEG file's markers say about the work of decoding it, read without decoding it.
struct JpegLayout
{
    bool progressive = false;
    // A progressive picture is decoded from a buffer of all its blocks' coefficients, whatever
    // size it is read at: 64 coefficients of two bytes for every block of every component.
    qint64 coefficientBytes = 0;
    // The scans of a progressive picture. The decoder goes through every block of a scan's
    // components once for each scan, before it produces a single pixel, so their number, not
    // the file's size, sets the time a read takes.
    int scans = 0;

    // More scans than encoders write (a progression with a scan of its own for every
    // coefficient of every component has 190): a file with more is taken for no picture, as a
    // read of it could keep the window busy for minutes.
    static constexpr int MaxScans = 256;

    bool tooManyScans() const { return scans > MaxScans; }
};

// Reads the layout from the device's current position on. Any other file, and a JPEG file
// that ends early, give what was read up to there: a baseline file reads as not progressive,
// and only the frame header of one is read.
JpegLayout readJpegLayout(QIODevice &file);
