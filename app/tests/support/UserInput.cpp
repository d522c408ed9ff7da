/*
 * Drives the app's window with mouse, key, wheel and gesture events, and lets frames run after
 * each input. A tap by key waits for the item and passes it to the tap by item, which scrolls it
 * into view and presses at the centre of the part that shows. Events go to the window and not to
 * the item, so whatever lies on top at that point receives them, as with a real user.
 */
#include "support/UserInput.h"

#include "platform/ItemLocator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace Tavelo::Testing {

namespace {

// In eighths of a degree, the unit of QWheelEvent: 15 degrees, the usual notch of a mouse wheel.
constexpr int WHEEL_NOTCH = 120;
// Ends the search for an item that no amount of scrolling brings into view.
constexpr int SCROLL_TURNS_LIMIT = 40;
constexpr int PRESS_MS = 40;
constexpr int REACH_LIMIT_MS = 5000;
// A frame and a little more, so that what a tap scheduled for the end of the
// frame has happened.
constexpr int AFTER_INPUT_MS = 60;

// The nearest Flickable above the item, or null. Matching by class name also finds types derived
// from it, such as ListView, and needs no private Qt header.
QQuickItem* enclosingFlickable(const QQuickItem* item) {
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem())
        if (above->inherits("QQuickFlickable"))
            return above;
    return nullptr;
}

// Asks for the centre of the whole item, not just any part of it: of an item 100 high with only
// its top 40 showing, the centre at 50 is hidden, so this is false.
bool centreShows(const QQuickItem* item) {
    const QRectF whole = ItemLocator::sceneRect(item);
    return ItemLocator::visibleSceneRect(item).contains(whole.center());
}

// What shows, for a failure message: every objectName and text.
void shownKeys(const QQuickItem* item, QStringList& keys) {
    // Leaves out everything below as well, since children of a hidden or fully transparent item do
    // not show either.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (!item->objectName().isEmpty())
        keys << item->objectName();
    const QString text = item->property("text").toString();
    if (!text.isEmpty() && text.front().isLetterOrNumber())
        keys << '"' + text.left(40) + '"';
    for (const QQuickItem* child : item->childItems())
        shownKeys(child, keys);
}

} // namespace

QQuickItem* UserInput::find(const QString& key) const {
    return m_window.window() ? ItemLocator::find(m_window.window()->contentItem(), key) : nullptr;
}

bool UserInput::waitFor(const QString& key, int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    // Looks before it checks the time, so a key that shows already succeeds even with a limit of
    // 0.
    while (!shows(key)) {
        if (waited.elapsed() > milliseconds)
            return false;
        m_window.settle(20);
    }
    return true;
}

bool UserInput::tap(const QString& key) {
    // A screen or dialog may still be on its way in (loading, growing from
    // nothing): a user waits for it too.
    QElapsedTimer waited;
    waited.start();
    QQuickItem* item = find(key);
    // An item out of view is good enough if a Flickable holds it, as scrollIntoView() can fetch
    // it. The item is looked up anew after each settle because the frames in between may have
    // destroyed it.
    while (!(item && (centreShows(item) || enclosingFlickable(item))) &&
           waited.elapsed() < REACH_LIMIT_MS) {
        m_window.settle(20);
        item = find(key);
    }
    if (!item) {
        QStringList keys;
        shownKeys(m_window.window()->contentItem(), keys);
        ADD_FAILURE() << "nothing to tap shows as \"" << key.toStdString()
                      << "\"; what shows: " << keys.join(u' ').toStdString();
        return false;
    }
    return tap(item);
}

bool UserInput::tap(QQuickItem* item) {
    if (!scrollIntoView(item)) {
        ADD_FAILURE() << "cannot scroll into view: " << item->metaObject()->className() << " '"
                      << item->objectName().toStdString() << "'";
        return false;
    }
    // Only the point is used from here on: the tap may destroy the item.
    tapAt(centre(item));
    return true;
}

void UserInput::tapAt(QPointF point) {
    QQuickWindow* window = m_window.window();
    QTest::mousePress(window, Qt::LeftButton, {}, point.toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, {}, point.toPoint(), PRESS_MS);
    m_window.settle(AFTER_INPUT_MS);
}

void UserInput::doubleTapAt(QPointF point) {
    QQuickWindow* window = m_window.window();
    for (int tap = 0; tap < 2; ++tap) {
        QTest::mousePress(window, Qt::LeftButton, {}, point.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, {}, point.toPoint(), PRESS_MS);
    }
    m_window.settle(AFTER_INPUT_MS);
}

