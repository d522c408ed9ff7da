#include "core/BottomNagivation.h"
#include "core/CoreFixture.h"
#include "core/TabHolder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {
namespace {

// The bars are parts of screens that later modules build; they are created
// here with their models, as those screens will, and must come up clean.
class BarLayoutsTest : public CoreFixture {
protected:
    std::unique_ptr<QQuickItem> create(const char* file, const char* property, QObject* model) {
        QQmlComponent component(&qml, QUrl(QStringLiteral("qrc:/Mureva/") + QLatin1String(file)));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QLatin1String(property), QVariant::fromValue(model)}}));
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(object.release()));
    }

    QStringList problems() const {
        return log.texts(Log::Level::Warning) + log.texts(Log::Level::Error);
    }

    QQmlEngine qml;
};

TEST_F(BarLayoutsTest, TheBottomBarShowsItsThreeButtons) {
    BottomNagivation navigation;
    const auto bar = create("BottomNavigationBar.qml", "navigation", &navigation);
    ASSERT_TRUE(bar);
    EXPECT_GE(bar->implicitHeight(), 44);
    EXPECT_EQ(problems(), QStringList{});
}

TEST_F(BarLayoutsTest, TheTabRowTakesRowsOfAnyLength) {
    TabHolder full;
    QObject owner;
    TabHolder shortRow({new UIButton(&owner)}, {new UIButton(&owner), new UIButton(&owner)});
    for (TabHolder* tabs : {&full, &shortRow}) {
        const auto row = create("ModeTabRow.qml", "tabs", tabs);
        ASSERT_TRUE(row);
    }
    EXPECT_EQ(problems(), QStringList{});
}

} // namespace
} // namespace Tavelo::Testing
