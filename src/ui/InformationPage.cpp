/*
 * Builds the hardware information page from twip coordinates: a framed left box for the board's
 * CPU id, chip type, revision and software version, and a framed right box with one read-out row
 * per command slot. ReadUnitInfo sends commands through the context's BoardLink in a fixed order
 * and writes each answer into its box. DecodeCPUID then maps the CPU id box's text to a chip type
 * and revision through ChipIdTable. All boxes are disabled line edits that only the program
 * writes.
 */
#include "InformationPage.h"

#include "ChipIdTable.h"
#include "Look.h"
#include "PageContext.h"
#include "Twips.h"

#include <link/BoardLink.h>

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Point sizes for the board boxes, the slot boxes and the bold captions.
constexpr qreal BoardBoxPoints = 12;
constexpr qreal SlotBoxPoints = 9.75;
constexpr qreal LabelPoints = 12;

// The slots in the order they are read; the number stands alike in the caption, the box's
// name and the command, while the label's name has it in lower case.
constexpr std::array<const char *, InformationPage::SlotCount> SlotNumbers
    = {"01", "04", "05", "06", "08", "09", "0C", "0D", "0E", "10", "18", "23"};
constexpr int SlotLabelLeft = 5880;
constexpr int SlotBoxLeft = 7800;
constexpr int FirstSlotTop = 840;
// A row's top is FirstSlotTop + SlotPitch * row. Example: the twelfth row, index 11, lies at 840 +
// 3960 = 4800 twips.
constexpr int SlotPitch = 360;

