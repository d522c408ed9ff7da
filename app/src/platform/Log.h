#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>

namespace Tavelo {

// The app's debug log: one line per step of interest, at one of three levels.
// Lines go through Qt's logging categories so that they can be filtered per
// area (QT_LOGGING_RULES="mureva.http.info=false").
namespace Log {

enum class Level { Info, Warning, Error };

const QLoggingCategory& app();        // "mureva.app": the default
const QLoggingCategory& core();       // "mureva.core"
const QLoggingCategory& http();       // "mureva.http"
const QLoggingCategory& generation(); // "mureva.generation"
const QLoggingCategory& ui();         // "mureva.ui"
const QLoggingCategory& scenes();     // "mureva.scenes": loading screens and their QML
const QLoggingCategory& accounts();   // "mureva.accounts": sign-in and the kept secrets
const QLoggingCategory& community();  // "mureva.community": the document store and uploads

void info(const QString& text, const QLoggingCategory& category = app());
void warning(const QString& text, const QLoggingCategory& category = app());
void error(const QString& text, const QLoggingCategory& category = app());

struct Line {
    Level level;
    QString text;
    QString category;
    bool operator==(const Line& other) const = default;
};

// Records every log line (ours and Qt's, QML warnings included) while it
// lives, so tests can assert exact lines. Lines are still passed on to the
// handler that was installed before. Captures nest; the innermost records.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    QList<Line> lines() const;
    // The texts of the lines at one level, in order.
    QStringList texts(Level level) const;
    bool contains(Level level, const QString& text) const;
    void clear();

    struct Private; // shared with the message handler

private:
    Private* d;
};

} // namespace Log
} // namespace Tavelo
