/*
 * Holds the server paths that clients put into a CloudHttpRequest, which CloudHttp::urlFor()
 * appends to the base URL. Each starts with "/" because urlFor() removes a trailing slash from the
 * base path and adds none.
 */
#pragma once

// The paths of the cloud server's HTTP API, in one place.

#include <QString>

namespace Tavelo::CloudRoutes {

inline const QString HEALTH = QStringLiteral("/healthz");

inline const QString AUTH_SIGN_UP = QStringLiteral("/v1/auth/signUp");
inline const QString AUTH_SIGN_IN = QStringLiteral("/v1/auth/signIn");
inline const QString AUTH_ANONYMOUS = QStringLiteral("/v1/auth/signInAnonymously");
inline const QString AUTH_LINK_EMAIL = QStringLiteral("/v1/auth/linkEmail"); // a guest's Bearer
inline const QString AUTH_REFRESH = QStringLiteral("/v1/auth/token");
inline const QString AUTH_SIGN_OUT = QStringLiteral("/v1/auth/signOut");
inline const QString AUTH_ACCOUNT = QStringLiteral("/v1/auth/account"); // PATCH name, DELETE

// Ends with a slash so that the rest is appended directly; what is appended must not start with
// one.
inline const QString DOCUMENTS = QStringLiteral("/v1/documents/"); // + collection [+ "/" + id]
inline const QString QUERY = QStringLiteral("/v1/query");
inline const QString LIKE_COUNTS = QStringLiteral("/v1/likes/counts");
inline const QString USER_NAMES = QStringLiteral("/v1/users/names");

// The object path has to be percent-encoded by the caller, segment by segment, as CloudFiles does.
inline const QString STORAGE_OBJECTS = QStringLiteral("/v1/storage/objects/"); // + object path

inline const QString CONFIG = QStringLiteral("/v1/config");
inline const QString ANALYTICS_EVENTS = QStringLiteral("/v1/analytics/events");

} // namespace Tavelo::CloudRoutes
