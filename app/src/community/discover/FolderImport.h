#pragma once

#include "platform/Routine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace Tavelo {

// Imports every file of a folder as a new artwork, one at a time in name
// order and a while apart on the engine's clock, so that the back end is
// never flooded; shows how far it is, can be stopped, and ends with a report
// of what was imported and what failed and why.
class FolderImport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the curation screen")
    Q_PROPERTY(bool running READ running NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString reportText READ reportText NOTIFY progressChanged)
public:
    // Imports one file and then calls its second argument once, with an
    // empty text when the file was imported, else with why it was not.
    using ImportFile =
        std::function<void(const QString& file, std::function<void(const QString& failure)>)>;

    static constexpr double SECONDS_BETWEEN_FILES = 10;

    explicit FolderImport(ImportFile importFile, QObject* parent = nullptr);

    // The folder's files (not its subfolders, nor hidden ones such as a
    // desktop's folder settings), sorted by name, as paths.
    static QStringList filesOf(const QString& folder);

    // Starts on the folder unless an import is running; the folder that
    // cannot be read ends at once with a report saying so.
    Q_INVOKABLE void start(const QString& folder);
    // Starts on these files, in this order, unless an import is running.
    void startFiles(const QStringList& files);
    // Stops before the next file; the report says how far it came.
    Q_INVOKABLE void stop();
    // Forgets the last report.
    Q_INVOKABLE void dismissReport();

    bool running() const { return m_running; }
    // "Importing 3 of 12: name.png" while running.
    QString progressText() const;
    // After an import: how many of how many were imported, then a line per
    // file that failed, with its reason.
    QString reportText() const { return m_report; }
    int importedCount() const { return m_imported; }
    QStringList failures() const { return m_failures; }

signals:
    void progressChanged();
    // A file was imported (the grid may show it).
    void fileImported();

private:
    Routine ImportFiles(QStringList files);
    void finish(const QString& how);

    ImportFile m_importFile;
    bool m_running = false;
    int m_done = 0;
    // The file under way or last imported, counted from 1.
    int m_position = 0;
    int m_total = 0;
    int m_imported = 0;
    QString m_current;
    QStringList m_failures;
    QString m_report;
};

} // namespace Tavelo
