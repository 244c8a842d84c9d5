#pragma once

#include <QObject>
#include <QString>

#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
struct PageContext;

// The "Information" page: the board's chip id, chip type and revision, software version and
// the values of its twelve command slots, read from the board each time the page is chosen.
class InformationPage : public QObject
{
    Q_OBJECT

public:
    static constexpr int SlotCount = 12;

    // One command slot: its label, the box that shows its value and the command that reads it.
    struct SlotRow
    {
        QLabel *label = nullptr;
        QLineEdit *box = nullptr;
        QString command;
    };

    InformationPage(QGroupBox *frame, PageContext &context);
    ~InformationPage() override;

    // Page entry: reads the board into the boxes.
    void ReadUnitInfo();
    // Empties the chip id, chip type, revision and software version boxes.
    void clearBoardBoxes();

    const std::array<SlotRow, SlotCount> &slotRows() const { return m_slots; }

    QLabel *LblHWInfo;
    QLabel *LblCPU;
    QLabel *lblSoftVer;
    QLineEdit *TxtCPU_ID;
    QLineEdit *TxtCPU_Ver;
    QLineEdit *TxtCPU_Rev;
    QLineEdit *TxtSoftVer;

private:
    void DecodeCPUID();
    QLineEdit *addReadOutBox(const char *name, const QRect &place, qreal points,
                             Qt::Alignment alignment, const QString &accessibleName);
    QFrame *addLine(const char *name, int x1, int y1, int x2, int y2);

    QGroupBox *m_frame;
    PageContext &m_context;
    std::array<SlotRow, SlotCount> m_slots;
};
