/*
 * Takes each GUID from a newly made random QUuid, as 36 characters.
 */
#include "platform/Guid.h"

#include <QUuid>

namespace Tavelo {

QString newGuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace Tavelo
