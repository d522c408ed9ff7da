/*
 * Drives the sign-in module against a local cloud server and checks the events it raises, the
 * last-login record in the preferences and what lies on disk. SetUp brings the modules up and then
 * starts recording, which fills lists and counters such as loginSuccesses, registerFailures and
 * logouts. Work that needs the service goes on after the call returns, so a test starts it and
 * then waits for an event or for the engine to run out of routines. After a restart or a second
 * bring-up, recordAuthEvents() has to run again before events are read.
 */
#include "accounts/CredentialStore.h"
#include "support/ServicesFixture.h"

#include <QDir>
#include <QFile>

namespace Tavelo::Testing {
namespace {

// Preferences key of the record that the next start resumes from. It has to be gone after a logout
// or a deletion, and a failed sign-in must not create it.
const QString LAST_LOGIN = QStringLiteral("lastLoginData");

class AuthManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so a server that did not start
        // shows up here and not as a row of timeouts.
        ASSERT_TRUE(server.isRunning());
        bringUp();
        recordAuthEvents();
    }

    // Every byte the app keeps on the device, to look for a secret in.
    QByteArray everythingStored() {
        // Values that are still only in memory would escape a search of the folder, so they are
        // written out first.
        prefs->save();
        QByteArray all;
        const QDir folder(dataDir.path());
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }
};

TEST_F(AuthManagerTest, RegistersSignsOutAndSignsInAgainKeepingThePasswordProtected) {
    ASSERT_TRUE(registerUser("Mira", "mira@example.com", "correct horse battery"));
    // The reference is used until the end of the test, so nothing in between may clear or add to
    // registerSuccesses.
    const UserData& registered = registerSuccesses.first();
    EXPECT_FALSE(registered.uid.isEmpty());
    EXPECT_EQ(registered.username, "Mira");
    EXPECT_EQ(registered.email, "mira@example.com");
    EXPECT_EQ(registered.loginProvider, LOGIN_PROVIDER::EMAIL);
    // isNull() is stricter than isEmpty(): an empty but non-null string would fail here.
    EXPECT_TRUE(registered.profileUrl.isNull());
    // The record names the account but leaves the password blank. Provider 0 stands for e-mail, as
    // 1 does for a guest in the guest test.
    EXPECT_EQ(prefs->getString(LAST_LOGIN),
              R"({"isLogin":true,"loginProvider":0,"email":"mira@example.com","password":""})");
    // The search is for the plain bytes, so a password kept encrypted passes and one written in
    // clear to a file read here fails.
    EXPECT_FALSE(everythingStored().contains("correct horse battery"));

    auth->OnCommonLogout();
    ASSERT_TRUE(waitFor([this] { return logouts == 1; }));
    EXPECT_FALSE(prefs->hasKey(LAST_LOGIN));
    // Logging out drops the record but keeps the last provider. The default of -1 tells a missing
    // key from a stored 0.
    EXPECT_EQ(prefs->getInt("loginProvider", -1), 0);

    EXPECT_FALSE(signInByEmail("mira@example.com", "wrong horse"));
    // Comparing the whole list also shows that one wrong password raised exactly one failure.
    EXPECT_EQ(loginFailures, QStringList{"Login Failed! Because Wrong Password"});
    EXPECT_FALSE(prefs->hasKey(LAST_LOGIN));

    ASSERT_TRUE(signInByEmail("mira@example.com", "correct horse battery"));
    EXPECT_EQ(loginSuccesses.first().username, "Mira");
    EXPECT_EQ(loginSuccesses.first().uid, registered.uid);
}

