#pragma once

#include <QObject>

class QGroupBox;
struct PageContext;

// The command slot editor under the slot rows of the "Information" page: a click on a slot's
// label picks up its value, Enter sends the edited value to the board.
class SlotEditor : public QObject
{
    Q_OBJECT

public:
    SlotEditor(QGroupBox *frame, PageContext &context);
    ~SlotEditor() override;

private:
    QGroupBox *m_frame;
    PageContext &m_context;
};
