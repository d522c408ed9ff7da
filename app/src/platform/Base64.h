#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Tavelo::Base64 {

QString encode(const QByteArray& bytes);
// None when `text` is not base64 (standard alphabet, padding optional).
std::optional<QByteArray> decode(const QString& text);

} // namespace Tavelo::Base64
