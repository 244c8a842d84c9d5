#include "JpegLayout.h"

#include <QIODevice>
#include <QList>

#include <algorithm>

namespace {

constexpr int Soi = 0xD8;
constexpr int Eoi = 0xD9;
constexpr int Sos = 0xDA;
constexpr int Tem = 0x01;
constexpr int Rst0 = 0xD0;
constexpr int Rst7 = 0xD7;
constexpr int BlockCoefficientBytes = 64 * 2;

bool isRestart(int marker)
{
    return marker >= Rst0 && marker <= Rst7;
}

// Huffman tables, arithmetic conditioning and JPG share the frame markers' range.
bool isFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isProgressiveFrame(int marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

class MarkerReader
{
public:
    explicit MarkerReader(QIODevice &file)
        : m_file(file)
    {}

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

    // The next marker; bytes between segments are passed over, as the decoder does.
    int marker()
    {
        int b = byte();
        while (b >= 0 && b != 0xFF)
            b = byte();
        while (b == 0xFF)
            b = byte();
        return b;
    }

    // Passes over a scan's coded data and returns the marker that ends it. In coded data a
    // 0xFF byte is followed by 0x00 (a data byte), by a restart marker, or by fill bytes.
    int markerAfterScanData()
    {
        for (;;) {
            int b = byte();
            if (b != 0xFF) {
                if (b < 0)
                    return -1;
                continue;
            }
            while (b == 0xFF)
                b = byte();
            if (b != 0x00 && !isRestart(b))
                return b;
        }
    }

private:
    QIODevice &m_file;
};

struct Sampling
{
    int h;
    int v;
};

// The frame header after its length: precision, height, width and the components' sampling.
qint64 coefficientBytes(MarkerReader &in)
{
    in.byte(); // sample precision
    const qint64 height = in.word();
    const qint64 width = in.word();
    const int count = in.byte();
    if (height <= 0 || width <= 0 || count <= 0)
        return 0;
    QList<Sampling> components;
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < count; ++c) {
        in.byte(); // component id
        const int factors = in.byte();
        in.byte(); // quantisation table
        const Sampling s{(factors >> 4) & 0xF, factors & 0xF};
        if (factors < 0 || s.h == 0 || s.v == 0)
            return 0;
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
    return total * BlockCoefficientBytes;
}

} // namespace

JpegLayout readJpegLayout(QIODevice &file)
{
    JpegLayout layout;
    MarkerReader in(file);
    if (in.byte() != 0xFF || in.byte() != Soi)
        return layout;
    int marker = in.marker();
    for (;;) {
        if (marker < 0 || marker == Eoi)
            return layout;
        if (marker == Tem || isRestart(marker)) {
            marker = in.marker();
            continue; // no length follows
        }
        const int length = in.word();
        if (length < 2)
            return layout;
        if (isFrame(marker)) {
            if (!isProgressiveFrame(marker))
                return layout;
            layout.progressive = true;
            layout.coefficientBytes = coefficientBytes(in);
            // The frame header is read to its end.
            marker = in.marker();
            continue;
        }
        if (!in.skip(length - 2))
            return layout;
        if (marker == Sos && layout.progressive) {
            // Past the limit the rest of the file does not matter.
            if (++layout.scans > JpegLayout::MaxScans)
                return layout;
            marker = in.markerAfterScanData();
            continue;
        }
        marker = in.marker();
    }
}
