#pragma once

#include "generation/Artwork.h"
#include "generation/ArtworkStore.h"
#include "generation/PromptConfig.h"
#include "generation/RequestType.h"
#include "generation/WireRecords.h"
#include "platform/Picture.h"
#include "platform/Routine.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStack>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Tavelo {

class UserData;

// The one long-lived object of the app. It lives on the main scene, survives
// every scene change and holds what the screens share: the signed-in user,
// the application state, the prompt configurations and history, the fields of
// the running generation job. It also navigates between screens and keeps the
// back stack. Main thread only.
class AppManager : public QObject {
    Q_OBJECT
public:
    enum class State : qint32 {
        LOADING = 0,
        LOGIN = 1,
        BROWSING = 2,
        INPUT_PROMPT = 3,
        CREATING_IMAGE = 4,
        CREATE_IMAGE_ERROR = 5,
        EDITING_IMAGE = 6,
    };
    Q_ENUM(State)

    enum class ImageSize : qint32 { SIZE_SQUARE = 0, SIZE_PORTRAIT = 1, SIZE_LANDSCAPE = 2 };
    Q_ENUM(ImageSize)

    using RequestType = Tavelo::RequestType;
    using PngInfoParameters = Tavelo::PngInfoParameters;
    using Artwork = Tavelo::Artwork;

    static inline const QString LOGIN_SCREEN = QStringLiteral("LoginScreen");
    static inline const QString GENERATE_SCREEN_GUIDEDMODE =
        QStringLiteral("GenerateScreenGuidedMode");
    static inline const QString GENERATE_SCREEN_TXT2IMG = QStringLiteral("GenerateScreenTxt2img");
    static inline const QString GENERATE_SCREEN_UPSCALE = QStringLiteral("GenerateScreenUpscale");
    static inline const QString GENERATE_SCREEN_INPAINT = QStringLiteral("GenerateScreenInpaint");
    static inline const QString GENERATE_SCREEN_IMG2IMG = QStringLiteral("GenerateScreenImg2Img");
    static inline const QString GENERATE_SCREEN_POSE = QStringLiteral("GenerateScreenPose");
    static inline const QString CREATING_ARTWORK_SCREEN = QStringLiteral("CreatingArtworkScreen");
    static inline const QString EDIT_ARTWORK_SCREEN = QStringLiteral("EditArtworkScreen");
    static inline const QString INPAINT_SCREEN = QStringLiteral("InpaintScreen");
    static inline const QString MY_ART_SCREEN = QStringLiteral("MyArtScreen");
    static inline const QString DISCOVER_SCREEN = QStringLiteral("DiscoverScreen");
    // The first screen and the one the splash hands over to.
    static inline const QString SPLASH_SCENE = QStringLiteral("SplashScene");
    static inline const QString MAIN_SCENE = QStringLiteral("MainScene");

    // The back stack of screen names; it grows with LoadScene and shrinks
    // with LoadLastScene only.
    static inline QStack<QString> PREVIOUS_SCREEN;

    // The largest width or height of a picture brought into an image-input
    // screen; larger ones are scaled to fit.
    static constexpr int MAX_IMAGE_LENGTH = 1024;

    // The first one becomes instance() (state LOGIN) and starts Initialze on
    // its first frame; a later one removes itself and changes nothing.
    explicit AppManager(QObject* parent = nullptr);
    ~AppManager() override;

    // Null before the main scene created it.
    static AppManager* instance();

    State state() const { return m_state; }
    // Logs the transition (also to the same state) and always succeeds.
    bool SetState(State nextState);

    bool initialized() const { return m_initialized; }

    static QSizeF getImageSize(ImageSize imageSize);

