#pragma once

#include "platform/painting/PaintStep.h"

#include <deque>

namespace Tavelo {

// Undo and redo through whole strokes. A new step after an undo drops the
// steps that could have been redone. The oldest steps are forgotten once the
// history holds more than MAX_BYTES of saved pixels (always keeping the last).
class PaintHistory {
public:
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // Put the layer's pixels back; the painting shows it after render().
    void undo();
    void redo();

    void push(PaintStep step);
    void clear();

    std::size_t stepCount() const { return m_steps.size(); }

    static constexpr qsizetype MAX_BYTES = 64 * 1024 * 1024;

private:
    std::deque<PaintStep> m_steps;
    std::size_t m_done = 0; // steps applied; those after it can be redone
};

} // namespace Tavelo
