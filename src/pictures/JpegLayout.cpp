#include "JpegLayout.h"

#include <QIODevice>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Marker codes.
constexpr int Tem = 0x01;
constexpr int Dht = 0xC4;
constexpr int Dac = 0xCC;
constexpr int Rst0 = 0xD0;
constexpr int Rst7 = 0xD7;
constexpr int Soi = 0xD8;
constexpr int Eoi = 0xD9;
constexpr int Sos = 0xDA;
constexpr int Dqt = 0xDB;
constexpr int Dnl = 0xDC;
constexpr int Dri = 0xDD;
constexpr int App0 = 0xE0;
constexpr int App15 = 0xEF;
constexpr int Com = 0xFE;

constexpr int BlockCoefficientBytes = 64 * 2;
constexpr int MaxComponentsInScan = 4;

bool isRestart(int marker)
{
    return marker >= Rst0 && marker <= Rst7;
}

// The frame headers the decoder takes: sequential and progressive, Huffman and arithmetic
// coded. It stops at any other kind (lossless, hierarchical).
bool isFrame(int marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

bool isProgressiveFrame(int marker)
{
    return marker == 0xC2 || marker == 0xCA;
}

// Tables and the restart interval, read to the length they give; the decoder stops at one
// whose length is below its own two bytes.
bool isTable(int marker)
{
    return marker == Dht || marker == Dac || marker == Dqt || marker == Dri;
}

// Segments the decoder passes over; one whose length is below its own two bytes is passed
// over as empty.
bool isSkipped(int marker)
{
    return (marker >= App0 && marker <= App15) || marker == Com || marker == Dnl;
}

// A marker inside a scan's coded data that ends it. In coded data a 0xFF byte is followed by
// 0x00 (a data byte), by a restart marker, or by fill bytes. Below 0xC0 no marker is valid:
// with restarts the decoder passes over such a code looking for the next restart, without
// them it stops at it, so passing over it finds at least the scans the decoder finds.
bool endsScanData(int marker)
{
    return marker >= 0xC0 && !isRestart(marker);
}

class MarkerReader
{
public:
    explicit MarkerReader(QIODevice &file)
        : m_file(file)
    {}

    // A byte, or -1 at the end of the file.
    int byte()
    {
        char c;
        return m_file.getChar(&c) ? uchar(c) : -1;
    }

    int word()
    {
        const int high = byte();
        const int low = byte();
        return high < 0 || low < 0 ? -1 : high << 8 | low;
    }

    bool skip(qint64 count) { return m_file.skip(count) == count; }

    // The code of the next marker, or -1 at the end of the file. As the decoder does, this
    // passes over any bytes before it, fill bytes (0xFF) and stuffed zeros (0xFF 0x00).
    int marker()
    {
        for (;;) {
            int b = byte();
            while (b >= 0 && b != 0xFF)
                b = byte();
            while (b == 0xFF)
                b = byte();
            if (b != 0x00)
                return b;
        }
    }

    // Passes over a scan's coded data and returns the code of the marker that ends it.
    int markerAfterScanData()
    {
        for (;;) {
            const int b = marker();
            if (b < 0 || endsScanData(b))
                return b;
        }
    }

private:
    QIODevice &m_file;
};

struct Frame
{
    bool progressive = false;
    int components = 0;
    qint64 coefficientBytes = 0;
};

struct Sampling
{
    int h;
    int v;
};

// The frame header after its marker. False where the decoder stops at it: an empty picture,
// a length that does not fit the components, a component without sampling, the file's end.
bool readFrame(MarkerReader &in, int marker, Frame &frame)
{
    const int length = in.word();
    in.byte(); // sample precision
    const qint64 height = in.word();
    const qint64 width = in.word();
    const int count = in.byte();
    if (height <= 0 || width <= 0 || count <= 0 || length != 8 + 3 * count)
        return false;
    QVarLengthArray<Sampling, 4> components;
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < count; ++c) {
        in.byte(); // component id
        const int factors = in.byte();
        if (in.byte() < 0) // quantisation table
            return false;
        const Sampling s{(factors >> 4) & 0xF, factors & 0xF};
        if (s.h == 0 || s.v == 0)
            return false;
        components.append(s);
        hMax = std::max(hMax, s.h);
        vMax = std::max(vMax, s.v);
    }
    // The blocks of each component, rounded up to whole units of its sampling.
    const auto blocks = [](qint64 pixels, int factor, int max) {
        const qint64 inBlocks = (pixels * factor + max * 8 - 1) / (max * 8);
        return (inBlocks + factor - 1) / factor * factor;
    };
    qint64 total = 0;
    for (const Sampling &s : std::as_const(components))
        total += blocks(width, s.h, hMax) * blocks(height, s.v, vMax);
    frame.progressive = isProgressiveFrame(marker);
    frame.components = count;
    frame.coefficientBytes = total * BlockCoefficientBytes;
    return true;
}

