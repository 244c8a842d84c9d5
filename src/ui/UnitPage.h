#pragma once

#include <QObject>

class QComboBox;
class QGroupBox;
struct PageContext;

// The "Unit" page: the capture settings, the picture fetches and the picture they show.
// The baud list lies on the window behind the pages; its items and its click are here.
class UnitPage : public QObject
{
    Q_OBJECT

public:
    UnitPage(QGroupBox *frame, QComboBox *baudList, PageContext &context);
    ~UnitPage() override;

    // Window load: the baud list receives its items; none is chosen.
    void fillBaudList();

private:
    QGroupBox *m_frame;
    QComboBox *lstBaud;
    PageContext &m_context;
};
