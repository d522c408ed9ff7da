/*
 * Carries a scroll position from one visit to the next through the preference store. Enabling
 * starts a routine that applies the stored offset to scrollRect, after first replacing it when the
 * artwork count has changed. Disabling stops that routine and writes the current position.
 */
#include "screens/gallery/ScrollSaver.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"

namespace Tavelo {

ScrollSaver::ScrollSaver(QObject* parent)
    : QObject(parent) {}

void ScrollSaver::setEnabled(bool enabled) {
    // Repeating the current value does nothing, so disabling a saver that was not enabled writes
    // nothing.
    if (std::exchange(m_enabled, enabled) == enabled)
        return;
    if (enabled) {
        Engine::instance().startRoutine(this, RestoreAtEndOfFrame());
    } else {
        // A restore still waiting for the end of the frame must not move the view after this.
        Engine::instance().stopRoutines(this);
        SaveScrollOffset();
    }
}

Routine ScrollSaver::RestoreAtEndOfFrame() {
    co_await EndOfFrame{};
    PreferenceStore& store = PreferenceStore::instance();
    const int count = currentCount();
    // With 12 stored and 13 now, offset 1 is written before the restore below reads it.
    if (isResetOnAddMyArtwork && store.getInt(countKey(), 0) != count) {
        store.setFloat(ScrollViewOffsetKey, 1);
        store.setInt(countKey(), count);
        store.save();
    }
    RestoreScrollOffset();
}

void ScrollSaver::RestoreScrollOffset() {
    const float savedOffset = PreferenceStore::instance().getFloat(ScrollViewOffsetKey, 0);
    Log::info(QStringLiteral("RestoreScrollOffset: savedOffset: ") + QString::number(savedOffset),
              Log::ui());
    if (scrollRect)
        scrollRect->setVerticalNormalizedPosition(savedOffset);
}

void ScrollSaver::SaveScrollOffset() {
    if (!scrollRect)
        return;
    const float position = scrollRect->verticalNormalizedPosition();
    Log::info(QStringLiteral("SaveScrollOffset: scrollRect.verticalNormalizedPosition: ") +
                  QString::number(position),
              Log::ui());
    PreferenceStore& store = PreferenceStore::instance();
    store.setFloat(ScrollViewOffsetKey, position);
    // Kept with the offset, so the next enable compares against the count this position belonged
    // to.
    if (isResetOnAddMyArtwork)
        store.setInt(countKey(), currentCount());
    store.save();
}

void ScrollSaver::Reset() {
    PreferenceStore& store = PreferenceStore::instance();
    store.setFloat(ScrollViewOffsetKey, 1);
    store.save();
    if (scrollRect)
        scrollRect->setVerticalNormalizedPosition(1);
}

} // namespace Tavelo
