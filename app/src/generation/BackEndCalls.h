#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Where and how the app posts to the generation back end and to a diffusion
// server: paths, addresses and headers of each call.
namespace Tavelo::BackEndCalls {

// Both the job and its polls go to the same path; the back end tells them
// apart by the body's api_name.
inline constexpr const char* PATH_RUN_RUNPOD = "run_runpod"; // hosted job service
inline constexpr const char* PATH_RUN = "run";               // self-hosted diffusion server
inline constexpr const char* PATH_PNG_INFO = "sdapi/v1/png-info";
inline constexpr const char* PATH_JOBS = "jobs"; // GET: the user's jobs on both routes
inline constexpr int DIFFUSION_SERVER_PORT = 7860;

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The back end's base URL, "/" and the path.
QUrl backEndUrl(const QString& baseUrl, const QString& path);
// The png-info address of a diffusion server given by host (or host:port;
// port 7860 when none is given).
QUrl pngInfoUrl(const QString& serverAddress);
// "Content-Type", "Accept" (its value starts with a blank) and
// "Authorization": "Bearer " and the user's ID token.
Headers requestHeaders(const QString& idToken);

} // namespace Tavelo::BackEndCalls