constexpr int ScanHeaderInvalid = -1;
constexpr int ScanHeaderCut = 0;

// The scan header after its marker: the number of components the scan codes,
// ScanHeaderInvalid where the decoder stops at it, or ScanHeaderCut where the file ends inside
// it (the decoder then reads on into the bytes its source makes up past the end).
int readScanHeader(MarkerReader &in)
{
    const int length = in.word();
    const int count = in.byte();
    if (count < 0)
        return ScanHeaderCut;
    if (length != 6 + 2 * count || count < 1 || count > MaxComponentsInScan)
        return ScanHeaderInvalid;
    // Each component's selector and tables, then the spectral selection and approximation.
    return in.skip(2 * count + 3) ? count : ScanHeaderCut;
}

} // namespace

JpegLayout readJpegLayout(QIODevice &file)
{
    JpegLayout layout;
    MarkerReader in(file);
    if (in.byte() != 0xFF || in.byte() != Soi)
        return layout;
    bool sawFrame = false;
    Frame frame;
    int marker = in.marker();
    for (;;) {
        if (marker < 0 || marker == Eoi)
            return layout;
        if (isRestart(marker) || marker == Tem) {
            marker = in.marker(); // no length follows
            continue;
        }
        if (isFrame(marker)) {
            // The buffer is sized by the first frame header; the decoder stops at a second one,
            // after the scans before it.
            if (sawFrame || !readFrame(in, marker, frame))
                return layout;
            sawFrame = true;
            if (frame.progressive)
                layout.coefficientBytes = frame.coefficientBytes;
            marker = in.marker();
            continue;
        }
        if (marker == Sos) {
            if (!sawFrame)
                return layout;
            const int components = readScanHeader(in);
            if (components == ScanHeaderInvalid)
                return layout;
            ++layout.scans;
            // A first scan that codes fewer components than the frame has leaves the rest to
            // later scans, so the whole picture is buffered, as for a progressive one; a cut
            // header may code any. Without a buffer the decoder stops at a second scan.
            if (layout.scans == 1 && components < frame.components)
                layout.coefficientBytes = frame.coefficientBytes;
            // Past the limit the rest of the file does not matter.
            if (components == ScanHeaderCut || layout.coefficientBytes == 0
                || layout.tooManyScans())
                return layout;
            marker = in.markerAfterScanData();
            continue;
        }
        const int length = in.word();
        if (length < 0)
            return layout;
        if (isSkipped(marker)) {
            if (length > 2 && !in.skip(length - 2))
                return layout;
        } else if (isTable(marker)) {
            if (length < 2 || (marker == Dri && length != 4) || !in.skip(length - 2))
                return layout;
        } else {
            // A second start of image, a kind of frame it does not take, a reserved marker:
            // the decoder stops.
            return layout;
        }
        marker = in.marker();
    }
}
