#pragma once

#include "generation/AiDataEnums.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace Tavelo {

// The catalog's records, reached as AiData::AiModelCheckpoint and so on. Texts
// that the remote data lacks are null QStrings (isNull()), written back as
// JSON null; present texts, empty ones included, are not null.
struct AiDataRecords : AiDataEnums {
    struct AiModel {
        int id = 0;
        QString model_name; // checkpoints only: the file name up to its first "."
        ModelType model_type = ModelType::CHECKPOINT;
        QString display_name;
        QString filename;
        QString imageUrl;
        std::vector<Style> styles;
        ContentRating content_rating = ContentRating::SFW;
        int likes = 0;
        QDateTime release_date;
    };

    struct AiModelCheckpoint : AiModel {
        std::vector<ModelCapbility> model_capabilities;
        QString vae_name;
        QString positive_prompt;
        QString negative_prompt;
        int default_clip_skip = 0;
        QString default_sampler_index;
        int default_steps = 0;
        float default_cfg = 0;
        float default_eta = 0;
        int default_ensd = 0;
        QString runpod_endpoint;
    };

    struct AiModelAdditionalNetwork : AiModel {
        ContentType content_type = ContentType::CHARACTER;
        QString trigger_word;
        float default_weight = 0;
        float max_weight = 0;
        float min_weight = 0;
        std::vector<int> compatible_checkpoint_ids;
    };

    struct Tag {
        int tag_id = 0;
        int type_id = 0;
        QString name;
        QString tag_type_name;
        QString name_zh;
        QString tag_type_name_zh;
        QString alias;
    };

    struct SupriseMe {
        QString prompt;
    };
};

} // namespace Tavelo
