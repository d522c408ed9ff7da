/*
 * Turns an address into a picture on screen through a chain of routines. LoadRoutine waits for an
 * address and, with lazy loading, for visibility, then works out the cache path and hands over to
 * LoadFromCache or Download. Both pass a loaded picture to showPicture. The static name functions
 * decide whether an address may have a cache file at all, and an empty path stands for "do not
 * cache" along the whole chain.
 */
#include "ui/LoadImageFromURL.h"

#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/WebRequest.h"
#include "ui/UIPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QUrl>

namespace Tavelo {

namespace {

// Plus signs become spaces before the percent decoding, so an encoded plus survives: "a+b%2Bc"
// gives "a b+c". In the other order it would turn into a space as well.
QString urlDecoded(QString text) {
    text.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// By the parsed scheme, so that "FILE:" or "file:/" (which the network
// layer reads as local files too) are judged as local files.
bool isFileUrl(const QString& url) {
    return QUrl(url).isLocalFile();
}

// An address that names a host: anything with a scheme but a local file.
// The app's own references to its files are file:// addresses or, for a
// picked picture, the plain path.
bool isWebUrl(const QString& url) {
    const QUrl parsed(url);
    return !parsed.scheme().isEmpty() && !parsed.isLocalFile();
}

// The fixed names of the app's own scratch files in the data folder: a job's
// pictures and thumbnails, the picked input picture and the inpainting input
// and mask. Only the app's own file:// addresses may name them; a web
// address under such a name would replace the app's input or show in place
// of its output.
bool isScratchFileName(const QString& name) {
    // "image_12.jpg" and "thumbnail_local.jpg" match, while "image_a.jpg" does not. The pattern is
    // static, so it is built once.
    static const QRegularExpression scratchName(
        QStringLiteral("^(?:(?:image|thumbnail)_(?:[0-9]+|local)\\.jpg"
                       "|tmpImageInput\\.jpg"
                       "|inpaint_(?:input|mask)\\.png)$"));
    return scratchName.match(name).hasMatch();
}

} // namespace

LoadImageFromURL::LoadImageFromURL(QObject* parent)
    : QObject(parent) {}

LoadImageFromURL::~LoadImageFromURL() = default;

QString LoadImageFromURL::StrLeftOf(const QString& input, const QString& delimiter) {
    // A missing delimiter gives -1 and a leading one gives 0; in both cases the input comes back
    // whole rather than empty.
    const auto position = input.indexOf(delimiter);
    return position <= 0 ? input : input.left(position);
}

QString LoadImageFromURL::GetFileNameFromURL(const QString& url) {
    const QString path = StrLeftOf(urlDecoded(url), QStringLiteral("?"));
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // split() returns at least one part, so constLast() is valid even for an empty text. An
    // address ending in a slash gives an empty name, which isCacheableFileName refuses.
    return path.split(separators).constLast();
}

bool LoadImageFromURL::isCacheableFileName(const QString& name) {
    // Matching is case-sensitive, so "cat.JPG" does not count as cacheable although "cat.jpg"
    // does.
    static const QRegularExpression plainPictureName(
        QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*\\.(jpg|jpeg|png)$"));
    return plainPictureName.match(name).hasMatch();
}

QString LoadImageFromURL::GetCachePathFromURL(const QString& url) {
    const QString name = GetFileNameFromURL(StrLeftOf(urlDecoded(url), QStringLiteral("?")));
    if (!isCacheableFileName(name) || (isWebUrl(url) && isScratchFileName(name)))
        return {};
    return QDir(DataFolder::path()).filePath(name);
}

QString LoadImageFromURL::localFileInsideDataFolder(const QString& url) {
    if (!isFileUrl(url))
        return {};
    // canonicalFilePath() resolves symbolic links and ".." parts, so the comparison below is made
    // on real locations. It is empty for a file that does not exist, which counts as outside.
    const QString file = QFileInfo(QUrl(url).toLocalFile()).canonicalFilePath();
    const QString folder = QFileInfo(DataFolder::path()).canonicalFilePath();
    // The added slash matters: without it, the folder "/data/app" would also accept
    // "/data/app2/x.png".
    if (file.isEmpty() || folder.isEmpty() || !file.startsWith(folder + u'/'))
        return {};
    return file;
}

void LoadImageFromURL::setEnabled(bool enabled) {
    // Setting the same state again does nothing, so enabling twice does not start a second
    // routine.
    if (std::exchange(m_enabled, enabled) == enabled)
        return;
    if (enabled)
        Engine::instance().startRoutine(this, LoadRoutine());
    else
        Engine::instance().stopRoutines(this);
}

void LoadImageFromURL::setScreenItem(QQuickItem* item) {
    m_screenItem = item;
}

void LoadImageFromURL::loadImage(const QString& newUrl, UIPicture* newImage, bool isImmediate) {
    url = newUrl;
    image = newImage;
    if (image)
        image->setVisible(true);
    if (isImmediate)
        Engine::instance().startRoutine(this, LoadRoutine());
}

bool LoadImageFromURL::IsImageVisible() {
    // This comes before the null checks, so with lazy loading off a loader without a screen item
    // can still load.
    if (!isLazyLoading)
        return true;
    if (!image || !image->visible() || !m_screenItem || !m_screenItem->isVisible())
        return false;
    const QQuickWindow* window = m_screenItem->window();
    if (!window || !window->isVisible())
        return false;
    const QRectF screen(0, 0, window->width(), window->height());
    const qreal w = m_screenItem->width();
    const qreal h = m_screenItem->height();
    // One corner inside the window is enough. The right and bottom edges are exclusive: in a
    // window 800 wide, a corner at x = 799 counts and one at x = 800 does not.
    for (const QPointF corner : {QPointF(0, 0), QPointF(0, h), QPointF(w, h), QPointF(w, 0)}) {
        const QPointF onScreen = m_screenItem->mapToScene(corner);
        if (onScreen.x() >= screen.left() && onScreen.x() < screen.right() &&
            onScreen.y() >= screen.top() && onScreen.y() < screen.bottom()) {
            isVisible = true;
            return true;
        }
    }
    return false;
}

Routine LoadImageFromURL::LoadRoutine() {
    // The test is repeated once per frame, so the load starts on the first frame that has both an
    // address and a visible picture.
    while (url.isNull() || !IsImageVisible())
        co_await NextFrame{};
    const QString address = url;
    const QString path = GetCachePathFromURL(address);
    if (!path.isEmpty() && QFileInfo::exists(path))
        co_await LoadFromCache(path);
    else
        co_await Download(address, path);
}

// Both texts are taken by value and so live in the coroutine's frame: a loadImage call during the
// wait cannot change which file gets written.
Routine LoadImageFromURL::Download(QString address, QString cachePath) {
    // A file address gets here when its name is not cacheable or has no file in the data folder.
    // It is refused before a request is made.
    if (isFileUrl(address) && localFileInsideDataFolder(address).isEmpty()) {
        Log::error(QStringLiteral("Refused file address outside the data folder: ") + address,
                   Log::ui());
        hidePicture();
        co_return;
    }
    WebRequest request = WebRequest::getPicture(QUrl(address));
    co_await request;
    if (request.result() != WebRequest::Result::Success || !request.picture()) {
        hidePicture();
        Log::info(request.error(), Log::ui());
        co_return;
    }
    Log::info(QStringLiteral("Downloading Image: ") + address, Log::ui());
    // The picture is shown before the cache write and whether or not there is a path; an empty
    // cachePath only skips the write.
    showPicture(*request.picture());
    if (cachePath.isEmpty())
        Log::warning(QStringLiteral("Not cached, not a plain picture name: ") + address, Log::ui());
    else
        DataFolder::writeBytes(cachePath, request.picture()->encodePng());
}

Routine LoadImageFromURL::LoadFromCache(QString path) {
    if (!QFileInfo::exists(path)) {
        Log::error(QStringLiteral("File not found: ") + path, Log::ui());
        co_return;
    }
    Log::info(QStringLiteral("LoadImageFromCacheAsync Image: ") + path, Log::ui());
    WebRequest request = WebRequest::getPicture(QUrl::fromLocalFile(path));
    co_await request;
    if (request.result() == WebRequest::Result::ConnectionError ||
        request.result() == WebRequest::Result::DataProcessingError || !request.picture()) {
        Log::error(QStringLiteral("Error loading image: ") + request.error(), Log::ui());
        hidePicture();
        co_return;
    }
    showPicture(*request.picture());
}

void LoadImageFromURL::showPicture(const Picture& picture) {
    // The QPointer turns null if the picture is destroyed while a request is pending, so it is
    // tested again here.
    if (!image)
        return;
    image->setTexture(picture.image());
    image->setVisible(true);
}

void LoadImageFromURL::hidePicture() {
    if (image)
        image->setVisible(false);
}

} // namespace Tavelo
