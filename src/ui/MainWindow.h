#pragma once

#include "PageContext.h"

#include <link/ActionQueue.h>
#include <link/BoardLink.h>
#include <link/LinkSeams.h>

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class DiskPage;
class InformationPage;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class SlotEditor;
class TestPage;
class UnitPage;
class UsbBackend;

// The program's single window: the tab strip with its seven pages, the link status box and
// the baud list, the window's activation and the switching between pages. Each page keeps
// its controls and handlers in a class of its own.
class MainWindow : public QWidget, private LinkView
{
    Q_OBJECT

public:
    static const QString ProgramTitle;
    static constexpr int PageCount = 7;

    MainWindow(UsbBackend *backend, MessageSink *messages, const QString &programFolder,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs the load sequence; false when the program has to end without showing the window.
    bool Form_Load();

    BoardLink &link() { return m_link; }
    ActionQueue &actions() { return m_actions; }

    qint16 imageBitmapRef() const { return ImageBitmapRef; }
    qint16 imageIconRef() const { return ImageIconRef; }
    qint16 curTab() const { return CurTab; }
    bool activated() const { return m_activated; }
    bool resizeBusy() const { return ResizeBusy; }

    // The window's outer size in twips, frame and caption included. A minimised, maximised
    // or full-screen window refuses a new size: false then.
    QSize outerSizeTwips() const;
    bool setOuterSizeTwips(const QSize &twips);

    UnitPage &unitPage() { return *m_unitPage; }
    DiskPage &diskPage() { return *m_diskPage; }
    InformationPage &informationPage() { return *m_informationPage; }
    SlotEditor &slotEditor() { return *m_slotEditor; }
    TestPage &testPage() { return *m_testPage; }

    QTabWidget *TabStrip1;
    std::array<QGroupBox *, PageCount> Frame1;
    QLineEdit *TxtUSB;
    QComboBox *lstBaud;
    QLabel *Label17;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Activate();
    void TabStrip1_Click();
    void Form_Resize();

    void showLinkState(const QString &text, quint32 bgr) override;
    void setCaption(const QString &caption) override;
    void clearBoardInfo() override;

    MessageSink *m_messages;
    QString m_programFolder;
    BoardLink m_link;
    ActionQueue m_actions;
    PageContext m_context;
    bool m_activated = false;
    bool m_activationPosted = false;
    Qt::MouseButton m_tabPressButton = Qt::NoButton;

    std::unique_ptr<UnitPage> m_unitPage;
    std::unique_ptr<DiskPage> m_diskPage;
    std::unique_ptr<InformationPage> m_informationPage;
    std::unique_ptr<SlotEditor> m_slotEditor;
    std::unique_ptr<TestPage> m_testPage;

    qint16 ImageBitmapRef = 0;
    qint16 ImageIconRef = 0;
    qint16 CurTab = 0;
    bool ResizeBusy = false;
};
