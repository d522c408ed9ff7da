#include "platform/gallery/DesktopGalleryBridge.h"

#include "platform/Log.h"
#include "platform/SceneManager.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <utility>

namespace Tavelo {

namespace {

// Made from text when a pick is asked for, so that a desktop without the
// dialogs module still starts; the pick then ends as cancelled.
constexpr char DIALOG_QML[] = R"qml(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    fileMode: FileDialog.OpenFile
    nameFilters: ["Pictures (*.png *.jpg *.jpeg *.webp *.bmp)"]
    onAccepted: pickAnswer.picked(selectedFile)
    onRejected: pickAnswer.cancelled()
}
)qml";

} // namespace

GalleryPickAnswer::GalleryPickAnswer(GalleryBridge::PickCallback callback, QObject* parent)
    : QObject(parent)
    , m_callback(std::move(callback)) {}

void GalleryPickAnswer::picked(const QUrl& file) {
    answer(file.isLocalFile() ? std::optional(file.toLocalFile()) : std::nullopt);
}

void GalleryPickAnswer::cancelled() {
    answer(std::nullopt);
}

void GalleryPickAnswer::answer(std::optional<QString> path) {
    if (m_callback)
        std::exchange(m_callback, {})(std::move(path));
    parent()->deleteLater(); // the dialog, and this with it
}

GalleryBridge::Permission DesktopGalleryBridge::PickImage(PickCallback callback,
                                                          const QString& title,
                                                          const QString& mimeType) {
    Q_UNUSED(mimeType) // the dialog's filter names the picture types instead
    QQmlEngine* engine = SceneManager::exists() ? SceneManager::instance().qmlEngine() : nullptr;
    if (!engine || m_dialog) {
        Log::warning(QStringLiteral("No file dialog can be opened now"), Log::ui());
        callback(std::nullopt);
        return Permission::Granted;
    }
    auto* context = new QQmlContext(engine->rootContext());
    QQmlComponent component(engine);
    component.setData(DIALOG_QML, QUrl(QStringLiteral("GalleryFileDialog.qml")));
    QObject* dialog = component.beginCreate(context);
    if (!dialog) {
        delete context;
        Log::error(QStringLiteral("The file dialog could not be made: ") + component.errorString(),
                   Log::ui());
        callback(std::nullopt);
        return Permission::Granted;
    }
    context->setParent(dialog);
    context->setContextProperty(QStringLiteral("pickAnswer"),
                                new GalleryPickAnswer(std::move(callback), dialog));
    if (!title.isEmpty())
        dialog->setProperty("title", title);
    component.completeCreate();
    m_dialog = dialog;
    QMetaObject::invokeMethod(dialog, "open");
    return Permission::Granted;
}

} // namespace Tavelo
