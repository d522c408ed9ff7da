#include "ui/AdjustParentWidth.h"

#include "platform/Engine.h"

#include <QQuickItem>

void AdjustParentWidth::componentComplete() {
    Tavelo::Engine::instance().onFrame(this, [this] { Update(); });
}

void AdjustParentWidth::Update() {
    QQuickItem* text = textComponent ? textComponent.data() : richTextComponent.data();
    if (!text || !parentRect)
        return;
    // A text item's implicit width is its preferred width.
    parentRect->setWidth(text->implicitWidth() + padding);
}
