/*
 * Sends log lines through Qt's categories and lets a Capture record them by installing a Qt
 * message handler. Nested captures form a chain from the innermost outwards; captureMessage()
 * appends to the innermost one and then calls the handler that was there before them all. One
 * mutex guards the chain and the recorded lines, because messages arrive on any thread. Captures
 * must end in the reverse order of their creation.
 */
#include "platform/Log.h"

#include <QMutex>

namespace Tavelo::Log {

Q_LOGGING_CATEGORY(appCategory, "mureva.app")
Q_LOGGING_CATEGORY(coreCategory, "mureva.core")
Q_LOGGING_CATEGORY(httpCategory, "mureva.http")
Q_LOGGING_CATEGORY(generationCategory, "mureva.generation")
Q_LOGGING_CATEGORY(uiCategory, "mureva.ui")
Q_LOGGING_CATEGORY(scenesCategory, "mureva.scenes")
Q_LOGGING_CATEGORY(accountsCategory, "mureva.accounts")
Q_LOGGING_CATEGORY(communityCategory, "mureva.community")

const QLoggingCategory& app() {
    return appCategory();
}
const QLoggingCategory& core() {
    return coreCategory();
}
const QLoggingCategory& http() {
    return httpCategory();
}
const QLoggingCategory& generation() {
    return generationCategory();
}
const QLoggingCategory& ui() {
    return uiCategory();
}
const QLoggingCategory& scenes() {
    return scenesCategory();
}
const QLoggingCategory& accounts() {
    return accountsCategory();
}
const QLoggingCategory& community() {
    return communityCategory();
}

void info(const QString& text, const QLoggingCategory& category) {
    // The category has to be asked here: a QMessageLogger built from a bare category name does not
    // apply its filter. noquote() keeps the text free of added quotes and escapes.
    if (category.isInfoEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info().noquote() << text;
}

void warning(const QString& text, const QLoggingCategory& category) {
    if (category.isWarningEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning().noquote() << text;
}

void error(const QString& text, const QLoggingCategory& category) {
    // Critical: errors of the app are not fatal.
    if (category.isCriticalEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).critical().noquote() << text;
}

struct Capture::Private {
    QList<Line> lines;
    // The handler outside all captures, never captureMessage itself.
    QtMessageHandler previousHandler = nullptr;
    // The capture that was active before this one, or null for the outermost.
    Capture::Private* outer = nullptr;
};

namespace {

// Messages may come from any thread; the active capture is global.
QMutex captureMutex;
Capture::Private* activeCapture = nullptr;

Level levelOf(QtMsgType type) {
    switch (type) {
    case QtWarningMsg:
        return Level::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return Level::Error;
    default:
        return Level::Info;
    }
}

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Copied under the lock but called after it is released, so that a slow handler does not keep
    // other threads waiting.
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&captureMutex);
        if (!activeCapture)
            return;
        activeCapture->lines.append(
            {levelOf(type), text, QString::fromUtf8(context.category ? context.category : "")});
        previous = activeCapture->previousHandler;
    }
    if (previous)
        previous(type, context, text);
}

} // namespace

Capture::Capture()
    : d(new Private) {
    QMutexLocker lock(&captureMutex);
    d->outer = activeCapture;
    activeCapture = d;
    d->previousHandler = qInstallMessageHandler(captureMessage);
    // In a nested capture Qt returns captureMessage as the old handler, and passing lines on to it
    // would recurse without end. With A outside B, B takes over the handler A had saved.
    if (d->previousHandler == captureMessage)
        d->previousHandler = d->outer ? d->outer->previousHandler : nullptr;
}

Capture::~Capture() {
    {
        QMutexLocker lock(&captureMutex);
        activeCapture = d->outer;
        // An inner capture leaves the handler in place, since the outer one still needs it.
        if (!d->outer)
            qInstallMessageHandler(d->previousHandler);
    }
    // No thread can still reach d: the chain has moved on, and lines are appended only under the
    // lock.
    delete d;
}

QList<Line> Capture::lines() const {
    QMutexLocker lock(&captureMutex);
    return d->lines;
}

QStringList Capture::texts(Level level) const {
    QStringList texts;
    // lines() returns a copy, so the filtering runs without the lock.
    for (const Line& line : lines())
        if (line.level == level)
            texts.append(line.text);
    return texts;
}

bool Capture::contains(Level level, const QString& text) const {
    // Matches a whole line, not a part of one.
    return texts(level).contains(text);
}

void Capture::clear() {
    QMutexLocker lock(&captureMutex);
    d->lines.clear();
}

} // namespace Tavelo::Log
