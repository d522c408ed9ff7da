/*
 * Checks the rules the control models keep by themselves, with no window or QML: text limits,
 * value ranges, ignored taps and the address a picture gives out. Each test makes its own
 * controls, sets them through their setters and reads back what they kept, so the tests do not
 * depend on their order.
 */
#include "ui/UIButton.h"
#include "ui/UIDropdown.h"
#include "ui/UIPicture.h"
#include "ui/UIScrollView.h"
#include "ui/UISlider.h"
#include "ui/UITextInput.h"
#include "ui/UIToggle.h"

#include <gtest/gtest.h>

using namespace Tavelo;

namespace {

TEST(ControlModelTest, ATextInputCutsTextToItsCharacterLimit) {
    UITextInput input;
    input.setText("a prompt that is long");
    // Set after the text on purpose: a new limit has to cut what is already there, not only later
    // text.
    input.setCharacterLimit(8);
    EXPECT_EQ(input.text(), "a prompt");
    input.setText("0123456789");
    EXPECT_EQ(input.text(), "01234567");
    // Zero means no limit, so all ten characters stay.
    input.setCharacterLimit(0);
    input.setText("0123456789");
    EXPECT_EQ(input.text(), "0123456789");
}

TEST(ControlModelTest, ASliderKeepsItsValueInRangeAndWholeWhenAsked) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    // 30.6 rounds to 31, while 500 and -2 stop at the ends of their ranges. NAN compares false
    // with everything and could slip through a plain clamp; it has to end at the minimum.
    const Case cases[] = {
        {1, 150, true, 30.6f, 31}, {1, 150, true, 500, 150}, {1, 30, false, 7.25f, 7.25f},
        {0, 1, false, -2, 0},      {0, 1, false, NAN, 0},
    };
    for (const Case& c : cases) {
        UISlider slider;
        slider.setMinValue(c.min);
        slider.setMaxValue(c.max);
        slider.setWholeNumbers(c.whole);
        // Comes last, so that range and rounding are already in force for it.
        slider.setValue(c.set);
        EXPECT_EQ(slider.value(), c.expected) << c.set;
    }
    UISlider narrowed;
    narrowed.setMaxValue(10);
    narrowed.setValue(9);
    narrowed.setMaxValue(4); // a narrower range pulls the value in
    EXPECT_EQ(narrowed.value(), 4);
}

TEST(ControlModelTest, ControlsThatAreNotInteractableIgnoreTaps) {
    UIButton button;
    UIToggle toggle;
    int clicks = 0;
    QObject::connect(&button, &UIButton::clicked, [&] { ++clicks; });
    button.click();
    toggle.toggle();
    button.setInteractable(false);
    toggle.setInteractable(false);
    button.click();
    toggle.toggle();
    button.setInteractable(true);
    button.setVisible(false);
    button.click();
    // Three calls but one click: the second met a button that was not interactable, the third an
    // invisible one.
    EXPECT_EQ(clicks, 1);
    // On after the first toggle; had the second not been ignored, it would be off again.
    EXPECT_TRUE(toggle.isOn());
}

TEST(ControlModelTest, DropdownAndScrollPositionsStayWithinBounds) {
    UIDropdown dropdown;
    dropdown.setOptions({"Euler a", "DPM++ 2M Karras", "DDIM"});
    // Past the end of three options, so it lands on the last, index 2.
    dropdown.setValue(7);
    EXPECT_EQ(dropdown.value(), 2);
    // Fewer options pull the index in as well, from 2 to 0.
    dropdown.setOptions({"Euler a"});
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(dropdown.valueText(), "Euler a");

    UIScrollView scroll;
    scroll.setVerticalNormalizedPosition(1.7f);
    EXPECT_EQ(scroll.verticalNormalizedPosition(), 1.0f);
}

TEST(ControlModelTest, APictureShowsItsTextureThroughTheProviderAndChangesAddressWithIt) {
    UIPicture picture;
    picture.setUrl(QUrl("file:///tmp/cached.jpg"));
    EXPECT_EQ(picture.source(), QUrl("file:///tmp/cached.jpg"));
    QImage texture(4, 4, QImage::Format_RGBA8888);
    texture.fill(Qt::red);
    // From here the texture decides the source, although the file address is still set.
    picture.setTexture(texture);
    const QUrl first = picture.source();
    EXPECT_EQ(first.scheme(), "image");
    picture.setTexture(texture);
    EXPECT_NE(picture.source(), first); // QML reloads a replaced texture
    // The path starts with a slash, so field 0 is empty and field 1 is the id: "/7" gives "7".
    const QString id = picture.source().path().section('/', 1, 1);
    EXPECT_EQ(UIPicture::textureById(id.toULongLong()).pixelColor(0, 0), QColor(Qt::red));
}

} // namespace
