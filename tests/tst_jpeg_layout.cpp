#include "support/GeneratedJpeg.h"

#include <pictures/JpegLayout.h>
#include <pictures/PictureFile.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// What the decoder itself makes of a file: the coefficient buffer it holds while it reads a
// picture of more than one scan, and the scans it goes through before the end or an error.
struct DecoderReading
{
    qint64 coefficientBytes = 0;
    int scans = 0;
};

struct JumpingErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors *>(info->err)->jump, 1);
}

void quiet(j_common_ptr) {}

// libjpeg's own reading of `bytes`, with the input taken in scan by scan as a reader of the
// whole picture takes it. `reading` is filled as the decoder goes, so it holds what was found
// when an error ends the reading.
void readByDecoder(const QByteArray &bytes, DecoderReading &reading)
{
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.output_message = quiet;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        reading.scans = 1;
        if (jpeg_has_multiple_scans(&info)) {
            for (int c = 0; c < info.num_components; ++c) {
                const jpeg_component_info &component = info.comp_info[c];
                const auto roundUp = [](qint64 blocks, int factor) {
                    return (blocks + factor - 1) / factor * factor;
                };
                reading.coefficientBytes += roundUp(component.width_in_blocks,
                                                    component.h_samp_factor)
                                            * roundUp(component.height_in_blocks,
                                                      component.v_samp_factor)
                                            * qint64(sizeof(JBLOCK));
            }
        }
        info.buffered_image = TRUE;
        jpeg_start_decompress(&info);
        for (;;) {
            const int result = jpeg_consume_input(&info);
            if (result == JPEG_REACHED_EOI || result == JPEG_SUSPENDED)
                break;
            if (result == JPEG_REACHED_SOS)
                ++reading.scans;
        }
    }
    jpeg_destroy_decompress(&info);
}

JpegLayout readByWalk(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readJpegLayout(buffer);
}

QByteArray writtenByQt(QSize size, bool progressive)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return jpegWrittenByQt(image, progressive);
}

QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray out;
    for (unsigned char v : values)
        out += char(v);
    return out;
}

// The restart interval, in MCUs.
QByteArray restartInterval(int mcus)
{
    return jpegSegment(0xDD, bytes({uchar(mcus >> 8), uchar(mcus & 0xFF)}));
}

// Scans of one component that carry no data.
QByteArray emptyScans(int count)
{
    QByteArray out;
    for (int scan = 0; scan < count; ++scan)
        out += jpegScanHeader({1 + scan % 3}, 1, 63);
    return out;
}

} // namespace

class TestJpegLayout : public QObject
{
    Q_OBJECT

private slots:
    void walkFindsWhatTheDecoderFinds_data();
    void walkFindsWhatTheDecoderFinds();
    void bufferOverTheAllocationLimitIsNoPicture_data();
    void bufferOverTheAllocationLimitIsNoPicture();
};

