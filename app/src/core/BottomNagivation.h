#pragma once

#include "generation/JobQueue.h"
#include "ui/UIButton.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The bottom navigation bar: Discover, Create and My Art, the one of the
// current screen in the active colour, and Jobs, which opens the sheet of the
// user's jobs and carries a badge with the number not yet finished. It is
// built anew with every screen that shows it, so it colours itself once,
// when its screen starts.
class BottomNagivation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a screen")
    Q_PROPERTY(Tavelo::UIButton* discoverButton MEMBER discoverButton CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* generateButton MEMBER generateButton CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* myArtButton MEMBER myArtButton CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* jobsButton MEMBER jobsButton CONSTANT)
    Q_PROPERTY(Tavelo::JobQueue* jobs READ jobs CONSTANT)
public:
    explicit BottomNagivation(QObject* parent = nullptr);

    // Wires the three buttons and colours them after the active screen.
    void Start();

    UIButton* discoverButton;
    UIButton* generateButton;
    UIButton* myArtButton;
    UIButton* jobsButton;
    JobQueue* jobs() const;
    QString inactiveColor = QStringLiteral("#8696AB");
    // White: the brightest text on the dark bar, well apart from the grey.
    QString activeColor = QStringLiteral("#FFFFFF");

private:
    void colourButton(UIButton* button, bool active) const;
};

} // namespace Tavelo
