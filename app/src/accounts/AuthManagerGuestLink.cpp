// A guest keeps its pictures by turning into an e-mail account: the service
// links the address and password to the guest's own uid.

#include "accounts/AuthManager.h"
#include "accounts/AuthMessages.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/cloud/CloudTask.h"

namespace Tavelo {

void AuthManager::OnLinkGuestEmail(const QString& email, const QString& password) {
    if (refuseUninitialized(onLinkFail, AuthMessages::forGuestLink(-1)))
        return;
    Engine::instance().startRoutine(this, LinkGuestEmailRoutine(email.trimmed(), password));
}

Routine AuthManager::LinkGuestEmailRoutine(QString email, QString password) {
    const CloudUserPtr guest = auth->currentUser();
    if (!guest || !guest->anonymous) {
        Log::error(QStringLiteral("Only a signed-in guest can be linked to an e-mail address"),
                   Log::accounts());
        onLinkFail.raise(AuthMessages::forGuestLink(-1));
        co_return;
    }
    // The part before '@' names the account until the user picks a name.
    const QString name = email.section(QLatin1Char('@'), 0, 0);
    const auto link = cloudTask<CloudUserPtr>(
        [&](auto done) { auth->linkEmail(email, password, name, std::move(done)); });
    // Named: a lambda made inside the co_await expression does not survive
    // the suspension with this compiler.
    const WaitUntil answered{[link] { return link.isCompleted(); }};
    co_await answered;
    const CloudResult<CloudUserPtr> result = link.result();
    if (result.cancelled())
        co_return;
    if (!result.ok()) {
        const QString message = AuthMessages::forGuestLink(result.error().code);
        // A refusal of what the user typed, or a server away: the app is fine.
        Log::warning(message + QStringLiteral(" (") + result.error().describe() +
                         QStringLiteral(")"),
                     Log::accounts());
        onLinkFail.raise(message);
        co_return;
    }
    user = result.value();
    setLoginProvider(LOGIN_PROVIDER::EMAIL);
    setLastLoginData(LoginData(true, LOGIN_PROVIDER::EMAIL, user->email, password));
    Log::info(QStringLiteral("Guest linked to an e-mail address: ") + user->uid, Log::accounts());
    onLinkSuccess.raise(
        UserData(user->uid, LOGIN_PROVIDER::EMAIL, user->displayName, user->email, QString()));
}

} // namespace Tavelo
