#include "UnitPage.h"

#include "PageContext.h"

#include <QComboBox>
#include <QGroupBox>

UnitPage::UnitPage(QGroupBox *frame, QComboBox *baudList, PageContext &context)
    : m_frame(frame)
    , lstBaud(baudList)
    , m_context(context)
{}

UnitPage::~UnitPage() = default;

void UnitPage::fillBaudList() {}
