#pragma once

#include "generation/AiDataRecords.h"
#include "generation/WireRecords.h"

#include <QString>
#include <QStringList>
#include <limits>
#include <string_view>
#include <vector>

namespace Tavelo {

// The catalog of what can be generated with: checkpoints, add-on networks,
// tags and surprise-me prompts, each parsed from one remote configuration
// value at start-up, plus the app-wide generation constants. It is also where
// the catalog records (AiDataRecords) and the back end's wire records
// (AiWireRecords) are reached by name: AiData::Tag, AiData::Img2ImgParameters.
class AiData : public AiDataRecords, public AiWireRecords {
public:
    // The one catalog of the run; empty until loadData().
    static AiData& Instance();

    // Reads the four remote values and loads the lists from them.
    void loadData();
    // The same from texts handed in directly, in the order of loadData().
    void loadFromTexts(std::string_view checkpointsText, std::string_view networksText,
                       std::string_view tagsText, std::string_view supriseMeText);

    void loadTags(std::string_view text);
    void loadCheckpoints(std::string_view text);
    void loadAdditionalNetworks(std::string_view text);
    void loadSurpriseMePrompts(std::string_view text);

    // Look-ups scan in catalog order; the first match wins. Null when absent.
    const AiModelCheckpoint* getCheckpointById(int id) const;
    const AiModelCheckpoint* getCheckpointByName(const QString& model_name) const;
    const AiModelAdditionalNetwork* getAdditionalNetworkById(int id) const;
    const AiModelAdditionalNetwork* getAdditionalNetworkByName(const QString& display_name) const;
    const Tag* getTagById(int id) const;
    // The distinct type ids of all tags, in order of first appearance.
    std::vector<int> getTagTypeIds() const;
    // The tag_type_name of the first tag of that type, or the empty text.
    QString getTagTypeByTypeId(int type_id) const;

    std::vector<AiModelCheckpoint> checkpoints;
    std::vector<AiModelAdditionalNetwork> additionalNetworks;
    std::vector<Tag> tags;
    QStringList surpriseMePrompts;

    // The remote configuration keys of the four lists.
    static constexpr const char* KEY_CHECKPOINTS = "ns_game_checkpoints";
    static constexpr const char* KEY_ADDITIONAL_NETWORKS = "ns_game_additional_networks";
    static constexpr const char* KEY_TAGS = "ns_game_tags";
    static constexpr const char* KEY_SUPRISE_ME = "ns_game_suprise_me";

    // A configuration without a sampler of its own: the checkpoint's default.
    static inline const std::optional<QString> SAMPLER_INDEX_NULL = std::nullopt;
    static inline const QString SAMPLER_INDEX_EULER_A = QStringLiteral("Euler a");
    static inline const QString SAMPLER_INDEX_DPM_PP_SDE_KARRAS =
        QStringLiteral("DPM++ SDE Karras");
    static inline const QString SAMPLER_INDEX_DPM_PP_2M_KARRAS = QStringLiteral("DPM++ 2M Karras");
    static inline const QStringList SAMPLERS{SAMPLER_INDEX_EULER_A, SAMPLER_INDEX_DPM_PP_SDE_KARRAS,
                                             SAMPLER_INDEX_DPM_PP_2M_KARRAS};
    static constexpr int DEFAULT_CHECKPOINT_ID = 4823;
    static constexpr float CFG_NULL = std::numeric_limits<float>::lowest();
    static constexpr int STEPS_NULL = std::numeric_limits<int>::min();
    static constexpr int SEED_RANDOM = -1;
    // The back end's base URL, a configuration value of the build: main.cpp
    // sets it before the first job.
    static inline QString CLOUD_FUNCTION_BASE_URL;

    static const QString POSITIVE_PROMPT_PORTRAIT_PHOTOGRAPHY;
    static const QString POSITIVE_PROMPT_PORTRAIT_ANIMATION;
    static const QString NEGATIVE_PROMPT_GENERAL;
};

} // namespace Tavelo