void UserInput::type(const QString& text) {
    // The character travels as the text of the event and the key code stays Key_unknown, so this
    // fills text fields but does not trigger handlers that look for a certain key.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, m_window.window(), Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    m_window.settle(AFTER_INPUT_MS);
}

void UserInput::drag(QPointF from, QPointF to, int steps) {
    QQuickWindow* window = m_window.window();
    QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
    // Starts at 1 because the press was already at `from`, and the last step lands exactly on
    // `to`: from x 0 to 120 in 12 steps the moves go to 10, 20 and so on up to 120, 10 ms apart.
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(window, (from + (to - from) * step / steps).toPoint(), PRESS_MS / 4);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint(), PRESS_MS);
    m_window.settle(AFTER_INPUT_MS);
}

void UserInput::wheelAt(QPointF point, int notches, Qt::KeyboardModifiers keys) {
    // Carries an angle and no pixel distance, as a plain mouse wheel does: -2 notches give -240,
    // towards the user.
    QWheelEvent wheel(point, m_window.window()->mapToGlobal(point), QPoint(),
                      QPoint(0, notches * WHEEL_NOTCH), Qt::NoButton, keys, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(m_window.window(), &wheel);
    m_window.settle(AFTER_INPUT_MS);
}

void UserInput::pinchAt(QPointF point, qreal scale, int steps) {
    // Static, so that the device pointer in the events stays valid after this call and repeated
    // pinches come from the same device.
    static const QPointingDevice touchpad(
        QStringLiteral("test touchpad"), 1001, QInputDevice::DeviceType::TouchPad,
        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 2, 0);
    QQuickWindow* window = m_window.window();
    const QPointF global = window->mapToGlobal(point);
    const auto send = [&](Qt::NativeGestureType type, qreal value) {
        QNativeGestureEvent gesture(type, &touchpad, 2, point, point, global, value, QPointF());
        QCoreApplication::sendEvent(window, &gesture);
    };
    send(Qt::BeginNativeGesture, 0);
    // A zoom gesture's value is the change of scale since its last event.
    const qreal step = std::pow(scale, 1.0 / steps);
    // Equal factors multiply up to `scale`: 2 in 4 steps is about 1.189 a step, sent as 0.189 four
    // times. Both `scale` and `steps` must be above zero.
    for (int i = 0; i < steps; ++i)
        send(Qt::ZoomNativeGesture, step - 1);
    send(Qt::EndNativeGesture, 0);
    m_window.settle(AFTER_INPUT_MS);
}

bool UserInput::scrollIntoView(QQuickItem* item) {
    // One notch at a time, measuring again after each, because how far a notch moves the content
    // is up to the list.
    for (int turn = 0; turn < SCROLL_TURNS_LIMIT && !centreShows(item); ++turn) {
        QQuickItem* list = enclosingFlickable(item);
        if (!list)
            return false;
        // The middle of the part of the list that shows, so the wheel lands on it even when the
        // list is partly cut off.
        const QPointF over = ItemLocator::visibleSceneRect(list).center();
        const QPointF target = ItemLocator::sceneRect(item).center();
        // Sideways only when the width overflows and the height does not; a list that overflows
        // both ways is turned vertically.
        const bool sideways = list->property("contentWidth").toReal() > list->width() &&
                              list->property("contentHeight").toReal() <= list->height();
        // A notch towards the item: the content moves the other way.
        const QPoint notch = sideways
                                 ? QPoint(target.x() > over.x() ? -WHEEL_NOTCH : WHEEL_NOTCH, 0)
                                 : QPoint(0, target.y() > over.y() ? -WHEEL_NOTCH : WHEEL_NOTCH);
        QWheelEvent wheel(over, m_window.window()->mapToGlobal(over), QPoint(), notch, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window.window(), &wheel);
        QElapsedTimer moving;
        moving.start();
        // Settles once before asking, since the list may start to move only with the next frame.
        // Measuring while it still moves would add notches and overshoot; the 2 seconds bound a
        // list that does not come to rest.
        do
            m_window.settle(20);
        while (list->property("moving").toBool() && moving.elapsed() < 2000);
    }
    return centreShows(item);
}

QPointF UserInput::centre(const QQuickItem* item) {
    // May differ from the item's own centre: if the top 60 of an item 100 high show, the tap goes
    // to 30, not 50.
    return ItemLocator::visibleSceneRect(item).center();
}

} // namespace Tavelo::Testing
