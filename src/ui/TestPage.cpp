#include "TestPage.h"

#include "PageContext.h"

#include <QGroupBox>

TestPage::TestPage(QGroupBox *frame, PageContext &context)
    : m_frame(frame)
    , m_context(context)
{}

TestPage::~TestPage() = default;
