// The one bridge between the program's 8-bit text (AnsiString, code page 936)
// and Qt's QString. Every component converts through these two functions.
// Neither throws; bytes that are not GB18030 show as U+FFFD.
#ifndef HERBAL_COMPONENTS_QTTEXT_H_
#define HERBAL_COMPONENTS_QTTEXT_H_

#include <QString>

#include "common/SysUtils.h"

QString ToQString(const AnsiString& text);
AnsiString ToAnsiString(const QString& text);

#endif  // HERBAL_COMPONENTS_QTTEXT_H_
