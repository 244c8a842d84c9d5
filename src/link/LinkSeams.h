#pragma once

#include <QString>
#include <QtGlobal>

// Colours as 0x00BBGGRR values.
namespace Bgr {
inline constexpr quint32 Green = 0x00FF00;
inline constexpr quint32 Red = 0x0000FF;
inline constexpr quint32 LightRed = 0x8080FF;
} // namespace Bgr

// What the board link shows in the window: the status box, the caption and the board boxes.
class LinkView
{
public:
    virtual ~LinkView() = default;
    // `bgr` is a colour as 0x00BBGGRR.
    virtual void showLinkState(const QString &text, quint32 bgr) = 0;
    virtual void setCaption(const QString &caption) = 0;
    // Empties the board's chip id, chip type, revision and software version boxes.
    virtual void clearBoardInfo() {}
};

// Message boxes with an OK button only. The program shows real ones; tests record them.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString &text) = 0;
};

// The terminal that every answer is echoed to. Its length counts characters as the text
// holds them, a line break being the two characters CR LF.
class TerminalSink
{
public:
    virtual ~TerminalSink() = default;
    virtual qsizetype length() const = 0;
    virtual void append(const QString &text) = 0;
    virtual void clear() = 0;
};

// A terminal that only keeps its text, for a link without a window.
class TextTerminal : public TerminalSink
{
public:
    qsizetype length() const override { return m_text.size(); }
    void append(const QString &text) override { m_text += text; }
    void clear() override { m_text.clear(); }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
