#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Opens a web link with the system's handler for it (the browser, or the app
// that handles such links).
class LinkOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    Q_INVOKABLE void OpenLink(const QString& link);
};
