/*
 * Uploads and deletes picture files in the hosted file storage and reports the outcome through
 * callbacks. An upload takes two requests: the file's bytes are sent first, then
 * RequestDownloadUrl asks for the link that the caller receives. InitModule must have run before
 * either public operation, because it fetches the storage client they use. That client belongs to
 * CloudPlatform, so the platform has to outlive this manager.
 */
#include "community/CloudStorageManager.h"

#include "core/SingleInstance.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/cloud/CloudMainThread.h"
#include "platform/cloud/CloudPlatform.h"

#include <QFile>
#include <QFileInfo>

namespace Tavelo {

namespace {

// Goes by the last suffix, whatever its case: "pic.v2.PNG" gives image/png. Names with another
// suffix or none get the general binary type, so a new picture format needs a line here to be
// served as an image.
QByteArray contentTypeOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

CloudStorageManager::CloudStorageManager(QObject* parent)
    : QObject(parent) {
    // Registers this object for instance(); a manager constructed while another one holds that
    // place does not replace it.
    claimSingleInstance(s_instance, this);
}

CloudStorageManager::~CloudStorageManager() = default;

CloudStorageManager* CloudStorageManager::instance() {
    // Null before the first manager is made and again after it is destroyed, because the static is
    // a QPointer.
    return s_instance;
}

void CloudStorageManager::InitModule() {
    // Only borrows the platform's client, so CloudPlatform must exist by now. The flag is set
    // after the pointer, and the public methods test the flag before they use the pointer.
    storage = &CloudPlatform::instance().files();
    m_initialized = true;
    Log::info(QStringLiteral("CloudStorageManager initialized"), Log::community());
}

void CloudStorageManager::UploadImage(const QString& filePath, const QString& targetPath,
                                      OnUploaded onSuccess, OnFailure onFailure) {
    if (!m_initialized) {
        Log::error(QStringLiteral("CloudStorageManager: storage is not initialized"),
                   Log::community());
        return;
    }
    QFile file(filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        Log::error(QStringLiteral("File not found: ") + filePath, Log::community());
        return;
    }
    // The whole file is read into memory before the request starts. The content type comes from
    // the target name and not the local one: a file "a.tmp" sent to "art/a.jpg" is stored as
    // image/jpeg.
    storage->upload(
        targetPath, file.readAll(), contentTypeOf(targetPath),
        onMainThread<CloudDone>(
            this, [this, targetPath, onSuccess, onFailure](const CloudResult<CloudDone>& uploaded) {
                if (!uploaded.ok()) {
                    const QString error = uploaded.error().describe();
                    Log::error(QStringLiteral("Image upload failed: ") + error, Log::community());
                    if (onFailure)
                        onFailure(error);
                    return;
                }
                Log::info(QStringLiteral("Image uploaded successfully"), Log::community());
                // The upload alone is not yet a success for the caller. onFailure is handed on as
                // well, so it may report either step; if only the link fails, the file is already
                // in storage.
                RequestDownloadUrl(targetPath, onSuccess, onFailure);
            }));
}

void CloudStorageManager::RequestDownloadUrl(const QString& targetPath, OnUploaded onSuccess,
                                             OnFailure onFailure) {
    // Does not test m_initialized itself, since UploadImage gets here only after its own check. A
    // new caller would have to make that check first.
    storage->downloadUrl(
        targetPath,
        onMainThread<QString>(this, [onSuccess, onFailure](const CloudResult<QString>& link) {
            if (!link.ok()) {
                const QString error = link.error().describe();
                Log::error(QStringLiteral("Failed to get download URL: ") + error,
                           Log::community());
                if (onFailure)
                    onFailure(error);
                return;
            }
            Log::info(QStringLiteral("Download URL: ") + link.value(), Log::community());
            if (onSuccess)
                onSuccess(link.value());
        }));
}

void CloudStorageManager::DeleteImage(const QString& targetPath, OnDeleted onSuccess,
                                      OnFailure onFailure) {
    if (!m_initialized) {
        Log::error(QStringLiteral("CloudStorageManager: storage is not initialized"),
                   Log::community());
        return;
    }
    // Success hands over a readable text with the path, not a link as UploadImage does. The path
    // is copied into the lambda because the answer comes after this method has returned.
    storage->remove(targetPath,
                    onMainThread<CloudDone>(this, [targetPath, onSuccess, onFailure](
                                                      const CloudResult<CloudDone>& deleted) {
                        if (!deleted.ok()) {
                            Log::error(QStringLiteral("File deleted from ") + targetPath +
                                           QStringLiteral(" failed."),
                                       Log::community());
                            if (onFailure)
                                onFailure(deleted.error().describe());
                            return;
                        }
                        Log::info(QStringLiteral("File deleted from ") + targetPath +
                                      QStringLiteral(" successfully."),
                                  Log::community());
                        if (onSuccess)
                            onSuccess(QStringLiteral("Deleted ") + targetPath);
                    }));
}

} // namespace Tavelo
