#pragma once

#include "accounts/UILoginScreen.h"
#include "core/AppManager.h"
#include "screens_login/QStringPrinting.h"
#include "support/ServicesFixture.h"

#include <QPointer>

class PopupConfirm;

namespace Tavelo::Testing {

// The app as far as the login screen needs it: the services on a real cloud
// server, the login screen registered, stand-ins for both generation screens,
// and AppManager, which loads the login screen once it is initialised.
class LoginFixture : public ServicesFixture {
protected:
    LoginFixture();
    ~LoginFixture() override;

    // Brings up the services and the app manager and waits for the login
    // screen; false when it did not come.
    bool startApp(const QUrl& url);
    bool startApp() { return startApp(server.url()); }
    // What a new run does: services, app manager and screens made anew over
    // the same preferences and credentials.
    bool restartApp();

    UILoginScreen* loginScreen() const;
    bool waitForScene(const QString& name, double limitSeconds = 20);
    // The newest confirmation dialog of the active screen that is not closing.
    PopupConfirm* openConfirm() const;
    static void runDeferredDeletes();
    // Lets the requests under way (the users-collection check) finish.
    void settle();

    QPointer<AppManager> app;
};

} // namespace Tavelo::Testing
