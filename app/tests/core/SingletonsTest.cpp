/*
 * Three small subclasses, one for each singleton base, show which object `Instance()` answers with
 * and what becomes of a second one. The first base finds a component or makes it, the persistent
 * one claims its place on construction, and the asset base makes nothing. Deletions of surplus
 * components are deferred, so the tests run them by hand before looking at the pointers.
 */
#include "core/Singletons.h"

#include "core/CoreFixture.h"

namespace Tavelo::Testing {

class SharedTool : public SingletonComponent<SharedTool> {
    Q_OBJECT
public:
    explicit SharedTool(QObject* parent = nullptr)
        : SingletonComponent(parent) {}
};

class Holder : public SingletonPersistComponent<Holder> {
    Q_OBJECT
public:
    explicit Holder(QObject* parent = nullptr)
        : SingletonPersistComponent(parent) {}
    int value = 0;
};

class Settings : public SingletonAsset<Settings> {
    Q_OBJECT
public:
    explicit Settings(QObject* parent = nullptr)
        : SingletonAsset(parent) {}
};

namespace {

class SingletonsTest : public CoreFixture {};

TEST_F(SingletonsTest, AComponentIsFoundOrMadeAndKept) {
    QObject screen;
    auto* existing = new SharedTool(&screen);
    EXPECT_EQ(SharedTool::Instance(), existing);
    EXPECT_TRUE(existing->CheckInstance());
    // A `QPointer` turns null when its object is deleted, so the surplus tool can still be checked
    // afterwards.
    QPointer<SharedTool> other = new SharedTool(&screen);
    EXPECT_FALSE(other->CheckInstance());
    runDeferredDeletes();
    EXPECT_TRUE(other.isNull());

    // With no tool left alive, the next `Instance()` has to make one. Deleting a child also takes
    // it off `screen`, which therefore won't delete it again.
    delete existing;
    SharedTool* made = SharedTool::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectName(), QStringLiteral("Tavelo::Testing::SharedTool"));
    EXPECT_TRUE(scenes->survives(made));
    EXPECT_EQ(SharedTool::Instance(), made);
}

TEST_F(SingletonsTest, APersistentComponentClaimsAtCreationAndALaterOneGoes) {
    QObject screen;
    auto* first = new Holder(&screen);
    first->value = 7;
    EXPECT_TRUE(scenes->survives(first));
    QPointer<Holder> second = new Holder(&screen);
    EXPECT_EQ(Holder::Instance(), first);
    runDeferredDeletes();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(Holder::Instance()->value, 7);
}

TEST_F(SingletonsTest, AnAssetIsTheFirstLoadedOneOrNone) {
    EXPECT_EQ(Settings::Instance(), nullptr);
    auto first = std::make_unique<Settings>();
    Settings second;
    EXPECT_EQ(Settings::Instance(), first.get());
    // `second` is still alive here, so the answer must pass to it.
    first.reset();
    EXPECT_EQ(Settings::Instance(), &second);
}

} // namespace
} // namespace Tavelo::Testing

#include "SingletonsTest.moc"
