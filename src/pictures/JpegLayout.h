#pragma once

#include <QtGlobal>

class QIODevice;

// What a JPEG file's markers say about the work of decoding it, read without decoding it.
struct JpegLayout
{
    // The bytes of the buffer the decoder holds every block's coefficients in (64 of two bytes
    // for every block of every component, whatever size the picture is read at) when the
    // picture comes in more than one scan: a progressive one, or a sequential one whose first
    // scan leaves out a component. 0 for a picture decoded a few rows at a time.
    qint64 coefficientBytes = 0;
    // The scans. The decoder goes through every block of a scan's components once for each
    // scan, before it produces a single pixel, so their number, not the file's size, sets the
    // time a read takes.
    int scans = 0;

    // More scans than encoders write (a progression with a scan of its own for every
    // coefficient of every component has 190): a file with more is taken for no picture, as a
    // read of it could keep the window busy for minutes.
    static constexpr int MaxScans = 256;

    bool tooManyScans() const { return scans > MaxScans; }
};

// Reads the layout from the device's current position on, finding the markers, the frame and
// the scans as the decoder does on any bytes; where the decoder's course depends on more than
// the markers, the reading counts the larger buffer and the more scans. Where the decoder
// would stop with an error, at the end of the file, and past MaxScans, the reading gives what
// it found up to there. A file that does not start as a JPEG file gives an empty layout.
JpegLayout readJpegLayout(QIODevice &file);
