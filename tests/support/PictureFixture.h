#pragma once

#include "TestSupport.h"

#include <link/Ansi.h>
#include <ui/MainWindow.h>
#include <usbio/SimulatedCamera.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

// Message boxes that are recorded together with whether a picture fetch ran as each showed.
class FetchMessages : public MessageSink
{
public:
    void showMessage(const QString &text) override
    {
        texts.append(text);
        picBusyWhenShown.append(link && link->picBusy());
    }
    const BoardLink *link = nullptr;
    QStringList texts;
    QList<bool> picBusyWhenShown;
};

// A JPEG of exactly `length` bytes: a small picture whose colours follow `seed`, padded with
// comment segments after its start marker.
inline QByteArray jpegOfLength(qsizetype length, int seed = 1)
{
    QImage image(48, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ramp(0, 0, image.width(), image.height());
    ramp.setColorAt(0, QColor::fromHsv(seed * 47 % 360, 255, 255));
    ramp.setColorAt(1, QColor::fromHsv(seed * 101 % 360, 200, 80));
    painter.fillRect(image.rect(), ramp);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);

    qsizetype padding = length - jpeg.size();
    Q_ASSERT(padding == 0 || padding >= 4);
    constexpr qsizetype MaxSegment = 4 + 65533;
    QByteArray comments;
    while (padding > 0) {
        qsizetype segment = std::min(padding, MaxSegment);
        // Every segment needs its four bytes of marker and length.
        if (padding - segment > 0 && padding - segment < 4)
            segment -= 4;
        const qsizetype field = segment - 2;
        comments += QByteArray("\xFF\xFE", 2) + char(field >> 8) + char(field & 0xFF)
                    + QByteArray(segment - 4, 'c');
        padding -= segment;
    }
    jpeg.insert(2, comments);
    Q_ASSERT(jpeg.size() == length);
    return jpeg;
}

inline QImage decoded(const QByteArray &jpeg)
{
    return QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB32);
}

inline QImage shownImage(const QLabel *label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QImage placeholderImage()
{
    return QImage(ResourcePicturePath(101)).convertToFormat(QImage::Format_RGB32);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window on a simulated board, loaded, shown and activated, with the board's log empty.
// The program's folder is the temporary folder or a path inside it.
struct PictureWindow
{
    explicit PictureWindow(const QString &programPath = {})
        : programFolder(folder.path() + programPath)
    {
        LangBase = 100;
        board.plugIn();
        messages.link = &window.link();
    }

    void start()
    {
        window.Form_Load();
        window.show();
        runEventsUntil([this] { return window.activated() && !window.actions().running(); });
        settleEvents();
        board.clearReceived();
        messages.texts.clear();
        messages.picBusyWhenShown.clear();
        window.link().setTerminal(&terminal);
    }

    QString picturePath() const { return programFolder + QStringLiteral("/downloaded.jpg"); }
    SimulatedCamera &camera() { return board.camera(); }

    QTemporaryDir folder;
    QString programFolder;
    SimulatedBoard board{BoardLink::BoardInterfaceGuid};
    FetchMessages messages;
    TextTerminal terminal;
    MainWindow window{&board, &messages, programFolder};
};
