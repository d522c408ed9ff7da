/*
 * Keeps strokes in a deque split by m_done: steps before it are on the layer, steps from it on
 * have been undone. Undo and redo move that index by one and restore the step it passes.
 */
#include "platform/painting/PaintHistory.h"

#include <numeric>

namespace Tavelo {

void PaintHistory::undo() {
    if (!canUndo())
        return;
    // With three steps applied, undo restores index 2 and leaves m_done at 2, which is the index
    // redo takes next.
    m_steps[--m_done].restoreBefore();
}

void PaintHistory::redo() {
    if (!canRedo())
        return;
    m_steps[m_done++].restoreAfter();
}

void PaintHistory::push(PaintStep step) {
    if (step.isEmpty())
        return;
    m_steps.erase(m_steps.begin() + qsizetype(m_done), m_steps.end());
    m_steps.push_back(std::move(step));
    qsizetype total =
        std::accumulate(m_steps.begin(), m_steps.end(), qsizetype(0),
                        [](qsizetype sum, const PaintStep& s) { return sum + s.bytes(); });
    // A full tile costs 16 KiB before and 16 KiB after, so the limit holds 2048 of them.
    while (m_steps.size() > 1 && total > MAX_BYTES) {
        total -= m_steps.front().bytes();
        m_steps.pop_front();
    }
    // The pushed stroke is already painted and the undone steps are gone, so every step left
    // counts as applied.
    m_done = m_steps.size();
}

void PaintHistory::clear() {
    m_steps.clear();
    m_done = 0;
}

} // namespace Tavelo
