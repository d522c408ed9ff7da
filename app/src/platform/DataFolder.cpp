#include "platform/DataFolder.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Tavelo::DataFolder {

namespace {
QString& folder() {
    static QString path;
    return path;
}
} // namespace

QString path() {
    if (folder().isEmpty())
        setPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return folder();
}

void setPath(const QString& newFolder) {
    folder() = QDir::cleanPath(QDir(newFolder).absolutePath());
    if (!QDir().mkpath(folder()))
        Log::error(QStringLiteral("DataFolder: cannot create %1").arg(folder()));
}

QString filePath(const QString& name) {
    if (QFileInfo(name).isAbsolute())
        return name;
    return QDir(path()).filePath(name);
}

bool exists(const QString& file) {
    return QFileInfo(filePath(file)).isFile();
}

std::optional<QByteArray> readBytes(const QString& file) {
    QFile input(filePath(file));
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    return input.readAll();
}

std::optional<QString> readText(const QString& file) {
    auto bytes = readBytes(file);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

bool writeBytes(const QString& file, const QByteArray& bytes) {
    const QString target = filePath(file);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile output(target);
    if (output.open(QIODevice::WriteOnly) && output.write(bytes) == bytes.size() && output.commit())
        return true;
    Log::error(QStringLiteral("DataFolder: cannot write %1: %2").arg(target, output.errorString()));
    return false;
}

bool writeText(const QString& file, const QString& text) {
    return writeBytes(file, text.toUtf8());
}

bool copy(const QString& from, const QString& to) {
    auto bytes = readBytes(from);
    if (!bytes) {
        Log::error(
            QStringLiteral("DataFolder: cannot copy %1: it cannot be read").arg(filePath(from)));
        return false;
    }
    return writeBytes(to, *bytes);
}

bool remove(const QString& file) {
    const QString target = filePath(file);
    return QFile::remove(target) || !QFileInfo::exists(target);
}

} // namespace Tavelo::DataFolder
