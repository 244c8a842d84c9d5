/*
 * Computes the resize rule's sizes. The width helpers work in double precision and round through
 * roundHalfEven; heightOffset works on whole numbers.
 */
#include "ResizeArithmetic.h"

#include <cmath>
#include <cstdlib>

namespace ResizeArithmetic {

// Example: 2.5 has floor 2, which is even, so it gives 2, and 3.5 gives 4; for -2.5 the floor is
// -3, which is odd, so the result is -2.
qint64 roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        return static_cast<qint64>(lower) + 1;
    return static_cast<qint64>(lower);
}

qint32 heightForWidth(float width)
{
    const float grown = width - static_cast<float>(FixedWidth);
    return static_cast<qint32>(roundHalfEven(static_cast<double>(grown) / PictureAspect));
}

qint32 heightOffset(qint32 height)
{
    // Taken as an absolute value, so a height 100 below MinHeight gives 100, the same as one 100
    // above.
    return std::abs(height - MinHeight);
}

qint32 widthOffset(float width)
{
    // No absolute value here: a width below MinWidth gives a negative offset.
    return static_cast<qint32>(roundHalfEven(static_cast<double>(width) - MinWidth));
}

} // namespace ResizeArithmetic
