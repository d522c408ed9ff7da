/*
 * Reads the back end's replies into records. Each fromJsonText hands its text and a fill function
 * to readReply, which parses the text, fills a fresh record and returns either that record or a
 * failure. Fill functions look members up by key, so their order in the reply does not matter, and
 * nested records go through readNested. A FieldError thrown at any depth travels up to readReply,
 * so one bad member fails the whole reply.
 */
#include "generation/WireRecords.h"

namespace Tavelo {
namespace {

using JsonFields::read;
using Wire = AiWireRecords;

// Parses a whole reply and reads it with `fill`; a text that is not JSON, or a
// member of the wrong type, is a failure naming the record.
template <typename Record, typename Fill>
Outcome<Record> readReply(std::string_view text, const char* recordName, Fill fill) {
    const auto json = parseJson(text);
    if (!json)
        return Outcome<Record>::failure(QStringLiteral("The reply is not JSON"));
    // requireObject is called inside the try as well, so a FieldError about the root value becomes
    // a failure just like one about a member. The half-filled record is local and is dropped with
    // it.
    try {
        Record record;
        fill(JsonFields::requireObject(*json, recordName), record);
        return record;
    } catch (const JsonFields::FieldError& error) {
        return Outcome<Record>::failure(
            QStringLiteral("The reply is not a %1: %2")
                .arg(QLatin1String(recordName), QString::fromUtf8(error.what())));
    }
}

void readOverrideSetting(const Json& object, Wire::Txt2ImgParameters::OverrideSetting& setting) {
    read(object, "sd_model_checkpoint", setting.sd_model_checkpoint);
    read(object, "CLIP_stop_at_last_layers", setting.CLIP_stop_at_last_layers);
    read(object, "eta_noise_seed_delta", setting.eta_noise_seed_delta);
    read(object, "sd_vae", setting.sd_vae);
}

// A member holding a record: null when absent or null, else read into a
// default-constructed record.
template <typename Record, typename Fill>
void readNested(const Json& object, const char* key, std::optional<Record>& field, Fill fill) {
    const auto it = object.find(key);
    // A missing key leaves the field as it was, which is empty for a newly built parent; an
    // explicit null clears it.
    if (it == object.end())
        return;
    if (it->is_null()) {
        field.reset();
        return;
    }
    // Filling a separate record and moving it in last means that a throw leaves the field
    // untouched, and that members absent from the reply hold the record's defaults, such as "None"
    // for sd_vae, instead of older values.
    Record record;
    fill(JsonFields::requireObject(*it, key), record);
    field = std::move(record);
}

// Wraps the member function in the shape of a fill function, so the same reader serves a whole
// reply in readReply and the "output" member in readNested.
void readImageData(const Json& object, Wire::StableDiffusionImageData& data) {
    data.readFrom(object);
}

} // namespace

// Assigns member by member, so a throw midway leaves the earlier members changed; readNested
// contains this by passing a temporary record. The function is not virtual: called on a derived
// job, it fills the inherited members and none of the derived ones.
void AiWireRecords::Txt2ImgParameters::readFrom(const Json& object) {
    read(object, "api_name", api_name);
    read(object, "runpod_endpoint", runpod_endpoint);
    read(object, "enable_hr", enable_hr);
    read(object, "denoising_strength", denoising_strength);
    read(object, "firstphase_width", firstphase_width);
    read(object, "firstphase_height", firstphase_height);
    read(object, "prompt", prompt);
    read(object, "styles", styles);
    read(object, "seed", seed);
    read(object, "subseed", subseed);
    read(object, "subseed_strength", subseed_strength);
    read(object, "seed_resize_from_h", seed_resize_from_h);
    read(object, "seed_resize_from_w", seed_resize_from_w);
    read(object, "sampler_name", sampler_name);
    read(object, "batch_size", batch_size);
    read(object, "n_iter", n_iter);
    read(object, "steps", steps);
    read(object, "cfg_scale", cfg_scale);
    read(object, "width", width);
    read(object, "height", height);
    read(object, "restore_faces", restore_faces);
    read(object, "tiling", tiling);
    read(object, "negative_prompt", negative_prompt);
    read(object, "eta", eta);
    read(object, "s_churn", s_churn);
    read(object, "s_tmax", s_tmax);
    read(object, "s_tmin", s_tmin);
    read(object, "s_noise", s_noise);
    readNested(object, "override_settings", override_settings, readOverrideSetting);
    read(object, "override_settings_restore_afterwards", override_settings_restore_afterwards);
    read(object, "sampler_index", sampler_index);
}

void AiWireRecords::StableDiffusionImageData::readFrom(const Json& object) {
    read(object, "images", images);
    readNested(object, "parameters", parameters,
               [](const Json& json, Txt2ImgParameters& echo) { echo.readFrom(json); });
    read(object, "info", info);
}

Outcome<AiWireRecords::StableDiffusionImageData>
AiWireRecords::StableDiffusionImageData::fromJsonText(std::string_view text) {
    return readReply<StableDiffusionImageData>(text, "StableDiffusionImageData", readImageData);
}

// A successful Outcome means that the reply could be read, not that the job succeeded: the job's
// own status and error arrive as ordinary members. The output stays empty when the reply has none
// or gives null.
Outcome<AiWireRecords::RunpodResponseData>
AiWireRecords::RunpodResponseData::fromJsonText(std::string_view text) {
    return readReply<RunpodResponseData>(
        text, "RunpodResponseData", [](const Json& object, RunpodResponseData& reply) {
            read(object, "delayTime", reply.delayTime);
            read(object, "executionTime", reply.executionTime);
            read(object, "id", reply.id);
            readNested(object, "output", reply.output, readImageData);
            read(object, "status", reply.status);
            read(object, "error", reply.error);
            read(object, "position", reply.position);
        });
}

Outcome<AiWireRecords::StableDiffusionProgressData>
AiWireRecords::StableDiffusionProgressData::fromJsonText(std::string_view text) {
    return readReply<StableDiffusionProgressData>(
        text, "StableDiffusionProgressData",
        [](const Json& object, StableDiffusionProgressData& reply) {
            read(object, "progress", reply.progress);
            read(object, "eta_relative", reply.eta_relative);
            // The state is a plain member rather than an optional, so readNested does not fit. It
            // is filled in place, and a missing or null "state" leaves its defaults, such as
            // job_count 0. Writing in place is harmless on a throw, because readReply then
            // discards the whole record.
            if (const auto it = object.find("state"); it != object.end() && !it->is_null()) {
                const auto& state = JsonFields::requireObject(*it, "state");
                read(state, "skipped", reply.state.skipped);
                read(state, "interrupted", reply.state.interrupted);
                read(state, "job", reply.state.job);
                read(state, "job_count", reply.state.job_count);
                read(state, "job_timestamp", reply.state.job_timestamp);
                read(state, "job_no", reply.state.job_no);
                read(state, "sampling_step", reply.state.sampling_step);
                read(state, "sampling_steps", reply.state.sampling_steps);
            }
            read(object, "current_image", reply.current_image);
            read(object, "textinfo", reply.textinfo);
        });
}

} // namespace Tavelo
