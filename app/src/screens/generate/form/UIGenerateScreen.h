#pragma once

#include "core/AppManager.h"
#include "core/BottomNagivation.h"
#include "core/TabHolder.h"
#include "platform/Routine.h"
#include "screens/generate/form/AdvancedSettingControls.h"
#include "screens/generate/form/GenerateImageCall.h"
#include "screens/generate/form/UIGenerateScreenSizeButton.h"
#include "screens/generate/pickers/AiNetworkViewHomeScreen.h"
#include "screens/generate/pickers/UITag.h"
#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UINotifications.h"
#include "ui/UITextInput.h"
#include "ui/UIView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The screen on which a prompt is written and a job started. It edits the
// configuration of its request type in place; only the generate button
// copies the advanced controls into it and saves it. The screens of the
// picture modes and guided mode build on it and extend OnGenerateButton.
class UIGenerateScreen : public QObject, public AdvancedSettingControls {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIButton* buttonNavigationBack MEMBER buttonNavigationBack CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonUserPic MEMBER buttonUserPic CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonGenerate MEMBER buttonGenerate CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonGuidedMode MEMBER buttonGuidedMode CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonSupriseMe MEMBER buttonSupriseMe CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonPromptHistory MEMBER buttonPromptHistory CONSTANT)
    Q_PROPERTY(
        Tavelo::UIButton* buttonSettingsFromPicture MEMBER buttonSettingsFromPicture CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonTextPopupTags MEMBER buttonTextPopupTags CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonPopupTags MEMBER buttonPopupTags CONSTANT)
    Q_PROPERTY(
        Tavelo::UIButton* buttonAdvancedSettingOpen MEMBER buttonAdvancedSettingOpen CONSTANT)
    Q_PROPERTY(
        Tavelo::UIButton* buttonAdvancedSettingClose MEMBER buttonAdvancedSettingClose CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputFieldPrompt MEMBER inputFieldPrompt CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textWordCount MEMBER textWordCount CONSTANT)
    Q_PROPERTY(
        QList<Tavelo::UIGenerateScreenSizeButton*> sizeButtonList MEMBER sizeButtonList CONSTANT)
    Q_PROPERTY(QList<Tavelo::UITag*> tagChips READ tagChips NOTIFY tagChipsChanged)
    Q_PROPERTY(double tagHolderWidth READ tagHolderWidth WRITE setTagHolderWidth NOTIFY
                   tagHolderSizeChanged)
    Q_PROPERTY(double tagHolderHeight READ tagHolderHeight NOTIFY tagHolderSizeChanged)
    Q_PROPERTY(Tavelo::UIView* advancedSettingView READ advancedSettingView CONSTANT)
    MUREVA_ADVANCED_SETTING_PROPERTIES
    Q_PROPERTY(Tavelo::UINotifications* uiNotifications MEMBER uiNotifications CONSTANT)
    Q_PROPERTY(Tavelo::AiNetworkViewHomeScreen* checkpointStrip MEMBER checkpointStrip CONSTANT)
    Q_PROPERTY(Tavelo::AiNetworkViewHomeScreen* networkStrip MEMBER networkStrip CONSTANT)
    Q_PROPERTY(Tavelo::BottomNagivation* bottomNavigation MEMBER bottomNavigation CONSTANT)
    Q_PROPERTY(Tavelo::TabHolder* tabHolder MEMBER tabHolder CONSTANT)
