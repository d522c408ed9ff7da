/*
 * Fills the information dialog of one artwork and serves its buttons. Init() has to come first: it
 * stores the artwork, writes the labels from data at hand and starts a routine that may later
 * replace the author's name. Generating and seed reuse work from the stored artwork and change the
 * app's prompt configurations, doing nothing without an app or an artwork. The copy actions take
 * their text from the labels, so the clipboard gets what the dialog shows.
 */
#include "screens/gallery/PopupImageInfo.h"

#include "community/DocumentStoreManager.h"
#include "core/AppManager.h"
#include "generation/AiData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/share/Clipboard.h"
#include "screens/gallery/ArtworkAuthor.h"
#include "ui/UINotifications.h"

#include <array>
#include <charconv>

namespace Tavelo {

namespace {

// Shown for an id AiData has no entry for, so the entry stays visible in its place: tags 3 and 9
// with 9 unknown read as the name of 3, then "Unknown (#9)".
QString missing(int id) {
    return QStringLiteral("Unknown (#%1)").arg(id);
}

QString tagNames(const PromptConfig& config) {
    QStringList names;
    for (const int id : config.selectedTags) {
        const AiData::Tag* tag = AiData::Instance().getTagById(id);
        names.append(tag ? tag->name : missing(id));
    }
    return names.join(QStringLiteral(", "));
}

QString networkNames(const PromptConfig& config) {
    QStringList names;
    for (const auto& selected : config.selectedAiNetworks) {
        const auto* network = AiData::Instance().getAdditionalNetworkById(selected.id);
        names.append(network ? network->display_name : missing(selected.id));
    }
    return names.join(QStringLiteral(", "));
}

QString modelName(const PromptConfig& config) {
    const auto* checkpoint = AiData::Instance().getCheckpointById(config.base_model_id);
    return checkpoint ? checkpoint->display_name : missing(config.base_model_id);
}

} // namespace

PopupImageInfo::PopupImageInfo(QObject* parent)
    : UIDialog(parent)
    , reqTypeText(new UILabel(this))
    , authorText(new UILabel(this))
    , promptText(new UILabel(this))
    , tagText(new UILabel(this))
    , modelText(new UILabel(this))
    , networkText(new UILabel(this))
    , samplerText(new UILabel(this))
    , sizeText(new UILabel(this))
    , stepsText(new UILabel(this))
    , cfgText(new UILabel(this))
    , seedText(new UILabel(this))
    , buttonGenerate(new UIButton(this))
    , buttonUseSeed(new UIButton(this)) {
    buttonGenerate->setText(QStringLiteral("Make a new picture from these"));
    connect(buttonGenerate, &UIButton::clicked, this, &PopupImageInfo::OnGenerate);
    buttonUseSeed->setText(QStringLiteral("Use this seed"));
    connect(buttonUseSeed, &UIButton::clicked, this, &PopupImageInfo::OnUseSeed);
}

PopupImageInfo::~PopupImageInfo() = default;

// Without a given precision, to_chars writes the fewest digits that read back as the same float:
// 7.1f gives "7.1", although the value it holds is slightly below that.
QString PopupImageInfo::shortestNumber(float value) {
    std::array<char, 32> digits{};
    // No terminating null is written, so the length comes from the end pointer. 32 characters are
    // more than the shortest form of a float can need, hence no check of the error code.
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return QString::fromLatin1(digits.data(), int(end - digits.data()));
}

void PopupImageInfo::Init(RequestType type, const Artwork& shown, UINotifications* notifications) {
    requestType = type;
    artwork = shown;
    uiNotifications = notifications;
    const PromptConfig& config = shown.promptConfig;
    // The title comes from the artwork's own configuration, not from `type`, which is only stored.
    reqTypeText->setText(requestTypeTitle(config.requestType));
    // Set before the routine starts, so the saved name cannot overwrite a newer one.
    authorText->setText(ArtworkAuthor::savedName(shown));
    Engine::instance().startRoutine(this, ShowCurrentAuthor(shown));
    promptText->setText(config.positive_prompt);
    tagText->setText(tagNames(config));
    modelText->setText(modelName(config));
    networkText->setText(networkNames(config));
    // An artwork without a sampler leaves this label empty.
    samplerText->setText(config.sampler_index.value_or(QString()));
    sizeText->setText(QString::number(shown.width) + u'x' + QString::number(shown.height));
    stepsText->setText(QString::number(config.steps));
    cfgText->setText(shortestNumber(config.cfg));
    seedText->setText(QString::number(shown.seed));
    // A seed below zero was never a real one (a picture from before seeds
    // were kept).
    buttonUseSeed->setVisible(shown.seed >= 0);
}

// The author may have renamed themselves since; the dialog does not wait for
// the server, it shows the saved name until the answer comes.
Routine PopupImageInfo::ShowCurrentAuthor(Artwork shown) {
    // The artwork is taken by value because the routine can go on after Init() has returned, when
    // a reference to the caller's artwork might no longer hold.
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    if (!documents || shown.uid.isEmpty())
        co_return;
    const Task<QHash<QString, CloudUserName>> users = documents->GetUserNamesAsync({shown.uid});
    co_await users;
    // result() is read only after this check; on a failure the saved name stays and the error is
    // just logged.
    if (users.isFaulted()) {
        Log::warning(QStringLiteral("The author of ") + shown.id +
                         QStringLiteral(" cannot be read: ") + users.error(),
                     Log::ui());
        co_return;
    }
    const QHash<QString, CloudUserName> found = users.result();
    // The answer may hold no entry for this uid, and then the saved name stays as well.
    if (const auto user = found.find(shown.uid); user != found.end())
        authorText->setText(ArtworkAuthor::currentName(*user, shown));
}

void PopupImageInfo::OnGenerate() {
    AppManager* app = AppManager::instance();
    if (!app || !artwork)
        return;
    // The configuration goes into the TXT2IMG place whatever request type the artwork has,
    // matching the screen loaded below. It is replaced before LoadScene(), so the new screen can
    // already read it.
    app->replacePromptConfig(RequestType::TXT2IMG, artwork->promptConfig);
    app->SetState(AppManager::State::INPUT_PROMPT);
    app->LoadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
}

void PopupImageInfo::OnUseSeed() {
    AppManager* app = AppManager::instance();
    // Unlike OnGenerate(), this picks the configuration of the artwork's own request type and
    // changes nothing in it but the seed.
    PromptConfig* config =
        app && artwork ? app->getPromptConfig(artwork->promptConfig.requestType) : nullptr;
    if (!config)
        return;
    // Seeds below zero are kept out by Init() hiding the button, not by a test here. save() has to
    // follow the assignment for the new seed to be kept.
    config->seed = artwork->seed;
    config->save();
    if (uiNotifications)
        uiNotifications->LaunchSuccessNotification(
            QStringLiteral("Seed fixed"),
            QStringLiteral("%1 starts from seed %2 until you set it back to Random.")
                .arg(requestTypeTitle(config->requestType))
                .arg(artwork->seed));
}

void PopupImageInfo::OnCopyPrompt() {
    Clipboard::setText(promptText->text());
    // Notifications are optional: with a null pointer the copy is still made, just without a
    // message.
    if (uiNotifications)
        uiNotifications->LaunchSuccessNotification(
            QStringLiteral("Prompt Copied"),
            QStringLiteral("The prompt has been copied to your clipboard."));
}

void PopupImageInfo::OnCopyTags() {
    // Entries for unknown tags are copied too, in their "Unknown (#id)" form.
    Clipboard::setText(tagText->text());
    if (uiNotifications)
        uiNotifications->LaunchSuccessNotification(
            QStringLiteral("Tags Copied"),
            QStringLiteral("The tags have been copied to your clipboard."));
}

void PopupImageInfo::OnClosePopup() {
    popup()->Close();
}

} // namespace Tavelo
