#pragma once

#include <QObject>

class InformationPage;
class QGroupBox;
class QLabel;
class QLineEdit;
struct PageContext;

// The command slot editor under the slot rows of the "Information" page: a click on a slot's
// label picks up its value, Enter sends the edited value to the board.
class SlotEditor : public QObject
{
    Q_OBJECT

public:
    // The text the board's command block leaves for the value after "C:07".
    static constexpr int EntryMaxLength = 124;

    SlotEditor(QGroupBox *frame, InformationPage &page, PageContext &context);
    ~SlotEditor() override;

    // One click handler per slot label: picks up the slot's value.
    void cmd01_Click() { pickUpSlot(0); }
    void cmd04_Click() { pickUpSlot(1); }
    void cmd05_Click() { pickUpSlot(2); }
    void cmd06_Click() { pickUpSlot(3); }
    void cmd08_Click() { pickUpSlot(4); }
    void cmd09_Click() { pickUpSlot(5); }
    void cmd0c_Click() { pickUpSlot(6); }
    void cmd0d_Click() { pickUpSlot(7); }
    void cmd0e_Click() { pickUpSlot(8); }
    void cmd10_Click() { pickUpSlot(9); }
    void cmd18_Click() { pickUpSlot(10); }
    void cmd23_Click() { pickUpSlot(11); }
    void cmdEntry_KeyPress(qint16 &KeyAscii);

    QLineEdit *cmdEntry;
    QLabel *Label18;
    QLineEdit *retString;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pickUpSlot(int row);

    InformationPage &m_page;
    PageContext &m_context;
};
