#pragma once

// The web UI's sampler and scheduler names, and how a requested name such
// as "DPM++ 2M Karras" is read: a sampler, optionally followed by a schedule
// type. An unknown sampler falls back to the first one, as the web UI does.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mureva::diffusion {

struct SamplerInfo {
    std::string_view name;
    std::vector<std::string_view> aliases;
    std::string_view defaultScheduler; // scheduler id, "" when the sampler has none of its own
    bool usesEnsd;                     // ancestral samplers draw extra noise from the seed delta
    bool secondOrder;
};

struct SchedulerInfo {
    std::string_view id;    // "karras"
    std::string_view label; // "Karras"
};

std::span<const SamplerInfo> samplers();

struct ResolvedSampler {
    const SamplerInfo* sampler;
    std::string scheduler; // label; "Automatic" when it is the sampler's own default
};

// `name` may be empty (the first sampler), carry a schedule type suffix, or
// be unknown (the first sampler). `scheduler` is the request's own field.
ResolvedSampler resolveSampler(std::string_view name, std::string_view scheduler = {});

// Splits a trailing schedule type label off a sampler name, for infotexts
// of older pictures; false when the name has none.
bool splitSchedulerSuffix(std::string_view name, std::string& sampler, std::string& scheduler);

} // namespace mureva::diffusion
