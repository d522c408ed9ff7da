/*
 * Makes the four buttons of the bar and turns clicks on three of them into a state change followed
 * by a scene load. The constructor only creates and labels them; Start connects the clicks and
 * sets the colours. Start should run once per bar, since a second call would connect the handlers
 * again and one click would navigate twice.
 */
#include "core/BottomNagivation.h"

#include "core/AppManager.h"
#include "platform/SceneManager.h"
#include "ui/UIButton.h"

#include <QColor>

namespace Tavelo {

namespace {

// Every action changes the state first and goes on only when that succeeds.
void navigate(AppManager::State state, const std::function<QString()>& target) {
    AppManager* manager = AppManager::instance();
    // The target is a function so that the scene name is worked out only after the new state is in
    // place; a refused state change never asks for it.
    if (manager && manager->SetState(state))
        manager->LoadScene(target());
}

} // namespace

BottomNagivation::BottomNagivation(QObject* parent)
    : QObject(parent)
    , discoverButton(new UIButton(this))
    , generateButton(new UIButton(this))
    , myArtButton(new UIButton(this))
    , jobsButton(new UIButton(this)) {
    discoverButton->setText(QStringLiteral("Discover"));
    generateButton->setText(QStringLiteral("Create"));
    myArtButton->setText(QStringLiteral("My Art"));
    jobsButton->setText(QStringLiteral("Jobs"));
}

void BottomNagivation::setJobs(QObject* jobs) {
    // Stores the new object and compares the old one with it, so setting the same object twice
    // signals once.
    if (std::exchange(m_jobs, jobs) != jobs)
        emit jobsChanged();
}

void BottomNagivation::Start() {
    using State = AppManager::State;
    connect(discoverButton, &UIButton::clicked, this,
            [] { navigate(State::BROWSING, [] { return AppManager::DISCOVER_SCREEN; }); });
    connect(generateButton, &UIButton::clicked, this, [] {
        navigate(State::INPUT_PROMPT,
                 [] { return AppManager::instance()->GetDefaultGenerationScreen(); });
    });
    connect(myArtButton, &UIButton::clicked, this,
            [] { navigate(State::BROWSING, [] { return AppManager::MY_ART_SCREEN; }); });

    const QString active = SceneManager::instance().activeSceneName();
    colourButton(discoverButton, active == AppManager::DISCOVER_SCREEN);
    // Matches by prefix and without regard to case, so every scene whose name begins with
    // "GenerateScreen" lights this button.
    colourButton(generateButton, active.toLower().startsWith(QStringLiteral("generatescreen")));
    colourButton(myArtButton, active == AppManager::MY_ART_SCREEN);
    colourButton(jobsButton, false);
}

// The button's icon and label take their colour from the button.
void BottomNagivation::colourButton(UIButton* button, bool active) const {
    button->setColor(QColor::fromString(active ? activeColor : inactiveColor));
}

} // namespace Tavelo
