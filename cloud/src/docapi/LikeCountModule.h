#pragma once

#include "module/Module.h"

namespace tavelo::cloud {

// POST /v1/likes/counts: how many users like each of the artworks asked
// for. Counted by the database from the likes collection itself (its
// artworkId index), so concurrent likes are never lost and a user's like is
// counted once however many like documents the user has for the artwork.
class LikeCountModule : public ServiceModule {
public:
    static constexpr std::size_t maxArtworks = 100;
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;
};

} // namespace tavelo::cloud
