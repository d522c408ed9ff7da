#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace Tavelo {

// What the system's share sheet reports back.
enum class ShareResult { Unknown, Shared, NotShared };
// "Unknown", "Shared", "NotShared".
QString shareResultName(ShareResult result);

struct ShareRequest {
    QString filePath;
    QString subject;
    QString title;
    QString text;
};

// The system share sheet for one file with subject, title and text. The
// desktop has none, so its form is a dialog of our own on the asking screen
// (PopupShare). Tests install a form that reports a chosen result.
class ShareSheet {
public:
    using OnResult = std::function<void(ShareResult)>;

    virtual ~ShareSheet() = default;
    // `screen` is the controller of the screen that asks. `onResult` runs on
    // the main thread, at most once.
    virtual void share(QObject* screen, const ShareRequest& request, OnResult onResult) = 0;

    // The installed form, else the desktop one.
    static ShareSheet& instance();
    // Not owned; null goes back to the desktop form.
    static void install(ShareSheet* sheet);
};

} // namespace Tavelo
