/*
 * Paints a fixed 320 by 240 test picture (eight colour bars over a black-to-white ramp, with a
 * white circle) and returns it as JPEG bytes of quality 90, encoded in memory.
 */
#include "CameraPicture.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <array>

QByteArray simulatedCameraPicture()
{
    constexpr int Width = 320;
    constexpr int Height = 240;
    constexpr int BarsHeight = 160;
    constexpr std::array<QRgb, 8> Bars{0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000,
                                       0xC000C0, 0xC00000, 0x0000C0, 0x101010};
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter painter(&image);
    // 320 / 8 gives 40-pixel bars that span the width exactly.
    const int barWidth = Width / static_cast<int>(Bars.size());
    for (std::size_t i = 0; i < Bars.size(); ++i)
        painter.fillRect(static_cast<int>(i) * barWidth, 0, barWidth, BarsHeight, QColor(Bars[i]));
    QLinearGradient ramp(0, 0, Width, 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    painter.fillRect(0, BarsHeight, Width, Height - BarsHeight, ramp);
    painter.setPen(QPen(Qt::white, 3));
    // Radius 80 around (160, 120) spans rows 40 to 200, so the circle crosses the edge between
    // bars and ramp at row 160.
    painter.drawEllipse(QPoint(Width / 2, Height / 2), Height / 3, Height / 3);
    painter.end();

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return jpeg;
}
