/*
 * Turns a requested sampler name and schedule type into a row of a fixed table plus a schedule
 * label. resolveSampler reads the separate schedule field first, lets a schedule type at the end
 * of the name replace it, and then looks up what is left of the name. The tables do not change
 * once built, so results can point into them instead of copying rows.
 */
#include "Samplers.h"

#include <array>

namespace mureva::diffusion {
namespace {

// Row 0 is the fallback for empty and unknown names, so reordering the rows changes what such
// requests get.
const std::vector<SamplerInfo> samplerList = {
    {"DPM++ 2M", {"k_dpmpp_2m"}, "karras", false, false},
    {"DPM++ SDE", {"k_dpmpp_sde"}, "karras", false, true},
    {"DPM++ 2M SDE", {"k_dpmpp_2m_sde"}, "exponential", false, false},
    {"DPM++ 2M SDE Heun", {"k_dpmpp_2m_sde_heun"}, "exponential", false, false},
    {"DPM++ 2S a", {"k_dpmpp_2s_a"}, "karras", true, true},
    {"DPM++ 3M SDE", {"k_dpmpp_3m_sde"}, "exponential", false, false},
    {"Euler a", {"k_euler_a", "k_euler_ancestral"}, "", true, false},
    {"Euler", {"k_euler"}, "", false, false},
    {"LMS", {"k_lms"}, "", false, false},
    {"Heun", {"k_heun"}, "", false, true},
    {"DPM2", {"k_dpm_2"}, "", false, true},
    {"DPM2 a", {"k_dpm_2_a"}, "", true, true},
    {"DPM fast", {"k_dpm_fast"}, "", true, false},
    {"DPM adaptive", {"k_dpm_ad"}, "", true, false},
    {"Restart", {"restart"}, "karras", false, true},
    {"DDIM", {"ddim"}, "", false, false},
    {"DDIM CFG++", {"ddim_cfgpp"}, "", false, false},
    {"PLMS", {"plms"}, "", false, false},
    {"UniPC", {"unipc"}, "", false, false},
    {"LCM", {"k_lcm"}, "", false, false},
};

// Row 0 has to stay "automatic": resolveSampler takes it when no schedule type matches and when
// the chosen one is the sampler's own default.
constexpr std::array<SchedulerInfo, 12> schedulerList = {{
    {"automatic", "Automatic"},
    {"uniform", "Uniform"},
    {"karras", "Karras"},
    {"exponential", "Exponential"},
    {"polyexponential", "Polyexponential"},
    {"sgm_uniform", "SGM Uniform"},
    {"kl_optimal", "KL Optimal"},
    {"align_your_steps", "Align Your Steps"},
    {"simple", "Simple"},
    {"normal", "Normal"},
    {"ddim", "DDIM"},
    {"beta", "Beta"},
}};

// Matches an id or a label exactly, case included: "karras" and "Karras" are found, "KARRAS" is
// not.
const SchedulerInfo* findScheduler(std::string_view nameOrLabel) {
    for (const SchedulerInfo& s : schedulerList)
        if (s.id == nameOrLabel || s.label == nameOrLabel)
            return &s;
    return nullptr;
}

const SamplerInfo* findSampler(std::string_view name) {
    for (const SamplerInfo& s : samplerList) {
        if (s.name == name)
            return &s;
        for (std::string_view alias : s.aliases)
            if (alias == name)
                return &s;
    }
    return nullptr;
}

} // namespace

std::span<const SamplerInfo> samplers() {
    return samplerList;
}

bool splitSchedulerSuffix(std::string_view name, std::string& sampler, std::string& scheduler) {
    for (const SchedulerInfo& s : schedulerList) {
        // The name must be longer than the option plus a space, so "DDIM", a sampler as well as a
        // schedule label, is not split.
        for (std::string_view option : {s.label, s.id}) {
            if (name.size() > option.size() + 1 && name.ends_with(option) &&
                name[name.size() - option.size() - 1] == ' ') {
                // For "DPM++ 2M Karras", 15 - 6 - 1 = 8 characters remain: "DPM++ 2M".
                sampler = name.substr(0, name.size() - option.size() - 1);
                scheduler = s.label;
                return true;
            }
        }
    }
    return false;
}

ResolvedSampler resolveSampler(std::string_view name, std::string_view scheduler) {
    // No row has an empty id or label, so an empty field ends up as "Automatic".
    const SchedulerInfo* chosen = findScheduler(scheduler);
    if (!chosen)
        chosen = &schedulerList[0];
    std::string samplerName(name.empty() ? samplerList[0].name : name);
    std::string suffixSampler, suffixScheduler;
    // The results go into strings of their own because the name passed in is a view of
    // samplerName.
    if (splitSchedulerSuffix(samplerName, suffixSampler, suffixScheduler)) {
        samplerName = suffixSampler;
        // Not null, since the suffix is a label taken from the same table.
        chosen = findScheduler(suffixScheduler);
    }
    const SamplerInfo* sampler = findSampler(samplerName);
    if (!sampler)
        sampler = &samplerList[0];
    // A sampler's own default schedule type is reported as "Automatic".
    if (chosen->id == sampler->defaultScheduler)
        chosen = &schedulerList[0];
    return {sampler, std::string(chosen->label)};
}

} // namespace mureva::diffusion
