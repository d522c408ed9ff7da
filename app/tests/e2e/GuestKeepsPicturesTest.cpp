// A guest who made a picture keeps it by giving the guest account an e-mail
// address and a password, every step a tap or typing in the app's window on
// the real servers: the warning before sign-out offers the account, refusals
// (an address in use, a short password, the server gone) leave the guest as
// it was with the reason in the dialog, and the account then signs in by
// e-mail as the same user.

#include "accounts/PopupGuestAccount.h"
#include "accounts/PopupUserProfile.h"
#include "e2e/ViewerRoad.h"
#include "screens/gallery/UIMyArtScreen.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace Tavelo::Testing {
namespace {

class GuestKeepsPicturesTest : public ViewerRoad {
protected:
    // An account made on the server by someone else.
    int signUpElsewhere(const QString& email) {
        QNetworkAccessManager network;
        QNetworkRequest request(cloud->url().resolved(QUrl(QStringLiteral("/v1/auth/signUp"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray body = QByteArrayLiteral("{\"email\":\"") + email.toUtf8() +
                                QByteArrayLiteral("\",\"password\":\"password-1\"}");
        QNetworkReply* reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    // Clears a field, then types into it.
    void fill(const QString& field, const QString& text) {
        ASSERT_TRUE(input->tap(field));
        QTest::keySequence(window->window(), QKeySequence::SelectAll);
        QTest::keyClick(window->window(), Qt::Key_Backspace);
        input->type(text);
    }
    bool stillTheGuest(const QString& uid) const {
        return manager()->userData && manager()->userData->uid == uid &&
               manager()->userData->loginProvider == LOGIN_PROVIDER::GUEST;
    }
};

TEST_P(GuestKeepsPicturesTest, TheGuestBecomesAnEMailAccountWithItsPictures) {
    ASSERT_NO_FATAL_FAILURE(startAsGuest());
    ASSERT_NO_FATAL_FAILURE(generateFromText(QStringLiteral("a lighthouse at dawn"), "1"));
    ASSERT_NO_FATAL_FAILURE(followJobToViewer());
    const QString uid = manager()->userData->uid;
    ASSERT_EQ(signUpElsewhere(QStringLiteral("taken@example.com")), 201);

    // Signing out warns first, and offers the account instead.
    ASSERT_TRUE(input->tap(QStringLiteral("back")));
    ASSERT_TRUE(input->tap(QStringLiteral("profile")));
    ASSERT_TRUE(input->tap(QStringLiteral("Sign out")));
    ASSERT_TRUE(input->waitFor(PopupUserProfile::GUEST_SIGN_OUT_WARNING));
    EXPECT_TRUE(stillTheGuest(uid));
    EXPECT_EQ(window->look(QStringLiteral("profile-guest-sign-out-warning"), log)
                  .join(u'\n')
                  .toStdString(),
              "");
    ASSERT_TRUE(input->tap(PopupGuestAccount::CREATE_TEXT));
    ASSERT_TRUE(input->waitFor(QStringLiteral("guestAccountEmail")));

    // Refusals: the reason in the dialog, the guest signed in as before.
    const struct {
        const char* email;
        const char* password;
        const char* reason;
        bool serverDown;
    } refusals[] = {
        {"taken@example.com", "password-2", "Another account already uses this e-mail address.",
         false},
        {"kept@example.com", "short", "The password needs at least 8 characters.", false},
        {"kept@example.com", "password-2", "The server cannot be reached.", true},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.reason);
        if (r.serverDown)
            cloud->stop();
        ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("guestAccountEmail"), r.email));
        ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("guestAccountPassword"), r.password));
        ASSERT_TRUE(input->tap(PopupGuestAccount::CREATE_TEXT));
        ASSERT_TRUE(waitFor([&] {
            const QQuickItem* problem = input->find(QStringLiteral("guestAccountProblem"));
            return problem && problem->property("text").toString().startsWith(r.reason);
        })) << r.email;
        EXPECT_TRUE(stillTheGuest(uid));
        EXPECT_EQ(screen(), AppManager::GENERATE_SCREEN_TXT2IMG);
    }
    EXPECT_EQ(
        window->look(QStringLiteral("dialog-guest-account-refused"), log).join(u'\n').toStdString(),
        "");
    ASSERT_NO_FATAL_FAILURE(restartCloud());

    ASSERT_TRUE(input->tap(PopupGuestAccount::CREATE_TEXT));
    ASSERT_TRUE(input->waitFor(QStringLiteral("Account created")));
    EXPECT_EQ(manager()->userData->uid, uid);
    EXPECT_EQ(manager()->userData->email, QStringLiteral("kept@example.com"));
    EXPECT_EQ(manager()->userData->loginProvider, LOGIN_PROVIDER::EMAIL);
    EXPECT_FALSE(input->shows(PopupUserProfile::KEEP_PICTURES_TEXT));
    EXPECT_EQ(
        window->look(QStringLiteral("profile-after-guest-upgrade"), log).join(u'\n').toStdString(),
        "");

    // An e-mail account signs out without a warning, and back in as the
    // same user, its picture in My Art.
    ASSERT_TRUE(input->tap(QStringLiteral("Sign out")));
    ASSERT_TRUE(reaches(AppManager::LOGIN_SCREEN));
    ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("loginEmail"), "kept@example.com"));
    ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("loginPassword"), "password-2"));
    ASSERT_TRUE(input->tap(QStringLiteral("Sign in")));
    ASSERT_TRUE(waitFor([this] { return manager()->userData != nullptr; }));
    EXPECT_EQ(manager()->userData->uid, uid);
    ASSERT_TRUE(reaches(manager()->GetDefaultGenerationScreen()));
    ASSERT_TRUE(input->tap(QStringLiteral("My Art")));
    ASSERT_TRUE(reaches(AppManager::MY_ART_SCREEN));
    ASSERT_TRUE(waitFor([this] {
        const auto* art =
            qobject_cast<UIMyArtScreen*>(scenes->controller(AppManager::MY_ART_SCREEN));
        return art && !art->cards().isEmpty();
    }));
    EXPECT_EQ(window->problems(log, AppWindow::Warnings::OfQml).join(u'\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Routes, GuestKeepsPicturesTest, ::testing::Values(false), routeName);

} // namespace
} // namespace Tavelo::Testing
