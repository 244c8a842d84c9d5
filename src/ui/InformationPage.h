#pragma once

#include <QObject>

class QGroupBox;
struct PageContext;

// The "Information" page: the board's chip id, chip type and revision, software version and
// the values of its twelve command slots, read from the board each time the page is chosen.
class InformationPage : public QObject
{
    Q_OBJECT

public:
    InformationPage(QGroupBox *frame, PageContext &context);
    ~InformationPage() override;

    // Page entry: reads the board into the boxes.
    void ReadUnitInfo();
    // Empties the chip id, chip type, revision and software version boxes.
    void clearBoardBoxes();

private:
    QGroupBox *m_frame;
    PageContext &m_context;
};
