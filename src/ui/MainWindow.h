#pragma once

#include <link/BoardLink.h>
#include <link/LinkSeams.h>

#include <QString>
#include <QWidget>

class QLineEdit;
class UsbBackend;

// The program's single window: its controls, its variables and the board link.
class MainWindow : public QWidget, private LinkView
{
    Q_OBJECT

public:
    static const QString ProgramTitle;

    MainWindow(UsbBackend *backend, MessageSink *messages, const QString &programFolder,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs the load sequence; false when the program has to end without showing the window.
    bool Form_Load();

    BoardLink &link() { return m_link; }
    QLineEdit *TxtUSB;

    qint16 imageBitmapRef() const { return ImageBitmapRef; }
    qint16 imageIconRef() const { return ImageIconRef; }
    qint16 curTab() const { return CurTab; }

private:
    void showLinkState(const QString &text, quint32 bgr) override;
    void setCaption(const QString &caption) override;

    MessageSink *m_messages;
    QString m_programFolder;
    BoardLink m_link;

    qint16 ImageBitmapRef = 0;
    qint16 ImageIconRef = 0;
    qint16 CurTab = 0;
};
