#pragma once

#include "platform/Routine.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace Tavelo {

class UIPicture;

// Shows the picture behind a URL in a picture of a screen. The first showing
// downloads it into a file cache in the private data folder; later showings
// read the cached file. With lazy loading nothing is fetched until the
// picture is on screen.
//
// The cache file is named after the URL's last path segment. URLs come from
// other users' documents too, so only plain picture names are cached (see
// isCacheableFileName): no other file of the data folder can be named, read
// or overwritten through a URL. A refused name is shown without caching, and
// file:// addresses are read only from inside the data folder.
class LoadImageFromURL : public QObject {
    Q_OBJECT
public:
    explicit LoadImageFromURL(QObject* parent = nullptr);
    ~LoadImageFromURL() override;

    // Stores the URL and the picture and shows the picture; `isImmediate`
    // starts a load at once, else the load waiting since the last enabling
    // picks the URL up.
    void loadImage(const QString& url, UIPicture* image, bool isImmediate);

    // The component's enabled state: each enabling starts a load routine,
    // disabling stops them.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // The item that shows `image` on screen, for the lazy-loading test; a
    // loader without one counts as off screen while lazy loading is on.
    void setScreenItem(QQuickItem* item);

    // The cache file of a URL: the data folder plus the URL's file name, or
    // an empty text when that name is not a plain picture name or, for a web
    // address, is the name of one of the app's own scratch files.
    static QString GetCachePathFromURL(const QString& url);
    static QString GetFileNameFromURL(const QString& url);
    static QString StrLeftOf(const QString& input, const QString& delimiter);
    // Letters, digits, '.', '_' and '-', not starting with '.', ending in
    // ".jpg", ".jpeg" or ".png".
    static bool isCacheableFileName(const QString& name);
    // The local file of a file:// URL when it lies inside the data folder.
    static QString localFileInsideDataFolder(const QString& url);

    QString url; // null until set
    QPointer<UIPicture> image;
    bool isLazyLoading = true;
    bool isVisible = false;

private:
    Routine LoadRoutine();
    Routine Download(QString address, QString cachePath);
    Routine LoadFromCache(QString path);
    bool IsImageVisible();
    void showPicture(const class Picture& picture);
    void hidePicture();

    bool m_enabled = false;
    QPointer<QQuickItem> m_screenItem;
};

} // namespace Tavelo