public:
    using RequestType = AppManager::RequestType;

    // The row shows at most this many tags before its "...more" chip.
    static constexpr int MAX_TAGS_IN_ROW = 10;
    static constexpr int PROMPT_CHARACTER_LIMIT = 400;

    explicit UIGenerateScreen(QObject* parent = nullptr);
    ~UIGenerateScreen() override;

    // The generation screen made last; null once it is gone.
    static UIGenerateScreen* instance();
    // The request type a generation screen of that name edits.
    static RequestType requestTypeOfScene(const QString& sceneName);

    // The first frame: the request type from the active screen, the buttons
    // wired, the bars started, then the activation routine.
    void Start();

    void OnPromptTextChanged(const QString& text);
    void OnPromptTextEndEdit(const QString& text);
    void SetPromptText(const QString& text);
    void PopuploadPreviousPrompt();
    void OnSupriseMeButton();
    void OnPromptHistoryButton();
    // "Use settings from a picture": a picked picture's settings, read on the
    // device, fill the configuration (text-to-image and image-to-image).
    void OnSettingsFromPictureButton();
    void OnSettingsPicked(const QString& file);

    void PopulateSizeButtons();
    void PopulateTags();
    void OnPopupTags();

    virtual void PopulateAdvancedSettings();
    void OnAdvanceSettingOpen();
    void OnAdvanceSettingClose();
    void UpdateAdvanedSetting();

    virtual void OnGenerateButton();
    void OnGuidedModeButton();
    void OnBackButton();
    void OnUserProfileButton();
    Routine OnLogout();

    QList<UITag*> tagChips() const { return m_tagChips; }
    double tagHolderWidth() const { return m_tagHolderWidth; }
    void setTagHolderWidth(double width);
    double tagHolderHeight() const { return m_tagHolderHeight; }
    UIView* advancedSettingView() const { return advancedSettingViewList.value(0); }
    // The configuration this screen edits; null before the app is initialised.
    PromptConfig* config() const;

    RequestType requestType = RequestType::TXT2IMG;
    // Where Generate sends the job; set by the screen's registration.
    GenerateImageCall::Handler startJob = GenerateImageCall::GenerateImage;
    UINotifications* uiNotifications;
    // Children of the screen, so that their pickers open over it.
    AiNetworkViewHomeScreen* checkpointStrip;
    AiNetworkViewHomeScreen* networkStrip;
    UIButton* buttonNavigationBack;
    UIButton* buttonUserPic;
    UIButton* buttonGenerate;
    UIButton* buttonGuidedMode;
    UIButton* buttonSupriseMe;
    UIButton* buttonPromptHistory;
    UIButton* buttonSettingsFromPicture;
    UIButton* buttonTextPopupTags;
    UIButton* buttonPopupTags;
    UIButton* buttonAdvancedSettingOpen;
    UIButton* buttonAdvancedSettingClose;
    UITextInput* inputFieldPrompt;
    UILabel* textWordCount;
    DialogTemplate popupUserProfileTemplate = QStringLiteral("PopupUserProfile.qml");
    DialogTemplate popupPromptHistoryTemplate = QStringLiteral("PopupPromptHistory.qml");
    DialogTemplate popupTags = QStringLiteral("PopupTags.qml");
    QList<UIGenerateScreenSizeButton*> sizeButtonList;
    bool isAdvancedSettingOpen = false;
    QList<UIView*> advancedSettingViewList;
    BottomNagivation* bottomNavigation;
    TabHolder* tabHolder;

signals:
    void tagChipsChanged();
    void tagHolderSizeChanged();

protected:
    // One picture from the phone's gallery; `onPicked` runs with its file
    // while the screen lives, nothing when the user cancels or refuses.
    void PickPicture(std::function<void(const QString& file)> onPicked);
    // The first frame, after the shared buttons are wired: the parts a
    // derived screen adds.
    virtual void StartOwnParts() {}
    // Every activation: once the app is initialised, the controls show the
    // configuration.
    Routine OnEnable();
    // The controls show the configuration of the current request type.
    virtual void RefreshForm();
    // After an activation has refreshed the form.
    virtual void AfterEnable() {}

private:
    void SetupButtons();
    void updateWordCount();
    UITag* addChip(UITag::Type type, std::optional<AiData::Tag> tag);

    static inline QPointer<UIGenerateScreen> s_instance;
    QList<UITag*> m_tagChips;
    double m_tagHolderWidth = 380; // the phone window less the side margins
    double m_tagHolderHeight = 0;
    bool m_populated = false;
};

} // namespace Tavelo
