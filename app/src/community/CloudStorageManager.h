#pragma once

#include "core/ICloudServiceModule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace Tavelo {

class CloudFiles;

// Picture files of uploaded artworks in the hosted file storage. Outcomes
// arrive through callbacks, on the main thread.
class CloudStorageManager : public QObject, public ICloudServiceModule {
    Q_OBJECT
public:
    using OnUploaded = std::function<void(const QString& url)>;
    using OnDeleted = std::function<void(const QString& text)>;
    using OnFailure = std::function<void(const QString& error)>;

    // The first one becomes instance(); a second one removes itself.
    explicit CloudStorageManager(QObject* parent = nullptr);
    ~CloudStorageManager() override;

    static CloudStorageManager* instance();

    void InitModule() override;
    bool isInitialized() const { return m_initialized; }

    // Uploads the file at `filePath` to `targetPath` below the bucket's root;
    // `onSuccess` receives the object's download link. A missing file or an
    // uninitialised module is an error line and calls neither callback.
    void UploadImage(const QString& filePath, const QString& targetPath, OnUploaded onSuccess,
                     OnFailure onFailure);
    // Either callback may be empty.
    void DeleteImage(const QString& targetPath, OnDeleted onSuccess = {}, OnFailure onFailure = {});

private:
    void RequestDownloadUrl(const QString& targetPath, OnUploaded onSuccess, OnFailure onFailure);

    static inline QPointer<CloudStorageManager> s_instance;
    bool m_initialized = false;
    CloudFiles* storage = nullptr;
};

} // namespace Tavelo
