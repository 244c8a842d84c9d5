#pragma once

#include <link/LinkSeams.h>

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The window's design names colours as 0x00BBGGRR values, or as 0x80000000 + n for the
// system colour n; fonts by Windows family names. This is the one place both become Qt's.
namespace Look {

inline constexpr quint32 Black = 0x000000;
inline constexpr quint32 Green = Bgr::Green;
inline constexpr quint32 Red = Bgr::Red;
inline constexpr quint32 LightRed = Bgr::LightRed;
inline constexpr quint32 MenuColour = 0x80000004;
inline constexpr quint32 WindowColour = 0x80000005;
inline constexpr quint32 ButtonFaceColour = 0x8000000F;
inline constexpr quint32 GrayTextColour = 0x80000011;

// The Windows font families the design names.
inline const QString SansSerif = QStringLiteral("MS Sans Serif");
inline const QString Serif = QStringLiteral("MS Serif");
inline const QString Terminal = QStringLiteral("Terminal");

QColor colour(quint32 value);

// Sets the back colour where the widget draws it: the base of a text box, the face of a
// button, the background of anything else.
void setBackColour(QWidget *widget, quint32 value);
// The colour of the text a disabled box shows.
void setDisabledTextColour(QWidget *widget, quint32 value);
// The colour of a widget's text.
void setForeColour(QWidget *widget, quint32 value);

// A font of the design; a Windows family this machine lacks falls back to the closest
// family installed, at the same point size.
QFont font(const QString &family, qreal points, bool bold = false);
// The font of the controls for which the design names none: MS Sans Serif 8.25 pt.
QFont defaultFont();

// The smallest size that setFittedText shrinks a text to.
inline constexpr qreal MinFittedPoints = 6;
// Shows `text` in `label` in `design`'s face at the largest size, not above the design's, at
// which the text fits the label: within its width on one line, or within its whole box when
// the label wraps. A text that fits at no size down to MinFittedPoints takes that size.
void setFittedText(QLabel *label, const QString &text, const QFont &design);

// Text boxes keep a text only up to its first NUL character.
void setBoxText(QLineEdit *box, const QString &text);

} // namespace Look