    // ---- Stored settings: read from and written to the preference store on
    // every access, nothing kept in memory ----
    int popupCheckpointFilterBy() const;
    void setPopupCheckpointFilterBy(int value);
    int popupCheckpointSortBy() const;
    void setPopupCheckpointSortBy(int value);
    int popupAiNetworkFilterBy() const;
    void setPopupAiNetworkFilterBy(int value);
    int popupAiNetworkSortBy() const;
    void setPopupAiNetworkSortBy(int value);
    QString tagFilterBy() const;
    void setTagFilterBy(const QString& value);
    int tagSortBy() const;
    void setTagSortBy(int value);
    // On unless the stored number is anything but exactly 1.
    bool isGuidedMode() const;
    void setIsGuidedMode(bool value);
    int guidedMode() const;
    void setGuidedMode(int value);
    int guidedModeStepIndex() const;
    void setGuidedModeStepIndex(int value);
    std::vector<int> favAiNetworIdList() const;
    void setFavAiNetworIdList(const std::vector<int>& value);
    std::vector<int> favCheckpointIdList() const;
    void setFavCheckpointIdList(const std::vector<int>& value);

    // ---- Navigation ----
    // Pushes the active screen's name, then replaces the screens by `scene_name`.
    void LoadScene(const QString& scene_name);
    void LoadSceneWithoutBack(const QString& scene_name);
    // Loads on top of the current screens, in the background; the active
    // screen and the back stack stay as they are.
    void LoadSceneAdditiveAsync(const QString& scene_name,
                                std::function<void()> onSceneLoaded = {});
    Routine LoadSceneSync(QString sceneName, std::function<void()> onSceneLoaded);
    // Back: the last pushed screen, or the default generation screen.
    void LoadLastScene();
    QString GetDefaultGenerationScreen() const;

    // ---- Prompt configurations, one per request type ----
    void loadPromptConfigList();
    // Null before loadPromptConfigList().
    PromptConfig* getPromptConfig(RequestType requestType);
    void replacePromptConfig(RequestType requestType, const PromptConfig& newPromptConfig);

    // ---- The prompt history (kept by its own module) ----
    void loadPromptHistory();
    void AddPromptHistory(const QString& text);
    void ClearPromptHistory();

    // ---- Jobs, the artwork store and favourites: the generation module
    // does the work (GenerationPipeline, ArtworkStore, Favourites) ----
    void GenerateImage(RequestType requestType);
    void loadMyArtworkAsPreview(int startIndex, int count, int pointToIndex);
    void loadMyArtworkAsPreview(std::vector<Artwork> artworkList, int startIndex, int count,
                                int pointToIndex);
    std::vector<Artwork> myArtworkList() const;
    void setMyArtworkList(const std::vector<Artwork>& artworks);
    void AddMyArtwork(const QString& id, QString image_url, QString thumbnail_url, int width,
                      int height, int seed, const PromptConfig& promptConfig, bool publish);
    void UploadToCloudStorageAndSaveToStore(Artwork artwork);
    // Empty `failure`: imported; otherwise why not.
    void HandleLocalFile(const QString& filename,
                         std::function<void(const QString& failure)> done = {});
    bool isFavAiNetwork(int id) const;
    bool isFavCheckpoint(int id) const;
    void ToggleFavAiNetwork(int id);
    void ToggleFavCheckpoint(int id);
    static Picture resizeTexture(const Picture& inputTexture, int maxWidth, int maxHeight);

    // Fields shared with the screens.
    std::shared_ptr<UserData> userData; // null while nobody is signed in
    std::vector<PromptConfig> promptConfigList;
    QStringList promptHistory;
    int maxPromptHistory = 20;
    QList<Picture> outputTextureList;
    QString server_error_msg;
    int createImageProgress = 0;
    QString createImageStatus = QStringLiteral("");
    QString runpod_task_id;
    std::vector<Artwork> previewArtworkList; // what the viewer pages through
    int previewArtworkIndex = 0;
    int startMyArtworkIndex = 0; // gallery index of previewArtworkList's first entry
    std::vector<Artwork> _loadedArtworkList;
    RequestType generateImageRequestType = RequestType::TXT2IMG;

signals:
    void stateChanged(Tavelo::AppManager::State state);
    void initializedChanged();

private:
    Routine Initialze();

    static inline QPointer<AppManager> s_instance;
    State m_state = State::LOADING;
    bool m_initialized = false;
};

} // namespace Tavelo
