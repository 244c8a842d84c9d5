#pragma once

#include <QString>

class ActionQueue;
class BoardLink;
class MessageSink;

// What every page of the window works with.
struct PageContext
{
    BoardLink &link;
    // Every action that sends board commands goes through this queue.
    ActionQueue &actions;
    MessageSink &messages;
    // The folder of the program's executable.
    QString programFolder;
    // The resource id of the placeholder picture, set when the window loads.
    const qint16 &imageBitmapRef;
};
