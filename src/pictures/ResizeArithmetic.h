#pragma once

#include <QtGlobal>

// The arithmetic of the window's resize rule. Sizes are twips; the window's size is its outer
// size, frame and caption included. Nothing is limited to 16 bits, so wide windows simply go
// on growing.
namespace ResizeArithmetic {

// Width to height of the picture boxes, and of the window beyond its fixed parts.
inline constexpr double PictureAspect = 5460.0 / 4215.0;
inline constexpr int MinWidth = 11040;
inline constexpr int MinHeight = 7125;
// The part of the window's width that does not grow with the pictures.
inline constexpr int FixedWidth = 1810;

// The nearest whole number, a half going to the even neighbour.
qint64 roundHalfEven(double value);

// The window's height for its width W: (W - 1810) / PictureAspect, the difference taken in
// single precision and the quotient in double precision.
qint32 heightForWidth(float width);
// How far the layout grows downwards for the height H, never negative.
qint32 heightOffset(qint32 height);
// How far the layout grows to the right for the width W.
qint32 widthOffset(float width);

} // namespace ResizeArithmetic
