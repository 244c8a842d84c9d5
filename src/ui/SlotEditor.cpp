#include "SlotEditor.h"

#include "InformationPage.h"
#include "KeyPressFilter.h"
#include "Look.h"
#include "PageContext.h"
#include "Twips.h"

#include <link/ActionQueue.h>
#include <link/BoardLink.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// The first characters of the entry must be hexadecimal digits before anything is sent.
constexpr int TestedPositions = 16;
const QString WriteCommand = QStringLiteral("C:07");

bool isUpperHexDigit(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'F');
}

// Upper case for the letters a to z only, so that every other character, and the length of
// the text, stay as typed.
QString withUpperCaseLetters(QString text)
{
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return text;
}

// The label click handlers in the order of the slot rows.
constexpr std::array<void (SlotEditor::*)(), InformationPage::SlotCount> LabelClicks = {
    &SlotEditor::cmd01_Click, &SlotEditor::cmd04_Click, &SlotEditor::cmd05_Click,
    &SlotEditor::cmd06_Click, &SlotEditor::cmd08_Click, &SlotEditor::cmd09_Click,
    &SlotEditor::cmd0c_Click, &SlotEditor::cmd0d_Click, &SlotEditor::cmd0e_Click,
    &SlotEditor::cmd10_Click, &SlotEditor::cmd18_Click, &SlotEditor::cmd23_Click,
};

} // namespace

SlotEditor::SlotEditor(QGroupBox *frame, InformationPage &page, PageContext &context)
    : m_page(page)
    , m_context(context)
{
    cmdEntry = new QLineEdit(QStringLiteral("CLICK ON COMMAND"), frame);
    cmdEntry->setObjectName(QStringLiteral("cmdEntry"));
    cmdEntry->setAccessibleName(QStringLiteral("cmdEntry"));
    cmdEntry->setGeometry(twipsRect(7560, 5520, 2895, 495));
    cmdEntry->setFont(Look::font(Look::Serif, 12, true));
    cmdEntry->setAlignment(Qt::AlignCenter);
    cmdEntry->setMaxLength(EntryMaxLength);
    Look::setBackColour(cmdEntry, Look::WindowColour);
    new KeyPressFilter(cmdEntry, [this](qint16 &KeyAscii) { cmdEntry_KeyPress(KeyAscii); });

    Label18 = new QLabel(QStringLiteral("RETURN"), frame);
    Label18->setObjectName(QStringLiteral("Label18"));
    Label18->setGeometry(twipsRect(5880, 6000, 1815, 255));
    Label18->setFont(Look::font(Look::SansSerif, 12, true));
    Label18->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    retString = new QLineEdit(frame);
    retString->setObjectName(QStringLiteral("retString"));
    retString->setAccessibleName(Label18->text());
    retString->setGeometry(twipsRect(7800, 6000, 2535, 375));
    retString->setFont(Look::font(Look::SansSerif, 9.75, true));
    Look::setBackColour(retString, Look::MenuColour);
    Look::setDisabledTextColour(retString, Look::GrayTextColour);
    retString->setEnabled(false);

    for (const InformationPage::SlotRow &slot : m_page.slotRows())
        slot.label->installEventFilter(this);
}

SlotEditor::~SlotEditor() = default;

bool SlotEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left button let go over the label it was pressed on.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto &rows = m_page.slotRows();
        for (int row = 0; row < InformationPage::SlotCount; ++row) {
            QLabel *label = rows[row].label;
            if (watched == label && mouse->button() == Qt::LeftButton
                && label->rect().contains(mouse->position().toPoint()))
                (this->*LabelClicks[row])();
        }
    }
    return QObject::eventFilter(watched, event);
}

void SlotEditor::pickUpSlot(int row)
{
    cmdEntry->setText(m_page.slotRows()[row].box->text());
}

void SlotEditor::cmdEntry_KeyPress(qint16 &KeyAscii)
{
    Look::setBackColour(cmdEntry, Look::WindowColour);
    if (KeyAscii != KeyCode::Enter)
        return;

    // "a" to "f" pass as "A" to "F", and the box shows and sends the upper-case text.
    const QString text = withUpperCaseLetters(cmdEntry->text());
    if (text != cmdEntry->text()) {
        const int cursor = cmdEntry->cursorPosition();
        cmdEntry->setText(text);
        cmdEntry->setCursorPosition(cursor);
    }
    for (int position = 0; position < TestedPositions; ++position) {
        if (position >= text.size() || !isUpperHexDigit(text.at(position))) {
            Look::setBackColour(cmdEntry, Look::Red);
            return;
        }
    }

    // The text as it is now goes out, also when the send has to wait for a running command.
    const QString command = WriteCommand + text;
    // Said in a box of its own: the narrow return box would show only the end of it.
    if (const QString reason = BoardLink::whyNotSendable(command); !reason.isEmpty()) {
        m_context.messages.showMessage(reason);
        return;
    }
    m_context.actions.run(
        [this, command] { Look::setBoxText(retString, m_context.link.DownLoadCommand(command)); });
}
