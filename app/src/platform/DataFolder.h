#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Tavelo {

// The app's private data folder and the file operations the app does in it.
// The folder is QStandardPaths' app data location unless --data-dir (or a
// test) sets another. File names given relative are taken inside the folder;
// absolute paths are used as they are.
namespace DataFolder {

QString path();
void setPath(const QString& folder); // creates the folder
// `name` inside the data folder (or `name` itself when absolute).
QString filePath(const QString& name);

bool exists(const QString& file);
std::optional<QByteArray> readBytes(const QString& file);
std::optional<QString> readText(const QString& file); // UTF-8
// Write the whole file through a temporary one renamed into place, so a
// reader never sees half a file. False (and an error line) on failure.
bool writeBytes(const QString& file, const QByteArray& bytes);
bool writeText(const QString& file, const QString& text);
bool copy(const QString& from, const QString& to); // overwrites `to`
bool remove(const QString& file);                  // true when gone afterwards

} // namespace DataFolder
} // namespace Tavelo
