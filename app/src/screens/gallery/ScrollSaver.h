#pragma once

#include "platform/Routine.h"
#include "ui/UIScrollView.h"

#include <QObject>
#include <QString>
#include <functional>

namespace Tavelo {

// Remembers a screen's vertical scroll position (1 top, 0 bottom) in the
// preference store under ScrollViewOffsetKey: enabling restores it at the end
// of that frame, disabling saves it. With isResetOnAddMyArtwork, a change in
// the number of stored artworks since the last save brings the view back to
// the top instead (stored under the key + "_artworkCount").
class ScrollSaver : public QObject {
    Q_OBJECT
public:
    explicit ScrollSaver(QObject* parent = nullptr);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    void SaveScrollOffset();
    void RestoreScrollOffset();
    // Scrolls to the top and remembers it.
    void Reset();

    UIScrollView* scrollRect = nullptr;
    bool isResetOnAddMyArtwork = false;
    QString ScrollViewOffsetKey = QStringLiteral("ScrollViewOffset");
    // How many artworks there are now; the screen says where they are.
    std::function<int()> artworkCount;

private:
    Routine RestoreAtEndOfFrame();
    QString countKey() const { return ScrollViewOffsetKey + QStringLiteral("_artworkCount"); }
    int currentCount() const { return artworkCount ? artworkCount() : 0; }

    bool m_enabled = false;
};

} // namespace Tavelo
