#include "platform/gallery/DesktopGalleryBridge.h"

#include "platform/Log.h"
#include "platform/SceneManager.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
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
    onVisibleChanged: if (!visible) pickAnswer.hidden()
}
)qml";

// The window the app shows its scenes in: a dialog without a parent window
// finds none on its own and never shows.
QWindow* appWindow() {
    if (!SceneManager::exists())
        return nullptr;
    const QQuickItem* host = SceneManager::instance().host();
    return host ? host->window() : nullptr;
}

QUrl picturesFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !folder.isEmpty() && QDir(folder).exists() ? QUrl::fromLocalFile(folder) : QUrl();
}

} // namespace

GalleryPickAnswer::GalleryPickAnswer(GalleryBridge::PickCallback callback, QObject* parent)
    : QObject(parent)
    , m_callback(std::move(callback)) {}

// Goes with its dialog: a pick the dialog never answered is a cancel.
GalleryPickAnswer::~GalleryPickAnswer() {
    if (m_callback)
        std::exchange(m_callback, {})(std::nullopt);
}

void GalleryPickAnswer::picked(const QUrl& file) {
    answer(file.isLocalFile() ? std::optional(file.toLocalFile()) : std::nullopt);
}

void GalleryPickAnswer::cancelled() {
    answer(std::nullopt);
}

void GalleryPickAnswer::hidden() {
    QMetaObject::invokeMethod(this, &GalleryPickAnswer::cancelled, Qt::QueuedConnection);
}

void GalleryPickAnswer::answer(std::optional<QString> path) {
    if (!m_callback)
        return;
    std::exchange(m_callback, {})(std::move(path));
    parent()->deleteLater(); // the dialog, and this with it
}

GalleryBridge::Permission DesktopGalleryBridge::PickImage(PickCallback callback,
                                                          const QString& title,
                                                          const QString& mimeType) {
    Q_UNUSED(mimeType) // the dialog's filter names the picture types instead
    QQmlEngine* engine = SceneManager::exists() ? SceneManager::instance().qmlEngine() : nullptr;
    QWindow* window = appWindow();
    if (!engine || !window || (m_pending && !m_pending->answered())) {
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
    dialog->setParent(window); // never outlives the window it shows on
    auto* answer = new GalleryPickAnswer(std::move(callback), dialog);
    context->setContextProperty(QStringLiteral("pickAnswer"), answer);
    dialog->setProperty("parentWindow", QVariant::fromValue(window));
    if (const QUrl folder = picturesFolder(); !folder.isEmpty())
        dialog->setProperty("currentFolder", folder);
    if (!title.isEmpty())
        dialog->setProperty("title", title);
    component.completeCreate();
    m_pending = answer;
    QMetaObject::invokeMethod(dialog, "open");
    return Permission::Granted;
}

} // namespace Tavelo
