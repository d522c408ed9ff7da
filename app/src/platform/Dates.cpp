#include "platform/Dates.h"

#include <QLocale>

namespace Tavelo::Dates {

namespace {
std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> current;
    return current;
}
} // namespace

QDateTime now() {
    return clock() ? clock()().toLocalTime() : QDateTime::currentDateTime();
}

QDateTime utcNow() {
    return clock() ? clock()().toUTC() : QDateTime::currentDateTimeUtc();
}

void setClock(std::function<QDateTime()> newClock) {
    clock() = std::move(newClock);
}

QString format(const QDateTime& time, const QString& pattern) {
    return QLocale::c().toString(time, pattern);
}

} // namespace Tavelo::Dates
