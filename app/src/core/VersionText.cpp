/*
 * Creates the version label as a child object and, on Start(), joins the MUREVA_VERSION literal to
 * its prefix.
 */
#include "core/VersionText.h"

#include "ui/UILabel.h"

namespace Tavelo {

VersionText::VersionText(QObject* parent)
    : QObject(parent)
    , versionText(new UILabel(this)) {}

void VersionText::Start() {
    versionText->setText(QStringLiteral("Ver " MUREVA_VERSION));
}

} // namespace Tavelo
