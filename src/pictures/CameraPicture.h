#pragma once

#include <QByteArray>

// The JPEG picture that the simulated board's camera serves: colour bars over a grey ramp,
// 320 x 240 pixels, made in memory at start-up.
QByteArray simulatedCameraPicture();
