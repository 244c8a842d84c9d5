#pragma once

#include <QObject>

class QGroupBox;
struct PageContext;

// The "Disk" page: the stored-picture browser.
class DiskPage : public QObject
{
    Q_OBJECT

public:
    DiskPage(QGroupBox *frame, PageContext &context);
    ~DiskPage() override;

    // Window load: the placeholder picture.
    void showPlaceholder();
    // Window load and page entry: the lists go back to the program's folder.
    void repoint();

private:
    QGroupBox *m_frame;
    PageContext &m_context;
};
