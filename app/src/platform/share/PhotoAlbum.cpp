/*
 * Writes picture bytes into album folders and reports the outcome through a callback, which runs
 * before SaveImageToGallery() returns. Callers reach the gallery through instance(), which prefers
 * an installed form to the desktop one. A save checks the names, makes the album folder, picks a
 * free path and only then writes.
 */
#include "platform/share/PhotoAlbum.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Tavelo {

namespace {

// Not owned: whoever installs a form must install null or another one before destroying it.
PhotoAlbum* s_installed = nullptr;

// Separators and the dot names are refused because "..", for one, would lead to the parent folder.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\');
}

// The file name itself when free, else the first free "base-N.suffix".
QString freePath(const QDir& folder, const QString& fileName) {
    if (!folder.exists(fileName))
        return folder.filePath(fileName);
    // completeBaseName() drops only the last suffix, so a taken "a.b.jpg" becomes "a.b-2.jpg",
    // then "a.b-3.jpg".
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int number = 2;; ++number) {
        const QString candidate = info.completeBaseName() + u'-' + QString::number(number) + suffix;
        if (!folder.exists(candidate))
            return folder.filePath(candidate);
    }
}

} // namespace

PhotoAlbum& PhotoAlbum::instance() {
    // Built on the first call, even when an installed form is the one returned.
    static DesktopPhotoAlbum desktop(DesktopPhotoAlbum::defaultPicturesFolder());
    return s_installed ? *s_installed : desktop;
}

void PhotoAlbum::install(PhotoAlbum* album) {
    s_installed = album;
}

DesktopPhotoAlbum::DesktopPhotoAlbum(QString picturesFolder)
    : m_picturesFolder(std::move(picturesFolder)) {}

QString DesktopPhotoAlbum::defaultPicturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::home().filePath(QStringLiteral("Pictures")) : pictures;
}

void DesktopPhotoAlbum::SaveImageToGallery(const QByteArray& bytes, const QString& album,
                                           const QString& fileName, OnSaved onSaved) {
    if (!isPlainName(album) || !isPlainName(fileName)) {
        onSaved(false, QStringLiteral("Not a plain album or file name"));
        return;
    }
    QDir folder(m_picturesFolder);
    if (!folder.mkpath(album) || !folder.cd(album)) {
        onSaved(false,
                QStringLiteral("The album folder cannot be made: ") + folder.filePath(album));
        return;
    }
    const QString path = freePath(folder, fileName);
    // QSaveFile puts the file in place only on commit(), so a failed or short write leaves no
    // partial picture at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        onSaved(false, file.errorString());
        return;
    }
    m_lastSaved = path;
    Log::info(QStringLiteral("Saved to the photo album: ") + path);
    onSaved(true, QString());
}

} // namespace Tavelo
