#pragma once

class MessageSink;
class UsbBackend;

// The program's start: sets LangBase, loads and shows the window, and runs it until it is
// closed. Returns the exit code; the window is never shown when loading fails.
int Main(UsbBackend *backend, MessageSink *messages);
