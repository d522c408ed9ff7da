// The sign-in, registration, sign-out and deletion flows of AuthManager: each
// a routine that waits, once per frame, for its service call.

#include "accounts/AuthManager.h"
#include "accounts/AuthMessages.h"
#include "accounts/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/cloud/CloudTask.h"

#include <utility>

namespace Tavelo {

namespace {

// The task is captured by value, so the condition keeps its own copy after completion() has
// returned and the routine is suspended.
template <typename T>
WaitUntil completion(const Task<T>& task) {
    return WaitUntil{[task] { return task.isCompleted(); }};
}

// The log gets the text meant for the screen plus the service's own description in brackets, which
// the failure events leave out.
void logFailure(const QString& message, const CloudError& error) {
    Log::error(message + QStringLiteral(" (") + error.describe() + QStringLiteral(")"),
               Log::accounts());
}

} // namespace

// A null auth counts as not initialized. True means the failure event has been raised and the
// caller must return without starting its routine, because the sign-in and registration routines
// use auth without checking it.
bool AuthManager::refuseUninitialized(const AuthEvent<const QString&>& failure,
                                      const QString& message) {
    if (auth)
        return false;
    Log::error(QStringLiteral("AuthManager is not initialized"), Log::accounts());
    failure.raise(message);
    return true;
}

void AuthManager::OnEmailLogin(const QString& email, const QString& password) {
    // The provider is set before the attempt and not put back when it fails; OnCommonLogout()
    // later chooses by it.
    setLoginProvider(LOGIN_PROVIDER::EMAIL);
    if (refuseUninitialized(onLoginFail, AuthMessages::LOGIN_DEFAULT))
        return;
    Engine::instance().startRoutine(this, EmailLoginRoutine(email, password));
}

// The strings are taken by value so that they live in the routine's frame; references to the
// caller's strings could dangle once the routine waits.
Routine AuthManager::EmailLoginRoutine(QString email, QString password) {
    const auto signIn = cloudTask<CloudUserPtr>(
        [&](auto done) { auth->signInWithEmail(email, password, std::move(done)); });
    co_await completion(signIn);
    const CloudResult<CloudUserPtr> result = signIn.result();
    // A cancelled call ends with a log line and no event; only an error from the service reaches
    // onLoginFail.
    if (result.cancelled()) {
        Log::warning(QStringLiteral("E-mail sign-in was cancelled"), Log::accounts());
        co_return;
    }
    if (!result.ok()) {
        // Code 12, for instance, gives "Login Failed! Because Wrong Password", while a code
        // without a reason of its own gives just "Login Failed".
        const QString message = AuthMessages::forCode(
            result.error().code, AuthMessages::LOGIN_PREFIX, AuthMessages::LOGIN_DEFAULT);
        logFailure(message, result.error());
        onLoginFail.raise(message);
        co_return;
    }
    finishEmailLogin(result.value(), email, password);
}

// Common end of a fresh e-mail sign-in and a resumed session. The address comes from the caller,
// not from the service's user object, so the saved record keeps the spelling that was used to sign
// in.
void AuthManager::finishEmailLogin(const CloudUserPtr& signedIn, const QString& email,
                                   const QString& password) {
    user = signedIn;
    const UserData userData(signedIn->uid, LOGIN_PROVIDER::EMAIL, signedIn->displayName, email,
                            QString());
    Log::info(QStringLiteral("Signed in by e-mail: ") + signedIn->uid, Log::accounts());
    onSignedIn.raise(userData);
    // onSignedIn has gone out by now in either case. With nobody listening to onLoginSuccess, the
    // session record is left as it was.
    if (!onLoginSuccess.hasHandlers())
        return;
    // The record is written before the handlers run, so a sign-out started by one of them clears
    // it afterwards instead of being overwritten.
    setLastLoginData(LoginData(true, LOGIN_PROVIDER::EMAIL, email, password));
    onLoginSuccess.raise(userData);
}

// Chooses among three ways back in: a new guest sign-in, the service's own remembered session, or
// the stored password. Without a record, or with one marked as not logged in, it does nothing and
// raises no event.
void AuthManager::OnAutoLoginLastSession() {
    const std::optional<LoginData> record = lastLoginData();
    if (!record || !record->isLogin)
        return;
    if (record->loginProvider == LOGIN_PROVIDER::GUEST) {
        OnGuestLogin();
        return;
    }
    // Before initialization there is no remembered user, so control falls through to
    // OnEmailLogin(), which raises the failure event.
    const CloudUserPtr remembered = auth ? auth->currentUser() : nullptr;
    // The remembered session is used only if it belongs to the account in the record: not a guest,
    // and the same address regardless of case, so "Ann" matches "ann". Otherwise the record
    // decides who is signed in.
    if (remembered && !remembered->anonymous &&
        remembered->email.compare(record->email, Qt::CaseInsensitive) == 0) {
        setLoginProvider(LOGIN_PROVIDER::EMAIL);
        Engine::instance().startRoutine(this, ResumeEmailSessionRoutine(*record));
        return;
    }
    // No session to resume: sign in with the password kept for the e-mail
    // (or the one an older record still carries).
    OnEmailLogin(record->email, storedPassword(*record));
}

// Resuming through the service's refresh token needs no password; only a
// session the service no longer honours falls back to the stored one.
Routine AuthManager::ResumeEmailSessionRoutine(LoginData record) {
    const auto resume =
        cloudTask<CloudUserPtr>([&](auto done) { auth->resumeSession(std::move(done)); });
    co_await completion(resume);
    const CloudResult<CloudUserPtr> result = resume.result();
    if (result.ok()) {
        // No password took part in resuming, so an empty one is passed on and the new record
        // carries none.
        finishEmailLogin(result.value(), record.email, QString());
        co_return;
    }
    if (result.cancelled())
        co_return;
    Log::warning(QStringLiteral("The last session could not be resumed (") +
                     result.error().describe() + QStringLiteral("); signing in again"),
                 Log::accounts());
    // This cannot loop: the password sign-in ends in its own success, failure or cancellation and
    // does not come back to resuming.
    OnEmailLogin(record.email, storedPassword(record));
}

void AuthManager::OnEmailRegister(const QString& username, const QString& email,
                                  const QString& password, const QString& confirmPassword) {
    QString problem;
    // The mismatch is tested first, so a filled password with an empty confirmation is reported as
    // a mismatch, not as a missing field. Two empty passwords are equal and fall to the second
    // test.
    if (password != confirmPassword)
        problem = AuthMessages::PASSWORD_MISMATCH;
    else if (username.isEmpty() || email.isEmpty() || password.isEmpty() ||
             confirmPassword.isEmpty())
        problem = AuthMessages::FILL_ALL_FIELDS;
    // A rejected form returns before the provider is touched and before the service is asked.
    if (!problem.isEmpty()) {
        Log::error(problem, Log::accounts());
        onRegisterFail.raise(problem);
        return;
    }
    setLoginProvider(LOGIN_PROVIDER::EMAIL);
    if (refuseUninitialized(onRegisterFail, AuthMessages::REGISTER_DEFAULT))
        return;
    Engine::instance().startRoutine(this, RegisterRoutine(username, email, password));
}

// Registration takes two service calls in sequence, creating the account and then giving it its
// name. Success is announced only after both, so listeners do not see an account that has no name
// yet.
Routine AuthManager::RegisterRoutine(QString username, QString email, QString password) {
    const auto create = cloudTask<CloudUserPtr>(
        [&](auto done) { auth->createUser(email, password, std::move(done)); });
    co_await completion(create);
    const CloudResult<CloudUserPtr> created = create.result();
    if (created.cancelled())
        co_return;
    if (!created.ok()) {
        const QString message = AuthMessages::forCode(
            created.error().code, AuthMessages::REGISTER_PREFIX, AuthMessages::REGISTER_DEFAULT);
        logFailure(message, created.error());
        onRegisterFail.raise(message);
        co_return;
    }
    user = created.value();
    const auto profile =
        cloudTask<CloudDone>([&](auto done) { auth->updateProfile(username, std::move(done)); });
    co_await completion(profile);
    const CloudResult<CloudDone> renamed = profile.result();
    if (renamed.cancelled())
        co_return;
    if (!renamed.ok()) {
        // An account without its name is taken back, so none is left behind.
        Engine::beginOperation();
        // The routine does not wait for this deletion. The callback uses nothing of the manager,
        // and the posted function closes the operation opened above whether or not the deletion
        // worked, so the two calls stay paired.
        auth->deleteUser([](CloudResult<CloudDone> deleted) {
            Engine::post([deleted] {
                Engine::endOperation();
                if (!deleted.ok())
                    Log::error(QStringLiteral("The account without its name was not deleted: ") +
                                   deleted.error().describe(),
                               Log::accounts());
            });
        });
        // The screen hears why the naming failed; the outcome of taking the account back goes only
        // to the log.
        const QString message = AuthMessages::forCode(
            renamed.error().code, AuthMessages::PROFILE_PREFIX, AuthMessages::PROFILE_DEFAULT);
        logFailure(message, renamed.error());
        onRegisterFail.raise(message);
        co_return;
    }
    // The user object was obtained before the account was named, so the name is taken from the
    // argument.
    const UserData userData(user->uid, LOGIN_PROVIDER::EMAIL, username, email, QString());
    Log::info(QStringLiteral("Registered ") + user->uid, Log::accounts());
    onSignedIn.raise(userData);
    // As after a sign-in, the record is saved only when a screen listens for the result.
    if (!onRegisterSuccess.hasHandlers())
        co_return;
    setLastLoginData(LoginData(true, LOGIN_PROVIDER::EMAIL, email, password));
    onRegisterSuccess.raise(userData);
}

void AuthManager::OnGuestLogin() {
    setLoginProvider(LOGIN_PROVIDER::GUEST);
    if (refuseUninitialized(onLoginFail, AuthMessages::LOGIN_DEFAULT))
        return;
    Engine::instance().startRoutine(this, GuestLoginRoutine());
}

Routine AuthManager::GuestLoginRoutine() {
    const auto signIn =
        cloudTask<CloudUserPtr>([&](auto done) { auth->signInAnonymously(std::move(done)); });
    co_await completion(signIn);
    const CloudResult<CloudUserPtr> result = signIn.result();
    // Unlike the e-mail flow, a cancelled guest sign-in also raises onLoginFail, with a text of
    // its own; error() is read only when the call was not cancelled.
    if (!result.ok()) {
        const QString message =
            AuthMessages::GUEST_PREFIX +
            (result.cancelled() ? AuthMessages::GUEST_CANCELLED : result.error().describe());
        Log::error(message, Log::accounts());
        onLoginFail.raise(message);
        co_return;
    }
    user = result.value();
    // The uid stands in for the display name, and the e-mail stays empty.
    const UserData userData(user->uid, LOGIN_PROVIDER::GUEST, user->uid, QStringLiteral(""),
                            QString());
    Log::info(QStringLiteral("Signed in as guest: ") + user->uid, Log::accounts());
    onSignedIn.raise(userData);
    if (!onLoginSuccess.hasHandlers())
        co_return;
    // The provider alone is enough to repeat a guest sign-in, so the record holds neither address
    // nor password.
    setLastLoginData(LoginData(true, LOGIN_PROVIDER::GUEST, QString(), QString()));
    onLoginSuccess.raise(userData);
}

void AuthManager::OnCommonLogout() {
    if (loginProvider() == LOGIN_PROVIDER::GUEST)
        OnGuestLogout();
    else
        OnEmailLogout();
}

void AuthManager::OnEmailLogout() {
    Engine::instance().startRoutine(this, LogoutRoutine());
}

void AuthManager::OnGuestLogout() {
    Engine::instance().startRoutine(this, LogoutRoutine());
}

// Shared by both kinds of sign-out. It waits a frame, then clears the record before signing out,
// so anything that reacts to the sign-out finds no session to log back in to. The record is
// cleared even when auth is null. The routine raises no event itself.
Routine AuthManager::LogoutRoutine() {
    co_await NextFrame{};
    setLastLoginData(std::nullopt);
    if (auth)
        auth->signOut();
}

void AuthManager::DeleteUser() {
    Engine::instance().startRoutine(this, DeleteUserRoutine());
}

// Must run on every way out of a deletion once m_deleting is set, or sign-outs would stay held
// back. The exchange reads and resets the waiting sign-out in one step, so it is raised once and
// cannot carry over into the next deletion.
void AuthManager::finishDeletion() {
    m_deleting = false;
    if (std::exchange(m_logoutAfterDeletion, false))
        onLogout.raise();
}

Routine AuthManager::DeleteUserRoutine() {
    // This refusal comes before m_deleting is set, so it needs no finishDeletion().
    if (!auth || !auth->currentUser()) {
        Log::error(AuthMessages::NOBODY_TO_DELETE, Log::accounts());
        onDeleteFail.raise(AuthMessages::NOBODY_TO_DELETE);
        co_return;
    }
    // Set before the service is called, so that a sign-out arriving during the call is already
    // held.
    m_deleting = true;
    const auto deletion =
        cloudTask<CloudDone>([&](auto done) { auth->deleteUser(std::move(done)); });
    co_await completion(deletion);
    const CloudResult<CloudDone> result = deletion.result();
    // A cancelled deletion raises neither deletion event, but still lets a waiting sign-out
    // through.
    if (result.cancelled()) {
        finishDeletion();
        co_return;
    }
    if (!result.ok()) {
        const QString message = AuthMessages::forDeletion(result.error().code);
        logFailure(message, result.error());
        onDeleteFail.raise(message);
        finishDeletion();
        co_return;
    }
    // Cleared only after the service confirmed the deletion: a failed attempt keeps the record,
    // while a deleted account is not tried again by OnAutoLoginLastSession().
    setLastLoginData(std::nullopt);
    Log::info(QStringLiteral("Deleted the signed-in account"), Log::accounts());
    onDeleteSuccess.raise();
    finishDeletion();
}

} // namespace Tavelo
