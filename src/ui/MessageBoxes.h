#pragma once

#include <link/LinkSeams.h>

class QWidget;

// Real message boxes: OK only, with the program's title.
class MessageBoxes : public MessageSink
{
public:
    explicit MessageBoxes(QWidget *parent = nullptr)
        : m_parent(parent)
    {}
    void showMessage(const QString &text) override;

private:
    QWidget *m_parent;
};
