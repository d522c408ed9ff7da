#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace Tavelo::Dates {

// The current time; tests replace the clock so dates are fixed.
QDateTime now();
QDateTime utcNow();
void setClock(std::function<QDateTime()> clock); // a null function: the system clock

// Formats in the invariant (C) locale with Qt's format pattern, e.g.
// format(now(), "yyyyMMdd") or "yyyy-MM-dd HH:mm:ss".
QString format(const QDateTime& time, const QString& pattern);

} // namespace Tavelo::Dates