TEST_F(AuthManagerTest, FailuresGetTheMessagesOfTheirErrorCodes) {
    // This account serves the "empty password" and "address in use" cases, and its last-login
    // record is what the end of the test compares against.
    ASSERT_TRUE(registerUser("Taken", "taken@example.com", "long enough secret"));
    struct Case {
        const char* what;
        std::function<void()> start;
        // Refers to the fixture's own list and not to a copy, so the loop can see the entry that
        // start() causes.
        const QStringList& failures;
        QString message;
    };
    // A name of 300 characters gets past the creation of the account and is refused only when the
    // profile is updated, which is the one way here to reach that message.
    const QString longName(300, QLatin1Char('n'));
    // The two cases with blank registration fields fix which message wins: four blanks ask for the
    // fields, but a confirmation of "x" against a blank password reports the difference although
    // the other fields are blank too.
    const std::vector<Case> cases = {
        {"empty e-mail", [&] { auth->OnEmailLogin("", "secret secret"); }, loginFailures,
         "Login Failed! Because Email is missing"},
        {"malformed e-mail", [&] { auth->OnEmailLogin("no-at-sign", "secret secret"); },
         loginFailures, "Login Failed! Because Email is invalid"},
        {"empty password", [&] { auth->OnEmailLogin("taken@example.com", ""); }, loginFailures,
         "Login Failed! Because Password is missing"},
        {"unknown account", [&] { auth->OnEmailLogin("nobody@example.com", "secret secret"); },
         loginFailures, "Login Failed"},
        {"all fields empty", [&] { auth->OnEmailRegister("", "", "", ""); }, registerFailures,
         "Please fill all the fields"},
        {"confirmation differs", [&] { auth->OnEmailRegister("", "", "", "x"); }, registerFailures,
         "Password does not match"},
        {"address in use",
         [&] {
             auth->OnEmailRegister("Ann", "taken@example.com", "long enough secret",
                                   "long enough secret");
         },
         registerFailures, "Registration Failed"},
        {"malformed address",
         [&] {
             auth->OnEmailRegister("Ann", "bad-address", "long enough secret",
                                   "long enough secret");
         },
         registerFailures, "Registration Failed! Becuase Email is invalid"},
        {"name the service refuses",
         [&] {
             auth->OnEmailRegister(longName, "long@example.com", "long enough secret",
                                   "long enough secret");
         },
         registerFailures, "Profile update Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share two lists, so a new failure is recognised by growth. The size has to be
        // taken before start(), or a failure raised during the call itself would be missed.
        const auto before = c.failures.size();
        c.start();
        ASSERT_TRUE(waitFor([&] { return c.failures.size() > before; }));
        EXPECT_EQ(c.failures.last(), c.message);
    }
    // The account whose name could not be set is taken back.
    ASSERT_TRUE(waitFor([this] { return !platform->auth().currentUser(); }));
    // Signing in to the withdrawn account must fail with the same text as the "unknown account"
    // case.
    EXPECT_FALSE(signInByEmail("long@example.com", "long enough secret"));
    EXPECT_EQ(loginFailures.last(), "Login Failed");
    // The record still names the first account, so none of the failed attempts overwrote or
    // removed it.
    EXPECT_EQ(prefs->getString(LAST_LOGIN),
              R"({"isLogin":true,"loginProvider":0,"email":"taken@example.com","password":""})");
}

TEST_F(AuthManagerTest, GuestSignInStoresOnlyWhenSomeoneListens) {
    // SetUp has already subscribed the recorder, so the listeners must go before the case without
    // one can be tested.
    AuthManager::ClearAllListener();
    auth->OnGuestLogin();
    // Without listeners there is no event to wait for. An engine with no routines left is the sign
    // that the sign-in has ended.
    ASSERT_TRUE(waitFor([this] { return engine->routineCount() == 0; }));
    EXPECT_FALSE(prefs->hasKey(LAST_LOGIN));

    recordAuthEvents();
    ASSERT_TRUE(signInAsGuest());
    const UserData& guest = loginSuccesses.first();
    EXPECT_FALSE(guest.uid.isEmpty());
    EXPECT_EQ(guest.username, guest.uid);
    EXPECT_EQ(guest.email, "");
    EXPECT_EQ(guest.loginProvider, LOGIN_PROVIDER::GUEST);
    EXPECT_EQ(prefs->getString(LAST_LOGIN),
              R"({"isLogin":true,"loginProvider":1,"email":"","password":""})");
    EXPECT_EQ(prefs->getInt("loginProvider"), 1);
}

TEST_F(AuthManagerTest, NextStartResumesTheSessionWithoutThePassword) {
    ASSERT_TRUE(registerUser("Mira", "mira@example.com", "correct horse battery"));
    // A copy, so it holds whatever the restart does to the recorded lists.
    const QString uid = registerSuccesses.first().uid;
    restart();
    recordAuthEvents();
    // Only the session can resume it now.
    CredentialStore::openEncryptedFile(dataDir.path())->remove("password:mira@example.com");

    auth->OnAutoLoginLastSession();
    // Waiting for either outcome ends the wait early on a failure as well; the size check below
    // then tells which one came.
    ASSERT_TRUE(waitFor([this] { return !loginSuccesses.isEmpty() || !loginFailures.isEmpty(); }));
    ASSERT_EQ(loginSuccesses.size(), 1);
    EXPECT_EQ(loginSuccesses.first().uid, uid);
    EXPECT_EQ(loginSuccesses.first().username, "Mira");

    // A guest comes back as the same guest.
    auth->OnCommonLogout();
    ASSERT_TRUE(waitFor([this] { return logouts == 1; }));
    ASSERT_TRUE(signInAsGuest());
    const QString guest = loginSuccesses.last().uid;
    restart();
    recordAuthEvents();
    auth->OnAutoLoginLastSession();
    ASSERT_TRUE(waitFor([this] { return !loginSuccesses.isEmpty(); }));
    // A guest's record holds neither address nor password, so the same uid can only come from the
    // kept session.
    EXPECT_EQ(loginSuccesses.first().uid, guest);
}

TEST_F(AuthManagerTest, OlderRecordWithAPasswordIsResumedAndRewrittenProtected) {
    ASSERT_TRUE(registerUser("Old", "old@example.com", "password in clear"));
    auth->OnCommonLogout();
    ASSERT_TRUE(waitFor([this] { return logouts == 1; }));

    // With isLogin false the record must be ignored, even though it holds a usable address and
    // password.
    prefs->setString(
        LAST_LOGIN,
        R"({"isLogin":false,"loginProvider":0,"email":"old@example.com","password":"password in clear"})");
    auth->OnAutoLoginLastSession();
    // Checked straight after the call, with no frames run: a resume waiting for the service would
    // still be counted as a routine.
    EXPECT_EQ(engine->routineCount(), 0);

    prefs->setString(
        LAST_LOGIN,
        R"({"isLogin":true,"loginProvider":0,"email":"old@example.com","password":"password in clear"})");
    auth->OnAutoLoginLastSession();
    ASSERT_TRUE(waitFor([this] { return !loginSuccesses.isEmpty() || !loginFailures.isEmpty(); }));
    ASSERT_EQ(loginSuccesses.size(), 1);
    // Resuming moves the password: the record's field is blanked, and the credential store holds
    // it under "password:" plus the address.
    EXPECT_EQ(prefs->getString(LAST_LOGIN),
              R"({"isLogin":true,"loginProvider":0,"email":"old@example.com","password":""})");
    EXPECT_EQ(
        CredentialStore::openEncryptedFile(dataDir.path())->lookup("password:old@example.com"),
        QStringLiteral("password in clear"));
}

TEST_F(AuthManagerTest, TokenRefreshAndDeletion) {
    auth->DeleteUser();
    // With nobody signed in the failure is raised during the call itself, so there is no wait
    // before this check.
    EXPECT_EQ(deleteFailures, QStringList{"No user is signed in to delete"});

    ASSERT_TRUE(signInAsGuest());
    auth->RefreshIdToken();
    // The call only starts the refresh, so there is no token until its reply has been handled.
    EXPECT_FALSE(auth->idToken().has_value());
    ASSERT_TRUE(waitFor([this] { return auth->idToken().has_value(); }));
    const QString token = *auth->idToken();
    // Two dots separate three parts, the shape of a JSON Web Token.
    EXPECT_EQ(token.count(QLatin1Char('.')), 2);
    for (const Log::Line& line : log.lines())
        EXPECT_FALSE(line.text.contains(token)) << line.text.toStdString();

    auth->DeleteUser();
    // A deletion raises the logout event as well as its own, and both are awaited before the
    // record is checked.
    ASSERT_TRUE(waitFor([this] { return deletions == 1 && logouts == 1; }));
    EXPECT_FALSE(prefs->hasKey(LAST_LOGIN));
    // The one entry is the failure from the start of the test, so the successful deletion added
    // none.
    EXPECT_TRUE(deleteFailures.size() == 1);
}

TEST_F(AuthManagerTest, UnreachableServiceEndsInFailureEventsAndStoresNothing) {
    // SetUp connected the modules to the running server, so they are taken down and brought up
    // again on an address where nothing listens.
    tearDownModules();
    bringUp(CloudServer::unreachableUrl());
    recordAuthEvents();
    EXPECT_FALSE(signInByEmail("mira@example.com", "correct horse battery"));
    EXPECT_EQ(loginFailures.last(), "Login Failed");
    EXPECT_FALSE(signInAsGuest());
    // A guest sign-in adds the error code and its detail, while the e-mail one gives the bare
    // text. Only the start is compared, because the detail after "unavailable: " is not fixed
    // here.
    EXPECT_TRUE(loginFailures.last().startsWith("Login Failed! Becuase unavailable: "));
    EXPECT_FALSE(prefs->hasKey(LAST_LOGIN));
}

} // namespace
} // namespace Tavelo::Testing
