#pragma once

#include "generation/Artwork.h"
#include "generation/RequestType.h"
#include "platform/Routine.h"
#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Tavelo {

class UINotifications;

// The full generation settings of one artwork, with copying the prompt or the
// tags and regenerating from them. Catalog entries an old artwork names but
// the catalog no longer has are shown by their id.
class PopupImageInfo : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupImageInfoController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UILabel* reqTypeText MEMBER reqTypeText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* authorText MEMBER authorText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* promptText MEMBER promptText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* tagText MEMBER tagText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* modelText MEMBER modelText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* networkText MEMBER networkText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* samplerText MEMBER samplerText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* sizeText MEMBER sizeText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* stepsText MEMBER stepsText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* cfgText MEMBER cfgText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* seedText MEMBER seedText CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonGenerate MEMBER buttonGenerate CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonUseSeed MEMBER buttonUseSeed CONSTANT)
public:
    explicit PopupImageInfo(QObject* parent = nullptr);
    ~PopupImageInfo() override;

    void Init(RequestType requestType, const Artwork& artwork, UINotifications* uiNotifications);

    Q_INVOKABLE void OnGenerate();
    // Fixes the seed of the artwork's mode to the artwork's, so the next job
    // there starts from the same noise.
    Q_INVOKABLE void OnUseSeed();
    Q_INVOKABLE void OnCopyPrompt();
    Q_INVOKABLE void OnCopyTags();
    Q_INVOKABLE void OnClosePopup();

    // A float in its shortest decimal form (7, 7.5, 0.1).
    static QString shortestNumber(float value);

    RequestType requestType = RequestType::TXT2IMG;
    std::optional<Artwork> artwork;
    QPointer<UINotifications> uiNotifications;
    UILabel* reqTypeText;
    // The name the artwork was saved with at once, the author's current one
    // once the server has told it.
    UILabel* authorText;
    UILabel* promptText;
    UILabel* tagText;
    UILabel* modelText;
    UILabel* networkText;
    UILabel* samplerText;
    UILabel* sizeText;
    UILabel* stepsText;
    UILabel* cfgText;
    UILabel* seedText;
    UIButton* buttonGenerate; // OnGenerate
    UIButton* buttonUseSeed;  // OnUseSeed

protected:
    void Start() override {}

private:
    Routine ShowCurrentAuthor(Artwork shown);
};

} // namespace Tavelo
