#include "DiskPage.h"

#include "PageContext.h"

#include <QGroupBox>

DiskPage::DiskPage(QGroupBox *frame, PageContext &context)
    : m_frame(frame)
    , m_context(context)
{}

DiskPage::~DiskPage() = default;

void DiskPage::showPlaceholder() {}

void DiskPage::repoint() {}
