#include "generation/RequestDescription.h"

#include "generation/JsonFields.h"

namespace Tavelo {

QString describeFailedRequest(const WebRequest& request, const char* method) {
    const QByteArray body = request.bytes();
    return QString::fromStdString(dumpJson(JsonFields::ObjectWriter(5)
                                               .add("url", request.url().toString().toStdString())
                                               .add("method", method)
                                               .add("responseCode", request.responseCode())
                                               .add("error", request.error().toStdString())
                                               .add("text", body.toStdString())
                                               .take()));
}

} // namespace Tavelo
