/*
 * Runs a list of files through the given import function inside one engine routine, waiting for
 * each answer before going on. Starting on a folder leads to startFiles, which resets the counters
 * and launches the routine; the routine's end and stop() meet in finish, which builds the report.
 * m_running turns away a second start while a batch is under way.
 */
#include "community/discover/FolderImport.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Task.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Tavelo {

FolderImport::FolderImport(ImportFile importFile, QObject* parent)
    : QObject(parent)
    , m_importFile(std::move(importFile)) {}

QStringList FolderImport::filesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::NoSort);
    // Plain code-unit order: the same on every machine and locale.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names)
        paths.append(QDir(folder).filePath(name));
    return paths;
}

void FolderImport::start(const QString& folder) {
    if (m_running)
        return;
    const QFileInfo info(folder);
    // QDir reads an empty path as the current directory, so an empty name is refused here before
    // any files are listed.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable()) {
        m_failures.clear();
        m_imported = 0;
        m_total = 0;
        Log::warning(QStringLiteral("The import folder cannot be read: ") + folder,
                     Log::community());
        m_report =
            QStringLiteral("The folder \"%1\" cannot be read. Nothing was imported.").arg(folder);
        emit progressChanged();
        return;
    }
    startFiles(filesOf(folder));
}

void FolderImport::startFiles(const QStringList& files) {
    if (m_running)
        return;
    m_report.clear();
    m_failures.clear();
    m_imported = 0;
    m_done = 0;
    m_position = 0;
    m_total = int(files.size());
    m_running = true;
    emit progressChanged();
    Engine::instance().startRoutine(this, ImportFiles(files));
}

void FolderImport::stop() {
    if (!m_running)
        return;
    // The file being imported goes on by itself; nothing after it starts.
    Engine::instance().stopRoutines(this);
    // The stopped routine never reaches its own finish, so the report is made here. A file still
    // under way is not counted: stopping during the third of 12 after two successes gives
    // "Stopped. Imported 2 of 12."
    finish(QStringLiteral("Stopped. "));
}

void FolderImport::dismissReport() {
    m_report.clear();
    emit progressChanged();
}

QString FolderImport::progressText() const {
    if (!m_running)
        return {};
    return QStringLiteral("Importing %1 of %2: %3").arg(m_position).arg(m_total).arg(m_current);
}

Routine FolderImport::ImportFiles(QStringList files) {
    for (const QString& file : files) {
        // The wait comes before each file but the first, so the last one is followed by none:
        // three files wait twice, 20 seconds in all.
        if (m_done > 0)
            co_await WaitSeconds{SECONDS_BETWEEN_FILES};
        m_current = QFileInfo(file).fileName();
        m_position = m_done + 1;
        emit progressChanged();
        Log::info(QStringLiteral("Importing ") + file, Log::community());
        // The callback keeps a copy of this task that shares its state, so the answer may come
        // during the call or long after it.
        const Task<QString> failure;
        m_importFile(file, [failure](const QString& why) { failure.setResult(why); });
        co_await failure;
        const QString why = failure.result();
        if (why.isEmpty()) {
            ++m_imported;
            emit fileImported();
        } else {
            Log::warning(QStringLiteral("Not imported: ") + file + QStringLiteral(": ") + why,
                         Log::community());
            m_failures.append(m_current + QStringLiteral(": ") + why);
        }
        // Counts failed files too, unlike m_imported, so the position moves on after a failure.
        ++m_done;
    }
    finish(QString());
}

void FolderImport::finish(const QString& how) {
    // Cleared before the signal below, so that a reader of running or progressText already sees
    // the import as ended.
    m_running = false;
    QStringList lines{how + QStringLiteral("Imported %1 of %2.").arg(m_imported).arg(m_total)};
    if (!m_failures.isEmpty())
        lines.append(QStringLiteral("Not imported:"));
    for (const QString& failure : m_failures)
        lines.append(QStringLiteral("• ") + failure);
    m_report = lines.join(u'\n');
    Log::info(QStringLiteral("Import finished: ") + m_report, Log::community());
    emit progressChanged();
}

} // namespace Tavelo
