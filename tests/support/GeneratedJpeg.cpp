#include "GeneratedJpeg.h"

#include <QBuffer>
#include <QImageWriter>

#include <array>
#include <cstdlib>

namespace {

constexpr int Components = 3;
constexpr int BlockSide = 8;
// Every coefficient is quantised by 8, so a flat block's DC coefficient is its level - 128.
constexpr char Quantiser = 8;

// DC differences: the twelve size categories, four-bit codes 0000 to 1011.
constexpr int DcCodeLength = 4;
constexpr int DcCategories = 12;

void marker(QByteArray &out, unsigned char code)
{
    out += char(0xFF);
    out += char(code);
}

void segment(QByteArray &out, unsigned char code, const QByteArray &contents)
{
    out += jpegSegment(code, contents);
}

QByteArray quantisationTable()
{
    return char(0) + QByteArray(64, Quantiser);
}

// Table 0 of each class. The AC table holds one symbol, 0x00, with the one-bit code 0: end of
// block in a sequential scan, a run of one empty block in a progressive one.
QByteArray huffmanTables()
{
    QByteArray dc(1 + 16, '\0');
    dc[0] = 0x00;
    dc[DcCodeLength] = DcCategories;
    for (int category = 0; category < DcCategories; ++category)
        dc += char(category);
    QByteArray ac(1 + 16, '\0');
    ac[0] = 0x10;
    ac[1] = 1;
    ac += char(0x00);
    return dc + ac;
}

QByteArray frame(int width, int height)
{
    QByteArray f;
    f += char(8);
    f += char(height >> 8);
    f += char(height & 0xFF);
    f += char(width >> 8);
    f += char(width & 0xFF);
    f += char(Components);
    for (int c = 1; c <= Components; ++c) {
        f += char(c);
        f += char(0x11); // no subsampling
        f += char(0);
    }
    return f;
}

// Entropy-coded bits, with a zero byte stuffed after every 0xFF.
class BitWriter
{
public:
    explicit BitWriter(QByteArray &out)
        : m_out(out)
    {}

    void put(unsigned bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = (m_byte << 1) | ((bits >> i) & 1);
            if (++m_filled == 8)
                flush();
        }
    }

    // The last byte is padded with one bits.
    void finish()
    {
        while (m_filled != 0)
            put(1, 1);
    }

private:
    void flush()
    {
        m_out += char(m_byte);
        if (m_byte == 0xFF)
            m_out += char(0);
        m_byte = 0;
        m_filled = 0;
    }

    QByteArray &m_out;
    unsigned m_byte = 0;
    int m_filled = 0;
};

void putDifference(BitWriter &bits, int difference)
{
    int category = 0;
    for (int magnitude = std::abs(difference); magnitude != 0; magnitude >>= 1)
        ++category;
    bits.put(unsigned(category), DcCodeLength);
    // A negative difference is sent as its one's complement.
    const int value = difference >= 0 ? difference : difference - 1;
    bits.put(unsigned(value) & ((1u << category) - 1), category);
}

// The DC coefficient of a block: luma rises towards the bottom right, the two chroma
// components change across and down.
int dcOf(int component, int column, int row, int columns, int rows)
{
    switch (component) {
    case 0:
        return -100 + 200 * (column + row) / (columns + rows);
    case 1:
        return -60 + 120 * column / columns;
    default:
        return 60 - 120 * row / rows;
    }
}

// Every block's DC coefficient, blocks interleaved, with `acEnd` after each block when the scan
// carries AC coefficients too.
void putPicture(QByteArray &out, int width, int height, bool acEnd)
{
    const int columns = (width + BlockSide - 1) / BlockSide;
    const int rows = (height + BlockSide - 1) / BlockSide;
    BitWriter bits(out);
    std::array<int, Components> previous{};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            for (int c = 0; c < Components; ++c) {
                const int dc = dcOf(c, column, row, columns, rows);
                putDifference(bits, dc - previous[c]);
                previous[c] = dc;
                if (acEnd)
                    bits.put(0, 1);
            }
        }
    }
    bits.finish();
}

QByteArray start(unsigned char frameMarker, int width, int height)
{
    QByteArray out;
    marker(out, 0xD8);
    segment(out, 0xDB, quantisationTable());
    out += jpegFrameHeader(frameMarker, width, height);
    segment(out, 0xC4, huffmanTables());
    return out;
}

QByteArray scanContents(std::initializer_list<int> components, int first, int last)
{
    QByteArray s;
    s += char(components.size());
    for (int c : components) {
        s += char(c);
        s += char(0x00); // DC and AC table 0
    }
    s += char(first);
    s += char(last);
    s += char(0x00); // no successive approximation
    return s;
}

} // namespace

QByteArray baselineJpeg(int width, int height)
{
    QByteArray out = start(0xC0, width, height);
    out += jpegScanHeader({1, 2, 3}, 0, 63);
    putPicture(out, width, height, true);
    marker(out, 0xD9);
    return out;
}

QByteArray manyScanJpeg(int width, int height, int scans)
{
    QByteArray out = start(0xC2, width, height);
    out += jpegScanHeader({1, 2, 3}, 0, 0);
    putPicture(out, width, height, false);
    for (int scan = 1; scan < scans; ++scan)
        out += jpegScanHeader({1 + scan % Components}, 1, 63);
    marker(out, 0xD9);
    return out;
}

QByteArray sequentialManyScanJpeg(int width, int height, int scans)
{
    QByteArray out = start(0xC0, width, height);
    for (int scan = 0; scan < scans; ++scan)
        out += jpegScanHeader({1 + scan % Components}, 0, 63);
    marker(out, 0xD9);
    return out;
}

QByteArray jpegWrittenByQt(const QImage &image, bool progressive)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return jpeg;
}

QByteArray jpegSegment(unsigned char code, const QByteArray &contents)
{
    QByteArray out;
    marker(out, code);
    const int length = int(contents.size()) + 2;
    out += char(length >> 8);
    out += char(length & 0xFF);
    out += contents;
    return out;
}

QByteArray jpegFrameHeader(unsigned char code, int width, int height)
{
    return jpegSegment(code, frame(width, height));
}

QByteArray jpegScanHeader(std::initializer_list<int> components, int first, int last)
{
    return jpegSegment(0xDA, scanContents(components, first, last));
}

QByteArray beforeFirstScan(const QByteArray &jpeg, const QByteArray &bytes)
{
    // Coded data stuffs a zero after every 0xFF, so the first 0xFF 0xDA is the first scan's.
    const qsizetype at = jpeg.indexOf("\xFF\xDA");
    Q_ASSERT(at > 0);
    return jpeg.left(at) + bytes + jpeg.mid(at);
}

QByteArray beforeEnd(const QByteArray &jpeg, const QByteArray &bytes)
{
    Q_ASSERT(jpeg.endsWith("\xFF\xD9"));
    return jpeg.chopped(2) + bytes + jpeg.right(2);
}
