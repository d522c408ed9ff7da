/*
 * Tests small helpers for touch screens: the tapped quarter of a control, a container that follows
 * its text, a scroll view held still during a drag, and links handed to the system. Where items
 * are needed, make() builds them from QML text and named() finds them again, so make() has to come
 * first.
 */
#include "platform/RuntimeFixture.h"
#include "ui/AdjustParentWidth.h"
#include "ui/DetectButtonTapPosition.h"
#include "ui/DisableDrag.h"
#include "ui/LinkOpener.h"

#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

namespace Tavelo::Testing {
namespace {

class TouchHelpersTest : public RuntimeFixture {
protected:
    // Items made from QML text; the named ones are found by objectName.
    QQuickItem* make(const QByteArray& qml) {
        // Replaces the former root, so pointers from an earlier make() or named() are no longer
        // valid. QML that does not compile gives null and a test failure with the component's
        // error text.
        QQmlComponent component(&qmlEngine);
        component.setData("import QtQuick\n" + qml, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        return root.get();
    }
    QQuickItem* named(const char* name) const {
        const QString objectName = QString::fromLatin1(name);
        // findChild() searches only below the root, so the root's own name is compared first.
        return root->objectName() == objectName ? root.get()
                                                : root->findChild<QQuickItem*>(objectName);
    }

    QQmlEngine qmlEngine;
    // Declared after the engine so that the items are destroyed before the engine that made them.
    std::unique_ptr<QQuickItem> root;
};

TEST(TapQuarter, CentreAndMiddleLinesCountAsBottomAndLeft) {
    const QSizeF size(200, 100);
    struct Case {
        QPointF local; // from the top-left corner, y downwards
        int index;
    };
    // The quarters are 1 top left, 2 top right, 3 bottom left and 4 bottom right. On the middle
    // lines of the 200 by 100 area, x = 100 counts as left and y = 50 as bottom: {100, 25} gives
    // 1, {150, 50} gives 4 and the centre gives 3.
    for (const Case& c : {Case{{100, 50}, 3}, Case{{150, 25}, 2}, Case{{50, 25}, 1},
                          Case{{150, 75}, 4}, Case{{50, 75}, 3}, Case{{100, 25}, 1},
                          Case{{150, 50}, 4}, Case{{0, 0}, 1}, Case{{200, 100}, 4}}) {
        SCOPED_TRACE(testing::Message() << c.local.x() << "," << c.local.y());
        EXPECT_EQ(DetectButtonTapPosition::quarterIndex(c.local, size), c.index);
    }
}

TEST_F(TouchHelpersTest, TapIsMeasuredInTheTargetsOwnRectangle) {
    make(R"(Item { width: 400; height: 800
                Item { objectName: "picture"; x: 100; y: 300; width: 200; height: 100 } })");
    DetectButtonTapPosition detector;
    detector.setTargetButton(named("picture"));
    QList<int> raised;
    detector.OnPointerDownEvent.subscribe([&](int index) { raised << index; });
    // Less the picture's corner at 100, 300 this is {150, 20}, right and top, so 2. The next point
    // becomes {100, 50}, the exact centre, so 3.
    detector.OnPointerDown({250, 320}); // top right of the picture
    detector.OnPointerDown({200, 350}); // its centre
    EXPECT_EQ(raised, (QList<int>{2, 3}));
}

TEST_F(TouchHelpersTest, ContainerFollowsThePlainTextElseTheRichTextElseKeepsItsWidth) {
    make(R"(Item {
                Rectangle { objectName: "box"; width: 10; anchors.left: parent.left }
                Text { objectName: "plain"; text: "Short" }
                Text { objectName: "rich"; text: "<b>A much longer rich label</b>"; textFormat: Text.RichText } })");
    const qreal plain = named("plain")->implicitWidth();
    const qreal rich = named("rich")->implicitWidth();
    // With equal widths the "both" case could not tell which text was used.
    ASSERT_NE(plain, rich);
    struct Case {
        const char* what;
        bool withPlain, withRich;
        qreal width;
    };
    for (const Case& c : {Case{"neither", false, false, 10}, Case{"rich", false, true, rich + 8},
                          Case{"both", true, true, plain + 8}}) {
        SCOPED_TRACE(c.what);
        // All rounds share the one box, and "neither" expects the untouched width of 10.
        named("box")->setWidth(10);
        AdjustParentWidth adjust;
        adjust.parentRect = named("box");
        adjust.textComponent = c.withPlain ? named("plain") : nullptr;
        adjust.richTextComponent = c.withRich ? named("rich") : nullptr;
        adjust.padding = 8;
        adjust.Update();
        EXPECT_EQ(named("box")->width(), c.width);
    }
}

TEST_F(TouchHelpersTest, DraggingAControlHoldsTheNearestScrollViewUnlessSwitchedOff) {
    make(R"(Flickable { objectName: "outer"; width: 100; height: 100
                Flickable { objectName: "inner"; Item { Item { objectName: "slider" } } } })");
    DisableDrag drag;
    drag.setTarget(named("slider"));
    drag.Start();
    // Two scroll views enclose the slider; Start() must pick the inner one, and the outer one
    // stays interactive during the drag.
    ASSERT_EQ(drag.scrollRect(), named("inner"));
    drag.OnBeginDrag();
    EXPECT_FALSE(named("inner")->property("interactive").toBool());
    EXPECT_TRUE(named("outer")->property("interactive").toBool());
    drag.OnEndDrag();
    EXPECT_TRUE(named("inner")->property("interactive").toBool());

    drag.disableScrollOnDrag = false;
    drag.OnBeginDrag();
    EXPECT_TRUE(named("inner")->property("interactive").toBool());
}

class LinkRecorder : public QObject {
    Q_OBJECT
public slots:
    // Has to be a slot, since QDesktopServices calls the handler by its method name.
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

TEST_F(TouchHelpersTest, LinkGoesToTheSystemsHandlerForItsScheme) {
    LinkRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    LinkOpener().OpenLink("https://example.org/terms?x=1");
    // The handler is global, so it is removed while the recorder still exists; later https links
    // would otherwise be sent to a destroyed object.
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl("https://example.org/terms?x=1")});
}

} // namespace
} // namespace Tavelo::Testing

#include "TouchHelpersTest.moc"
