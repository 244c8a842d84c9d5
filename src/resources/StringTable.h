#pragma once

#include <QString>
#include <QtGlobal>

// Base of the string-table ids: a text's id is LangBase + its offset. Set once at start.
extern qint16 LangBase;

// The text with string-table id `id`; empty for an id the table does not hold.
QString LoadResString(int id);

// The Qt resource path of the picture or icon with resource id `id`; empty if unknown.
QString ResourcePicturePath(int id);