QLabel *addLabel(QWidget *frame, const char *name, const QString &caption, const QRect &place,
                 const QFont &font)
{
    auto *label = new QLabel(caption, frame);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

InformationPage::InformationPage(QGroupBox *frame, PageContext &context)
    : m_frame(frame)
    , m_context(context)
{
    // The left box, with its title across the top line.
    addLine("Line28", 240, 480, 5520, 480);
    addLine("Line27", 240, 480, 240, 4440);
    addLine("Line30", 240, 4440, 5520, 4440);
    addLine("Line29", 5520, 4440, 5520, 480);
    // The title sits on the top line's height, so its filled background hides that stretch of the
    // line.
    LblHWInfo = addLabel(frame, "LblHWInfo", QStringLiteral("HARDWARE COMPONENT INFORMATION"),
                         twipsRect(1200, 360, 3375, 255), Look::defaultFont());
    LblHWInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The title hides the line where it lies across it.
    LblHWInfo->setAutoFillBackground(true);

    const QFont labelFont = Look::font(Look::SansSerif, LabelPoints, true);
    LblCPU = addLabel(frame, "LblCPU", QStringLiteral("CPU ID"), twipsRect(480, 840, 1215, 255),
                      labelFont);
    lblSoftVer = addLabel(frame, "lblSoftVer", QStringLiteral("Software Version"),
                          twipsRect(480, 1920, 2175, 255), labelFont);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The CPU id box and the software box take their captions' texts as accessible names; the
    // version and revision boxes take their own object names.
    TxtCPU_ID = addReadOutBox("TxtCPU_ID", twipsRect(1920, 840, 3255, 375), BoardBoxPoints, right,
                              LblCPU->text());
    TxtCPU_Ver = addReadOutBox("TxtCPU_Ver", twipsRect(1920, 1200, 2295, 375), BoardBoxPoints,
                               right, QStringLiteral("TxtCPU_Ver"));
    TxtCPU_Rev = addReadOutBox("TxtCPU_Rev", twipsRect(4200, 1200, 975, 375), BoardBoxPoints, right,
                               QStringLiteral("TxtCPU_Rev"));
    TxtSoftVer = addReadOutBox("TxtSoftVer", twipsRect(4200, 1920, 975, 375), BoardBoxPoints, right,
                               lblSoftVer->text());

    // The right box: one row per command slot.
    addLine("Line32", 5760, 480, 10440, 480);
    addLine("Line31", 5760, 480, 5760, 5400);
    addLine("Line37", 5760, 5400, 10440, 5400);
    addLine("Line33", 10440, 5400, 10440, 480);
    for (int row = 0; row < SlotCount; ++row) {
        const QString number = QString::fromLatin1(SlotNumbers[row]);
        const int top = FirstSlotTop + SlotPitch * row;
        SlotRow &slot = m_slots[row];
        // Example: slot "0C" gives the label "cmd0c", the box "TxtCMD0C" and the command "C:060C".
        // The temporary char buffer lives to the end of the call, and fromLatin1 copies it.
        slot.label = addLabel(frame, ("cmd" + number.toLower()).toLatin1().constData(),
                              QStringLiteral("COMMAND ") + number,
                              twipsRect(SlotLabelLeft, top, 1815, 255), labelFont);
        slot.box = addReadOutBox(("TxtCMD" + number).toLatin1().constData(),
                                 twipsRect(SlotBoxLeft, top, 2535, 375), SlotBoxPoints,
                                 Qt::AlignLeft | Qt::AlignVCenter, slot.label->text());
        slot.command = QStringLiteral("C:06") + number;
    }
}

InformationPage::~InformationPage() = default;

QLineEdit *InformationPage::addReadOutBox(const char *name, const QRect &place, qreal points,
                                          Qt::Alignment alignment, const QString &accessibleName)
{
    auto *box = new QLineEdit(m_frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessibleName);
    box->setGeometry(place);
    box->setFont(Look::font(Look::SansSerif, points, true));
    box->setAlignment(alignment);
    Look::setBackColour(box, Look::MenuColour);
    // The box is disabled, so its text is drawn in the disabled colour, which is set here to
    // GrayTextColour.
    Look::setDisabledTextColour(box, Look::GrayTextColour);
    // Only the program writes these boxes; the user can neither focus nor type in them.
    box->setEnabled(false);
    return box;
}

QFrame *InformationPage::addLine(const char *name, int x1, int y1, int x2, int y2)
{
    auto *line = new QFrame(m_frame);
    line->setObjectName(QString::fromLatin1(name));
    // Equal y values make a horizontal line; any other pair is drawn as a vertical one.
    line->setFrameShape(y1 == y2 ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    // The end points are sorted, so the order they are given in does not matter. Example: Line29,
    // from (5520, 4440) to (5520, 480), is placed with its top at 480.
    const QPoint from(twipsToPixels(std::min(x1, x2)), twipsToPixels(std::min(y1, y2)));
    const QPoint to(twipsToPixels(std::max(x1, x2)), twipsToPixels(std::max(y1, y2)));
    // A QRect built from two points includes both, so a line one pixel thick gets a width or
    // height of 1.
    line->setGeometry(QRect(from, to));
    // The line is lowered beneath its siblings so the labels drawn over it stay on top.
    line->lower();
    return line;
}

void InformationPage::clearBoardBoxes()
{
    for (QLineEdit *box : {TxtCPU_ID, TxtCPU_Ver, TxtCPU_Rev, TxtSoftVer})
        box->clear();
}

void InformationPage::ReadUnitInfo()
{
    // Every answer goes into its box as it comes, whatever it holds; a failed command never
    // ends the read-out.
    BoardLink &link = m_context.link;
    // The board boxes are emptied first, so no value from an earlier read stays beside a failed
    // answer.
    clearBoardBoxes();
    Look::setBoxText(TxtCPU_ID, link.DownLoadCommand(QStringLiteral("C:20")));
    // The decode reads TxtCPU_ID, so it must come after the C:20 answer is written there.
    DecodeCPUID();
    Look::setBoxText(TxtSoftVer, link.DownLoadCommand(QStringLiteral("C:21")));
    for (const SlotRow &slot : m_slots)
        Look::setBoxText(slot.box, link.DownLoadCommand(slot.command));
}

void InformationPage::DecodeCPUID()
{
    // The unknown texts are written first and stay when no row matches, an empty box included.
    TxtCPU_Ver->setText(QString::fromLatin1(UnknownChipType));
    TxtCPU_Rev->setText(QString::fromLatin1(UnknownRevision));
    // The whole text, case-sensitive: no trimming and no partial match.
    const QString id = TxtCPU_ID->text();
    // Every row is compared and a match overwrites the unknown texts. The table's ids are all
    // distinct, so at most one row matches.
    for (const ChipIdRow &row : ChipIdTable) {
        if (id == QLatin1String(row.id)) {
            TxtCPU_Ver->setText(QString::fromLatin1(row.chipType));
            TxtCPU_Rev->setText(QString::fromLatin1(row.revision));
        }
    }
}
