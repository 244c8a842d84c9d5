#pragma once

#include <QObject>

class QGroupBox;
struct PageContext;

// The "Test" page: the terminal that shows every answer of the board and the command line.
class TestPage : public QObject
{
    Q_OBJECT

public:
    TestPage(QGroupBox *frame, PageContext &context);
    ~TestPage() override;

private:
    QGroupBox *m_frame;
    PageContext &m_context;
};
