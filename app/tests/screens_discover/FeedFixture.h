#pragma once

#include "community/discover/UIDiscoverScreen.h"
#include "support/GalleryFixture.h"

#include <QByteArray>
#include <QString>

namespace Tavelo::Testing {

// The feed on the real cloud with several users: an administrator (the only
// one who may publish), two further guests with their own pictures in the
// storage, and the app's signed-in guest.
class FeedFixture : public GalleryFixture {
protected:
    struct User {
        QString uid;
        QString name;
        QByteArray token;
        // Download links of the user's own picture and thumbnail; empty for
        // a user without pictures (the app's guest), whose artworks then
        // have no links.
        QString imageUrl;
        QString thumbnailUrl;
    };

    FeedFixture();

    // Servers up, the app's guest signed in, the other users made.
    void startFeed();

    // An artwork document of `owner`, newer for a higher `minute`, written
    // by the administrator; its id is "feed-<minute>" (two digits). The
    // keys in `without` are left out of the document.
    QString addArtwork(const User& owner, int minute, bool publish = true,
                       const QStringList& without = {});
    static QString artworkId(int minute);
    // Artworks taking turns between the three users, minutes 0 to count-1.
    void addPublished(int count);

    // The app signed in again, as the administrator.
    void signInAsAdmin();

    UIDiscoverScreen* openFeed();
    UIDiscoverScreen* feed() const;

    // The reply's JSON; a failed call fails the test.
    Json call(const QByteArray& method, const QString& path, const QByteArray& body,
              const QByteArray& token, int expectedStatus);

    User admin;
    User ann;
    User bob;
    User guest;
};

} // namespace Tavelo::Testing
