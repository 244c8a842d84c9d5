#include "SlotEditor.h"

#include "PageContext.h"

#include <QGroupBox>

SlotEditor::SlotEditor(QGroupBox *frame, PageContext &context)
    : m_frame(frame)
    , m_context(context)
{}

SlotEditor::~SlotEditor() = default;
