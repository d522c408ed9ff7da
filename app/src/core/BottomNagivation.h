#pragma once

#include "ui/UIButton.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The bottom navigation bar: Discover, Create and My Art, the one of the
// current screen in the active colour, and Jobs, whose badge shows the
// number of jobs not yet finished. What Jobs opens and counts is given by
// the screen that holds the bar (the jobs sheet lives above this floor). It
// is built anew with every screen that shows it, so it colours itself once,
// when its screen starts.
class BottomNagivation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a screen")
    Q_PROPERTY(Tavelo::UIButton* discoverButton MEMBER discoverButton CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* generateButton MEMBER generateButton CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* myArtButton MEMBER myArtButton CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* jobsButton MEMBER jobsButton CONSTANT)
    // Anything with an int property "unfinishedCount"; none shows no badge.
    Q_PROPERTY(QObject* jobs READ jobs NOTIFY jobsChanged)
public:
    explicit BottomNagivation(QObject* parent = nullptr);

    // Wires the three navigation buttons and colours them after the active
    // screen.
    void Start();

    UIButton* discoverButton;
    UIButton* generateButton;
    UIButton* myArtButton;
    UIButton* jobsButton;
    QObject* jobs() const { return m_jobs; }
    void setJobs(QObject* jobs);
    QString inactiveColor = QStringLiteral("#8696AB");
    // White: the brightest text on the dark bar, well apart from the grey.
    QString activeColor = QStringLiteral("#FFFFFF");

signals:
    void jobsChanged();

private:
    void colourButton(UIButton* button, bool active) const;

    QPointer<QObject> m_jobs;
};

} // namespace Tavelo
