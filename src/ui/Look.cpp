/*
 * Converts the design's BGR and system colour numbers to QColor and writes them into the palette
 * role a widget actually paints. It builds fonts that fall back for Windows families missing here,
 * and shrinks label text until it fits. Fallbacks are registered on the first font request.
 */
#include "Look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

#include <algorithm>

namespace Look {

namespace {

constexpr quint32 SystemColourFlag = 0x80000000;
constexpr qreal FitStepPoints = 0.5;

// Text boxes and combo boxes paint their background from Base, buttons from Button and every other
// widget from Window; setBackColour writes the colour into that role.
QPalette::ColorRole backRole(const QWidget *widget)
{
    if (qobject_cast<const QAbstractButton *>(widget))
        return QPalette::Button;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
        || qobject_cast<const QComboBox *>(widget))
        return QPalette::Base;
    return QPalette::Window;
}

// Windows families of the design that come with narrow letters: their fallbacks are
// condensed so that captions fit the places designed for them.
const QStringList NarrowFamilies = {SansSerif, Serif};

void installFallbacks()
{
    // The static initialiser runs once per process, so the substitutions are registered only on
    // the first call to font.
    static const bool installed = [] {
        QFont::insertSubstitution(SansSerif, QStringLiteral("DejaVu Sans"));
        QFont::insertSubstitution(Serif, QStringLiteral("DejaVu Serif"));
        QFont::insertSubstitution(Terminal, QStringLiteral("DejaVu Sans Mono"));
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

QColor colour(quint32 value)
{
    // A value with the top bit set names a system colour by its remaining bits, read from the
    // application palette. For example, 0x80000005 masks to 5 and gives the Base colour.
    if (value & SystemColourFlag) {
        const QPalette palette = QApplication::palette();
        switch (value & ~SystemColourFlag) {
        case 4: // menu
            return QApplication::palette("QMenu").color(QPalette::Window);
        case 5: // window background
            return palette.color(QPalette::Base);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 17: // grey text: the palettes' own disabled text is too faint to read on grey
            return QColor(0x6D, 0x6D, 0x6D);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // Otherwise the low byte is red, the next byte green and the next blue, so 0x0000FF gives pure
    // red.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void setBackColour(QWidget *widget, quint32 value)
{
    QPalette palette = widget->palette();
    // Disabled boxes show the same colour: the design greys them by their colour alone.
    palette.setColor(QPalette::All, backRole(widget), colour(value));
    widget->setPalette(palette);
    if (qobject_cast<QAbstractButton *>(widget))
        widget->setAutoFillBackground(true);
}

void setForeColour(QWidget *widget, quint32 value)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, colour(value));
    widget->setPalette(palette);
}

QFont font(const QString &family, qreal points, bool bold)
{
    installFallbacks();
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    // A family is condensed only when it is missing here, so an installed family keeps its own
    // widths.
    if (NarrowFamilies.contains(family) && !QFontDatabase::hasFamily(family))
        f.setStretch(QFont::Condensed);
    return f;
}

QFont defaultFont()
{
    return font(SansSerif, 8.25);
}

void setDisabledTextColour(QWidget *widget, quint32 value)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, colour(value));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour(value));
    widget->setPalette(palette);
}

void setFittedText(QLabel *label, const QString &text, const QFont &design)
{
    const QRectF box = label->contentsRect();
    const auto fits = [&](const QFont &f) {
        const QFontMetricsF metrics(f, label);
        if (!label->wordWrap())
            return metrics.horizontalAdvance(text) <= box.width();
        const QRectF used = metrics.boundingRect(QRectF(QPointF(0, 0), box.size()),
                                                 int(label->alignment()) | Qt::TextWordWrap, text);
        return used.width() <= box.width() && used.height() <= box.height();
    };
    QFont f = design;
    // The font shrinks in half-point steps and never goes below the minimum. A design size of 8.25
    // pt tries 7.75, 7.25, 6.75, 6.25 and then 6, and stays at 6 even if the text still overflows.
    while (!fits(f) && f.pointSizeF() > MinFittedPoints)
        f.setPointSizeF(std::max(f.pointSizeF() - FitStepPoints, MinFittedPoints));
    label->setFont(f);
    label->setText(text);
}

void setBoxText(QLineEdit *box, const QString &text)
{
    // A text of "AB", NUL, "CD" shows as "AB"; a text with no NUL goes in whole.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    box->setText(nul < 0 ? text : text.left(nul));
}

} // namespace Look
