#include "EmulatedCamera.h"

#include <usbio/SimulatedCamera.h>

#include <memory>

EmulatedBoard::Responder cameraResponder(const QByteArray &picture)
{
    // One camera for every copy of the responder: it counts the chunks it has served.
    auto camera = std::make_shared<SimulatedCamera>();
    camera->setPicture(picture);
    return [camera](const std::string &command) -> std::optional<std::string> {
        // The camera is set up to answer each command with one read, at once.
        if (const auto reply = camera->reply(QByteArray::fromStdString(command)))
            return reply->bytes.toStdString();
        return "OK :" + command;
    };
}
