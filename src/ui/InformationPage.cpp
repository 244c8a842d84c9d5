#include "InformationPage.h"

#include "PageContext.h"

#include <QGroupBox>

InformationPage::InformationPage(QGroupBox *frame, PageContext &context)
    : m_frame(frame)
    , m_context(context)
{}

InformationPage::~InformationPage() = default;

void InformationPage::ReadUnitInfo() {}

void InformationPage::clearBoardBoxes() {}
