/*
 * Checks how an AppManager starts, how it logs its state changes, what becomes of a second
 * instance, and which picture size belongs to each shape. The tests create managers with plain new
 * and read the captured log lines to see what a call has written. Only the second-instance test
 * has to run deferred deletions itself, because it looks at the outcome of one.
 */
#include "core/AppManager.h"
#include "core/CoreFixture.h"

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

class AppManagerStateTest : public CoreFixture {};

TEST_F(AppManagerStateTest, StartsInLoginWithoutATransitionLine) {
    auto* manager = new AppManager;
    EXPECT_EQ(AppManager::instance(), manager);
    EXPECT_EQ(manager->state(), State::LOGIN);
    EXPECT_FALSE(manager->initialized());
    EXPECT_EQ(manager->maxPromptHistory, 20);
    EXPECT_EQ(manager->createImageStatus, QStringLiteral(""));
    EXPECT_FALSE(manager->createImageStatus.isNull());
    EXPECT_TRUE(scenes->survives(manager));
    // The filter has to use the log line's own spelling; with any other, this check would pass
    // even if a line had been written.
    EXPECT_TRUE(log.texts(Log::Level::Info).filter(QStringLiteral("transistion")).isEmpty());
}

TEST_F(AppManagerStateTest, EveryTransitionIsLoggedByNameAndAccepted) {
    auto* manager = new AppManager;
    EXPECT_TRUE(manager->SetState(State::BROWSING));
    // Setting the state it already has is accepted and logged too, so four calls must give four
    // lines.
    EXPECT_TRUE(manager->SetState(State::BROWSING));
    EXPECT_TRUE(manager->SetState(State::CREATE_IMAGE_ERROR));
    EXPECT_TRUE(manager->SetState(State::LOADING));
    EXPECT_EQ(manager->state(), State::LOADING);
    EXPECT_EQ(
        log.texts(Log::Level::Info).filter(QStringLiteral("transistion")),
        (QStringList{
            QStringLiteral("AppManager.state transistion from LOGIN to BROWSING"),
            QStringLiteral("AppManager.state transistion from BROWSING to BROWSING"),
            QStringLiteral("AppManager.state transistion from BROWSING to CREATE_IMAGE_ERROR"),
            QStringLiteral("AppManager.state transistion from CREATE_IMAGE_ERROR to LOADING"),
        }));
}

TEST_F(AppManagerStateTest, ASecondManagerRemovesItselfAndLeavesTheFirstAsItWas) {
    auto* first = new AppManager;
    first->SetState(State::EDITING_IMAGE);
    first->createImageProgress = 40;
    const int routinesOfFirst = engine->routineCount();

    // A QPointer becomes null when its object is destroyed, which lets the test see the removal
    // without touching a dead object.
    QPointer<AppManager> second = new AppManager;
    EXPECT_EQ(AppManager::instance(), first);
    // An unchanged count shows that the second manager left no routine of its own running.
    EXPECT_EQ(engine->routineCount(), routinesOfFirst);
    runDeferredDeletes();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(AppManager::instance(), first);
    EXPECT_EQ(first->state(), State::EDITING_IMAGE);
    EXPECT_EQ(first->createImageProgress, 40);
}

TEST_F(AppManagerStateTest, PictureShapes) {
    using ImageSize = AppManager::ImageSize;
    // The last two rows cast the plain numbers 3 and -1 and expect the square size, 512 by 512.
    const struct {
        ImageSize size;
        QSizeF expected;
    } cases[] = {
        {ImageSize::SIZE_SQUARE, {512, 512}},
        {ImageSize::SIZE_PORTRAIT, {512, 828}},
        {ImageSize::SIZE_LANDSCAPE, {828, 512}},
        {ImageSize(3), {512, 512}},
        {ImageSize(-1), {512, 512}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppManager::getImageSize(c.size), c.expected) << int(c.size);
}

} // namespace
} // namespace Tavelo::Testing
