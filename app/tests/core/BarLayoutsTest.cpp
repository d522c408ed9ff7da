#include "core/BottomNagivation.h"
#include "core/CoreFixture.h"
#include "core/TabHolder.h"
#include "support/AppWindow.h"

#include <QQuickItem>
#include <vector>

namespace Tavelo::Testing {
namespace {

// The bars are parts of screens that later modules build; they are created
// here with their models, as those screens will, placed across the window
// as the screens place them, and must come up clean.
class BarLayoutsTest : public CoreFixture {
protected:
    // Nothing here talks to a server, so every warning is a fault.
    QStringList look(const QString& shot) {
        return appWindow.look(shot, log, AppWindow::Warnings::All);
    }

    void placeAcross(QQuickItem& bar, qreal y) {
        bar.setWidth(appWindow.window()->width());
        bar.setHeight(bar.implicitHeight());
        bar.setY(y);
    }

    AppWindow appWindow{*engine, scenes};
};

TEST_F(BarLayoutsTest, TheBottomBarShowsItsThreeButtons) {
    BottomNagivation navigation;
    const auto bar = appWindow.create("BottomNavigationBar.qml", "navigation", &navigation);
    ASSERT_TRUE(bar);
    EXPECT_GE(bar->implicitHeight(), 44);
    placeAcross(*bar, appWindow.window()->height() - bar->implicitHeight());
    EXPECT_EQ(look(QStringLiteral("bottom-bar")), QStringList{});
}

TEST_F(BarLayoutsTest, TheTabRowTakesRowsOfAnyLength) {
    TabHolder full;
    QObject owner;
    TabHolder shortRow({new UIButton(&owner)}, {new UIButton(&owner), new UIButton(&owner)});
    std::vector<std::unique_ptr<QQuickItem>> rows;
    for (TabHolder* tabs : {&full, &shortRow}) {
        rows.push_back(appWindow.create("ModeTabRow.qml", "tabs", tabs));
        ASSERT_TRUE(rows.back());
        placeAcross(*rows.back(), (rows.size() - 1) * 2 * rows.back()->implicitHeight());
    }
    EXPECT_EQ(look(QStringLiteral("tab-rows")), QStringList{});
}

} // namespace
} // namespace Tavelo::Testing
