#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class AppManager;

// The controller of the main scene, the screen the splash hands over to. It
// is where AppManager is created; the screen shows the wordmark and how far
// start-up has come until the next screen replaces it.
class MainScene : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainSceneController)
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
public:
    explicit MainScene(QObject* parent = nullptr);
    ~MainScene() override;

    QString statusText() const;

signals:
    void statusTextChanged();

private:
    QPointer<AppManager> m_appManager;
};

} // namespace Tavelo
