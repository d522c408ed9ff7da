#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace Tavelo {

// The device's photo gallery: picture bytes saved into a named album. The
// desktop form keeps albums as folders of the user's pictures folder
// (~/Pictures/ALBUM). Tests install a form that reports a chosen result.
class PhotoAlbum {
public:
    // `error` is empty on success. Runs on the main thread, once.
    using OnSaved = std::function<void(bool success, const QString& error)>;

    virtual ~PhotoAlbum() = default;
    virtual void SaveImageToGallery(const QByteArray& bytes, const QString& album,
                                    const QString& fileName, OnSaved onSaved) = 0;

    // The installed form, else the desktop one on the user's pictures folder.
    static PhotoAlbum& instance();
    // Not owned; null goes back to the desktop form.
    static void install(PhotoAlbum* album);
};

// Albums as folders under `picturesFolder`. A gallery keeps every picture
// saved to it, so a file name already taken gets a number ("name-2.jpg")
// instead of replacing the earlier picture. Album and file names must be
// plain names: nothing is written outside the album's folder.
class DesktopPhotoAlbum final : public PhotoAlbum {
public:
    explicit DesktopPhotoAlbum(QString picturesFolder);
    // The user's pictures folder.
    static QString defaultPicturesFolder();

    void SaveImageToGallery(const QByteArray& bytes, const QString& album, const QString& fileName,
                            OnSaved onSaved) override;

    // Where the last successful save went.
    QString lastSavedPath() const { return m_lastSaved; }

private:
    QString m_picturesFolder;
    QString m_lastSaved;
};

} // namespace Tavelo
