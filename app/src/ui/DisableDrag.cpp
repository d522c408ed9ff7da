/*
 * Walks up parentItem() from the target to the first item inheriting QQuickFlickable and toggles
 * its interactive property around a drag; without such an ancestor both drag calls do nothing.
 */
#include "ui/DisableDrag.h"

#include <QQuickItem>

namespace Tavelo {

void DisableDrag::Start() {
    m_scrollRect = nullptr;
    for (QQuickItem* item = m_target ? m_target->parentItem() : nullptr; item;
         item = item->parentItem()) {
        if (item->inherits("QQuickFlickable")) {
            m_scrollRect = item;
            return;
        }
    }
}

void DisableDrag::OnBeginDrag() {
    setScrolling(false);
}

void DisableDrag::OnEndDrag() {
    setScrolling(true);
}

void DisableDrag::setScrolling(bool on) {
    if (disableScrollOnDrag && m_scrollRect)
        m_scrollRect->setProperty("interactive", on);
}

} // namespace Tavelo