void TestJpegLayout::walkFindsWhatTheDecoderFinds_data()
{
    QTest::addColumn<QByteArray>("file");
    // Whether the walk finds just what the decoder finds; otherwise the decoder stops with an
    // error where the walk cannot tell it would, and the walk may find more, never less.
    QTest::addColumn<bool>("exact");

    const QByteArray many = manyScanJpeg(61, 45, 300);
    QTest::newRow("baseline") << baselineJpeg(64, 48) << true;
    QTest::newRow("progressive, 10 scans") << manyScanJpeg(64, 48, 10) << true;
    QTest::newRow("progressive, 256 scans, odd size") << manyScanJpeg(61, 45, 256) << true;
    QTest::newRow("progressive, 300 scans") << many << true;
    QTest::newRow("written by Qt, baseline") << writtenByQt({123, 77}, false) << true;
    QTest::newRow("written by Qt, progressive") << writtenByQt({123, 77}, true) << true;
    QTest::newRow("sequential, first scan of one component")
        << sequentialManyScanJpeg(64, 48, 300) << true;
    QTest::newRow("sequential, a second scan after one of every component")
        << beforeEnd(baselineJpeg(64, 48), emptyScans(5)) << true;

    // Between segments the decoder passes over stuffed zeros, fill bytes, stray bytes and
    // markers without parameters.
    QTest::newRow("stuffed zero between segments")
        << beforeFirstScan(many, bytes({0xFF, 0x00})) << true;
    QTest::newRow("stray bytes, fill bytes, restart and TEM markers")
        << beforeFirstScan(many, "abc" + bytes({0xFF, 0xFF, 0xD3, 0xFF, 0x01, 0x00})) << true;
    // An application or comment segment of a length below its own two bytes is taken as empty.
    QTest::newRow("APP0 of length 0")
        << bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00}) + many.mid(2) << true;
    QTest::newRow("comment of length 1")
        << beforeFirstScan(many, bytes({0xFF, 0xFE, 0x00, 0x01})) << true;
    // The first frame header sizes the buffer; the second stops the decoder.
    QTest::newRow("second frame after 120 scans")
        << beforeEnd(manyScanJpeg(512, 512, 120), jpegFrameHeader(0xC2, 8, 8) + emptyScans(20))
        << true;
    QTest::newRow("second frame before the scans")
        << beforeFirstScan(manyScanJpeg(512, 512, 20), jpegFrameHeader(0xC2, 8, 8)) << false;
    QTest::newRow("file cut inside the first scan's data")
        << many.left(many.indexOf("\xFF\xDA") + 30) << true;
    // The decoder reads on into the bytes its source makes up past the end, which here name
    // no component.
    QTest::newRow("file cut inside a scan header") << many.left(many.size() - 1000) << false;

    // A reserved code inside a scan's data: with restarts the decoder looks past it for the
    // next restart and finds the scans behind it; without, it stops there.
    const QByteArray hidden = bytes({0xFF, 0x50, 0x01, 0x00}) + emptyScans(40);
    QTest::newRow("reserved code in a scan's data, with restarts")
        << beforeEnd(beforeFirstScan(manyScanJpeg(64, 48, 2), restartInterval(1)), hidden)
        << true;
    QTest::newRow("reserved code in a scan's data, without restarts")
        << beforeEnd(manyScanJpeg(64, 48, 2), hidden) << false;

    // Where the decoder stops with an error at once.
    QTest::newRow("reserved marker between segments")
        << beforeFirstScan(many, jpegSegment(0xF0, "ab")) << false;
    QTest::newRow("second start of image") << beforeFirstScan(many, bytes({0xFF, 0xD8})) << false;
    QTest::newRow("lossless frame") << baselineJpeg(64, 48).replace("\xFF\xC0", "\xFF\xC3")
                                    << true;
    QTest::newRow("table of length 1") << beforeFirstScan(many, bytes({0xFF, 0xC4, 0x00, 0x01}))
                                       << false;
    QTest::newRow("no JPEG file") << QByteArray("GIF89a") << true;
}

void TestJpegLayout::walkFindsWhatTheDecoderFinds()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, exact);
    DecoderReading decoder;
    readByDecoder(file, decoder);
    const JpegLayout walk = readByWalk(file);

    // The walk stops counting past the limit.
    const int decoderScans = std::min(decoder.scans, JpegLayout::MaxScans + 1);
    const QString found = QStringLiteral("walk: %1 scans, %2 bytes; decoder: %3 scans, %4 bytes")
                              .arg(walk.scans)
                              .arg(walk.coefficientBytes)
                              .arg(decoder.scans)
                              .arg(decoder.coefficientBytes);
    if (exact) {
        QVERIFY2(walk.scans == decoderScans, qPrintable(found));
        QVERIFY2(walk.coefficientBytes == decoder.coefficientBytes, qPrintable(found));
    } else {
        QVERIFY2(walk.scans >= decoderScans, qPrintable(found));
        QVERIFY2(walk.coefficientBytes >= decoder.coefficientBytes, qPrintable(found));
        // Here the decoder does stop short of the file's scans.
        QVERIFY2(decoder.scans < walk.scans || decoder.coefficientBytes < walk.coefficientBytes,
                 qPrintable(found));
    }
}

void TestJpegLayout::bufferOverTheAllocationLimitIsNoPicture_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<bool>("shows");
    // 480 x 480 pixels take 0.9 MB as a picture; the decoder's buffer of a progressive one
    // without subsampling takes 1.4 MB.
    QTest::newRow("baseline") << baselineJpeg(480, 480) << true;
    QTest::newRow("progressive") << manyScanJpeg(480, 480, 10) << false;
    QTest::newRow("sequential in scans of one component")
        << sequentialManyScanJpeg(480, 480, 3) << false;
}

// At its own size as much as at a box's.
void TestJpegLayout::bufferOverTheAllocationLimitIsNoPicture()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(bool, shows);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    const int before = QImageReader::allocationLimit();
    const auto restore = qScopeGuard([before] { QImageReader::setAllocationLimit(before); });
    QImageReader::setAllocationLimit(1);

    for (const QSize shownSize : {QSize(), QSize(120, 120)}) {
        const PictureRead read = readPicture(path, shownSize);
        QCOMPARE(!read.image.isNull(), shows);
    }
    QImageReader::setAllocationLimit(before);
    QVERIFY(!readPicture(path).image.isNull());
}

QTEST_GUILESS_MAIN(TestJpegLayout)
#include "tst_jpeg_layout.moc"
