#pragma once

#include <pictures/PictureFetch.h>

#include <QObject>

#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
struct PageContext;

// The "Unit" page: the capture settings, the picture fetches and the picture they show.
// The baud list lies on the window behind the pages; its items and its click are here.
// Every handler that sends a command runs it through the window's action queue.
class UnitPage : public QObject
{
    Q_OBJECT

public:
    static constexpr int OptionCount = 11;

    UnitPage(QGroupBox *frame, QComboBox *baudList, PageContext &context);
    ~UnitPage() override;

    // Window load: the baud list receives its items; none is chosen.
    void fillBaudList();

    // The fetches themselves; the buttons queue them. Nothing in the window starts the
    // "C:12" variant.
    void DownLoadPicSPI();
    void DownLoadPicCmd12();
    void DownLoadPicUART();

    QLabel *Label19;
    std::array<QRadioButton *, OptionCount> Option1;
    QPushButton *cmdZorReset;
    QPushButton *cmdDwnldPicSer;
    QPushButton *cmdDwnldPic;
    // Shows a picture at its own size, without scaling it.
    QLabel *Image1;
    QProgressBar *ProgPicDwnld;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Option1_Click(qint16 Index);
    void lstBaud_Click();
    void cmdZorReset_Click();
    void cmdDwnldPic_Click();
    void cmdDwnldPicSer_Click();
    // Queues one command whose answer nobody reads.
    void sendSetting(const QString &command);
    void showPicture(const QImage &picture);

    QComboBox *lstBaud;
    PageContext &m_context;
    QButtonGroup *m_sizeGroup;
    PictureFetch m_fetch;
    // Set while the baud box's edit field finishes an edit, which may pick an item by its text.
    bool m_baudTextFinishing = false;
};
