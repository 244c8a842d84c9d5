// Figures for the stored-picture browser's picture loading: a large valid JPEG and progressive
// JPEGs with many scans, each read at its full size and at the size of the design's Image2,
// the box the browser stretches its picture over.
#include "support/GeneratedJpeg.h"

#include <pictures/JpegLayout.h>
#include <pictures/PictureFile.h>
#include <ui/Twips.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int LargeSide = 8000;
// The crafted pictures: dimensions that Qt decodes whole under its allocation limit, so that a
// full-size read does all of the scans' work.
constexpr int CraftedWidth = 4096;
constexpr int CraftedHeight = 4096;
constexpr int LargeRuns = 3;

struct Timed
{
    double ms;
    QSize decoded;
};

Timed timedRead(const QString &path, QSize shownSize)
{
    QElapsedTimer wall;
    wall.start();
    const PictureRead read = readPicture(path, shownSize);
    return {wall.nsecsElapsed() / 1e6, read.image.size()};
}

Timed medianRead(const QString &path, QSize shownSize, int runs)
{
    std::vector<Timed> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(timedRead(path, shownSize));
    std::sort(times.begin(), times.end(),
              [](const Timed &a, const Timed &b) { return a.ms < b.ms; });
    return times[times.size() / 2];
}

QString written(const QDir &folder, const char *name, const QByteArray &bytes)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::printf("cannot write %s\n", qPrintable(path));
    return path;
}

void print(const char *what, const Timed &t)
{
    if (t.decoded.isEmpty())
        std::printf("  %-28s %10.1f ms, no picture (placeholder)\n", what, t.ms);
    else
        std::printf("  %-28s %10.1f ms, decoded %d x %d\n", what, t.ms, t.decoded.width(),
                    t.decoded.height());
}

} // namespace

// Arguments: the scan counts of the crafted pictures (the most a picture may have, and 100 000,
// when none are given).
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The crafted files' scans hold no data, which the decoder reports on every read.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    std::vector<int> scanCounts;
    for (int i = 1; i < argc; ++i)
        scanCounts.push_back(QByteArray(argv[i]).toInt());
    if (scanCounts.empty())
        scanCounts = {JpegLayout::MaxScans, 100000};

    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QSize shown = twipsSize(7140, 5535);
    const int defaultLimit = QImageReader::allocationLimit();
    std::printf("Image2's design size: %d x %d pixels\n", shown.width(), shown.height());

    const QByteArray large = baselineJpeg(LargeSide, LargeSide);
    const QString largePath = written(dir, "large.jpg", large);
    std::printf("baseline JPEG %d x %d, %lld bytes (median of %d):\n", LargeSide, LargeSide,
                qint64(large.size()), LargeRuns);
    print("full size:", medianRead(largePath, {}, LargeRuns));
    QImageReader::setAllocationLimit(0);
    print("full size, no alloc limit:", medianRead(largePath, {}, LargeRuns));
    QImageReader::setAllocationLimit(defaultLimit);
    print("at Image2's size:", medianRead(largePath, shown, LargeRuns));

    for (const int scans : scanCounts) {
        const QByteArray crafted = manyScanJpeg(CraftedWidth, CraftedHeight, scans);
        const QString path = written(dir, "crafted.jpg", crafted);
        std::printf("progressive JPEG %d x %d, %d scans, %lld bytes (one run each):\n",
                    CraftedWidth, CraftedHeight, scans, qint64(crafted.size()));
        const Timed full = timedRead(path, {});
        const Timed scaled = timedRead(path, shown);
        print("full size:", full);
        print("at Image2's size:", scaled);
        if (!full.decoded.isEmpty())
            std::printf("  per scan: %.3f ms full, %.3f ms scaled; scaled/full %.2f\n",
                        full.ms / scans, scaled.ms / scans, scaled.ms / full.ms);
    }

    // Files crafted to step around the guard: each is refused before it is decoded.
    const QByteArray bomb = manyScanJpeg(CraftedWidth, CraftedHeight, 100000);
    QByteArray hugeFrame = manyScanJpeg(8, 8, 120);
    hugeFrame.replace(jpegFrameHeader(0xC2, 8, 8), jpegFrameHeader(0xC2, 20000, 20000));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } guarded[] = {
        {"100 000 scans behind an APP0 of length 0",
         QByteArray("\xFF\xD8\xFF\xE0\x00\x00", 6) + bomb.mid(2)},
        {"100 000 scans behind a stuffed zero", beforeFirstScan(bomb, QByteArray("\xFF\x00", 2))},
        {"sequential, 100 000 scans of one component",
         sequentialManyScanJpeg(CraftedWidth, CraftedHeight, 100000)},
        {"20 000 x 20 000 frame before an 8 x 8 one",
         beforeEnd(hugeFrame, jpegFrameHeader(0xC2, 8, 8))},
    };
    for (const auto &file : guarded) {
        const QString path = written(dir, "guarded.jpg", file.bytes);
        std::printf("%s, %lld bytes:\n", file.name, qint64(file.bytes.size()));
        print("full size:", timedRead(path, {}));
        print("at Image2's size:", timedRead(path, shown));
    }
    return 0;
}
