#pragma once

#include "generation/AiData.h"
#include "generation/Outcome.h"
#include "generation/RequestType.h"

#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Tavelo {

// Everything the user has chosen for one kind of job. The app keeps one per
// request type (see PromptConfigList.h); screens edit it in place and the
// pipeline turns it into the back end's job record.
class PromptConfig {
public:
    struct SelectedAiNetwork {
        SelectedAiNetwork(int id_, float weight_)
            : id(id_)
            , weight(weight_) {}
        int id;
        float weight;
    };

    // The defaults of that request type.
    explicit PromptConfig(RequestType requestType);

    // Fields in the order of their JSON keys.
    RequestType requestType;
    QString positive_prompt = QStringLiteral("");
    QString negative_prompt = QStringLiteral("");
    int seed = AiData::SEED_RANDOM;
    int batch_size = 1;
    int steps = 20;
    float cfg = 7;
    int clip_skip = 1; // stored only: jobs send the checkpoint's CLIP skip
    int width = 512;
    int height = 512;
    bool restore_faces = true;
    std::optional<QString> sampler_index; // none: the checkpoint's default sampler
    int base_model_id = AiData::DEFAULT_CHECKPOINT_ID;
    std::vector<SelectedAiNetwork> selectedAiNetworks; // selection order, one per id
    std::vector<int> selectedTags;                     // selection order, no duplicates
    std::optional<QString> imageInputPath;
    std::optional<QString> imageMaskPath;
    int scaleBy = 1;
    float denoise_strength = 0.5f;
    bool inpaint_full_res = false;
    QString controlnet_pose_module = QStringLiteral("openpose");
    bool controlnet_useDepth = true;
    float controlnet_weight = 1;
    float controlnet_startStep = 0;
    float controlnet_endStep = 1;

    // Storage in the preference store, under "PromptConfig" + the type's name.
    static QString storageKey(RequestType requestType);
    static PromptConfig load(RequestType requestType);
    static void erase(RequestType requestType);
    void save() const;

    // The JSON form: compact, keys in field order, nulls written, floats with
    // a decimal point.
    QString Serialize() const;
    Json toJson() const;
    // Keys the object lacks keep the defaults of its type; a missing
    // "requestType" means `typeWhenAbsent`.
    static Outcome<PromptConfig> fromJson(const Json& object,
                                          RequestType typeWhenAbsent = RequestType::TXT2IMG);
    static Outcome<PromptConfig> fromJsonText(std::string_view text,
                                              RequestType typeWhenAbsent = RequestType::TXT2IMG);

    // Selection. The pointers point into selectedAiNetworks and are valid
    // until it next changes.
    bool IsSelected(const AiData::AiModelAdditionalNetwork& aiMdoel) const;
    SelectedAiNetwork* GetSelectedAiNetowrkById(int id);
    float GetSelectedAiNetowrkWeigthById(int id) const;
    // Null, changing nothing, when the network is already selected.
    SelectedAiNetwork* AddAiNetowrk(const AiData::AiModelAdditionalNetwork& aiNetwork,
                                    float weight);
    void RemoveAiNetwork(const AiData::AiModelAdditionalNetwork& aiNetwork);
    bool isSelectedTag(int id) const;
    void AddSelectedTag(int id);    // saves
    void RemoveSelectedTag(int id); // saves
    void ClearSelectedTags();       // saves
    bool hasSelectedTags(int tag_type_id) const;

    // Prompt assembly from the catalog. Entries missing from the catalog are
    // left out here; the job generators refuse them instead.
    QString getPositivePrompt() const;
    QString getNegativePrompt() const;
    QString getAiNetworkPromptText() const;
    QString getStylePrompt(int base_model_id) const;

    // The job record of this configuration's type, or why none can be built
    // (a checkpoint, tag or network missing from the catalog, an input or mask
    // picture that is not set or cannot be read).
    Outcome<std::unique_ptr<AiData::IParameters>> GenerateRequestParameters() const;
    Outcome<AiData::Txt2ImgParameters> GenerateTxt2ImgParameters() const;
    Outcome<AiData::Txt2ImgControlNetParameters> GenerateTxt2ImgControlNetParameters() const;
    Outcome<AiData::Img2ImgParameters> GenerateImg2ImgParameters() const;
    Outcome<AiData::Img2ImgParameters> GenerateImg2ImgInpaintParameters() const;
    Outcome<AiData::Img2ImgParameters> GenerateImg2ImgUpscaleParameters() const;
};

// The general number format of a network weight in the prompt: at most seven
// significant digits, invariant decimal point (0.8, 0.4, 0.2666667).
QString formatNetworkWeight(float weight);

// How the prompt names a network: its opening up to the weight
// ("<lora:" + the file name before its last dot + ":") and its closing.
struct NetworkPromptTag {
    QString open;
    QString close;
};
NetworkPromptTag networkPromptTag(const AiData::AiModelAdditionalNetwork& network);

} // namespace Tavelo
