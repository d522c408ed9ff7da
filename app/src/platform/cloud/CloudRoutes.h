#pragma once

// The paths of the cloud server's HTTP API, in one place.

#include <QString>

namespace Tavelo::CloudRoutes {

inline const QString HEALTH = QStringLiteral("/healthz");

inline const QString AUTH_SIGN_UP = QStringLiteral("/v1/auth/signup");
inline const QString AUTH_SIGN_IN = QStringLiteral("/v1/auth/signin");
inline const QString AUTH_ANONYMOUS = QStringLiteral("/v1/auth/anonymous");
inline const QString AUTH_REFRESH = QStringLiteral("/v1/auth/token");
inline const QString AUTH_SIGN_OUT = QStringLiteral("/v1/auth/signout");
inline const QString AUTH_PROFILE = QStringLiteral("/v1/auth/profile");
inline const QString AUTH_USER = QStringLiteral("/v1/auth/user");

inline const QString DOCUMENTS = QStringLiteral("/v1/documents/");
inline const QString QUERY_SUFFIX = QStringLiteral(":query");

inline const QString STORAGE_OBJECTS = QStringLiteral("/v1/storage/o/");
inline const QString STORAGE_LINKS = QStringLiteral("/v1/storage/link/");

inline const QString CONFIG = QStringLiteral("/v1/config");
inline const QString ANALYTICS_EVENTS = QStringLiteral("/v1/analytics/events");

} // namespace Tavelo::CloudRoutes
