#pragma once

#include "EmulatedBoard.h"

#include <QByteArray>

// The simulated board's camera behind an emulated board: the picture's size, chunk and UART
// commands and the capture commands are answered as SimulatedCamera answers them for
// `picture`, every other command with "OK :" and the command.
EmulatedBoard::Responder cameraResponder(const QByteArray &picture);
