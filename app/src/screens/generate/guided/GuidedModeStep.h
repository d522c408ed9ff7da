#pragma once

#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

#include <QStringList>
#include <functional>

namespace Tavelo {

// One panel of a guided theme: its counter, title and a line of help, the
// parts of the generation form it shows, and Back and Next. What the two
// buttons do is set by the guided screen each time the panel is shown.
class GuidedModeStep : public Tavelo::UIView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Step panels are owned by the guided screen")
    Q_PROPERTY(Tavelo::UILabel* textStep MEMBER textStep CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textTitle MEMBER textTitle CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textHint MEMBER textHint CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonNext MEMBER buttonNext CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonBack MEMBER buttonBack CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textButtonNextText MEMBER textButtonNextText CONSTANT)
    // Why Next is off, while it is.
    Q_PROPERTY(Tavelo::UILabel* textNextBlocked MEMBER textNextBlocked CONSTANT)
    Q_PROPERTY(QStringList sections MEMBER sections CONSTANT)
public:
    using OnButtonNext = std::function<void()>;
    using OnButtonBack = std::function<void()>;

    // The parts of the form a panel can show, in the order they appear.
    static inline const QString PICTURE = QStringLiteral("picture");
    static inline const QString INPAINT_PICTURE = QStringLiteral("inpaintPicture");
    static inline const QString STYLE = QStringLiteral("style");
    static inline const QString PROMPT = QStringLiteral("prompt");
    static inline const QString TAGS = QStringLiteral("tags");
    static inline const QString SHAPE = QStringLiteral("shape");
    static inline const QString SETTINGS = QStringLiteral("settings");

    GuidedModeStep(const QString& title, const QString& hint, QStringList sections,
                   QObject* parent);

    // Whether the panel shows the picture the theme starts from.
    bool showsPicture() const;
    // Next takes taps only with that picture; otherwise the reason shows.
    void requirePicture(bool present);

    UILabel* textStep;
    UILabel* textTitle;
    UILabel* textHint;
    UIButton* buttonNext;
    UIButton* buttonBack;
    UILabel* textButtonNextText;
    UILabel* textNextBlocked;
    QStringList sections;
    // Each assignment replaces the previous handler.
    OnButtonNext onButtonNext;
    OnButtonBack onButtonBack;
};

} // namespace Tavelo
