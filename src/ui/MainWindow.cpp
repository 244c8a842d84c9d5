#include "MainWindow.h"

#include "Twips.h"

#include <resources/StringTable.h>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>

namespace {

constexpr int StringComponentMissing = 107;

QColor fromBgr(quint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

const QString MainWindow::ProgramTitle = QStringLiteral("TorvelEVM");

MainWindow::MainWindow(UsbBackend *backend, MessageSink *messages, const QString &programFolder,
                       QWidget *parent)
    : QWidget(parent)
    , TxtUSB(new QLineEdit(this))
    , m_messages(messages)
    , m_programFolder(programFolder)
    , m_link(backend, this, messages)
{
    resize(twipsSize(12420, 8475));

    TxtUSB->setObjectName(QStringLiteral("TxtUSB"));
    TxtUSB->setGeometry(twipsRect(9240, 40, 1095, 350));
    TxtUSB->setAlignment(Qt::AlignCenter);
    QFont statusFont(QStringLiteral("MS Sans Serif"));
    statusFont.setPointSizeF(9.75);
    TxtUSB->setFont(statusFont);
    TxtUSB->setText(QStringLiteral("USB Status"));
    showLinkState(QStringLiteral("USB Status"), BoardLink::ColourLightRed);
}

MainWindow::~MainWindow() = default;

bool MainWindow::Form_Load()
{
    ImageBitmapRef = 101;
    ImageIconRef = 109;
    setWindowIcon(QIcon(ResourcePicturePath(ImageIconRef)));
    setWindowTitle(QStringLiteral("TorvelEVM Full V1.27"));
    CurTab = 1;

    // Without the USB access component the program cannot work: say so and end.
    if (const int failure = m_link.Load(m_programFolder)) {
        m_messages->showMessage(LoadResString(LangBase + StringComponentMissing)
                                + QStringLiteral("\r\n") + QString::number(failure));
        return false;
    }
    return true;
}

void MainWindow::showLinkState(const QString &text, quint32 bgr)
{
    TxtUSB->setText(text);
    QPalette palette = TxtUSB->palette();
    palette.setColor(QPalette::Base, fromBgr(bgr));
    TxtUSB->setPalette(palette);
}

void MainWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}
