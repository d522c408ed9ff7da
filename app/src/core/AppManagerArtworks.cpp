/*
 * Forwards AppManager's calls without keeping any state or adding checks of its own. Job and
 * preview calls go to the pipeline instance and artwork calls to the store instance; both pointers
 * are used directly, so these objects must exist before a screen calls in. Favourites and picture
 * scaling go through static functions instead.
 */
#include "core/AppManager.h"
#include "generation/ArtworkStore.h"
#include "generation/Favourites.h"
#include "generation/GenerationPipeline.h"
#include "generation/Thumbnails.h"

// What the screens ask AppManager about jobs, kept artworks and favourites;
// the generation module's single instances do the work.

namespace Tavelo {

void AppManager::GenerateImage(RequestType requestType) {
    GenerationPipeline::instance()->GenerateImage(requestType);
}

void AppManager::loadMyArtworkAsPreview(int startIndex, int count, int pointToIndex) {
    GenerationPipeline::instance()->loadMyArtworkAsPreview(startIndex, count, pointToIndex);
}

// Takes the list by value and moves it on, so a caller that still needs its list passes a copy.
// The overload without a list leaves the choice of artworks to the pipeline.
void AppManager::loadMyArtworkAsPreview(std::vector<Artwork> artworkList, int startIndex, int count,
                                        int pointToIndex) {
    GenerationPipeline::instance()->loadMyArtworkAsPreview(std::move(artworkList), startIndex,
                                                           count, pointToIndex);
}

// Returns a separate vector: adding or removing entries in it leaves the store's list as it was
// until the result is handed to setMyArtworkList().
std::vector<Artwork> AppManager::myArtworkList() const {
    return ArtworkStore::instance()->myArtworkList();
}

void AppManager::setMyArtworkList(const std::vector<Artwork>& artworks) {
    ArtworkStore::instance()->setMyArtworkList(artworks);
}

void AppManager::AddMyArtwork(const QString& id, QString image_url, QString thumbnail_url,
                              int width, int height, int seed, const PromptConfig& promptConfig,
                              bool publish) {
    ArtworkStore::instance()->AddMyArtwork(id, std::move(image_url), std::move(thumbnail_url),
                                           width, height, seed, promptConfig, publish);
}

void AppManager::UploadToCloudStorageAndSaveToStore(Artwork artwork) {
    ArtworkStore::instance()->UploadToCloudStorageAndSaveToStore(std::move(artwork));
}

// `done` is moved into the store's call and never invoked here, so whether and when it runs is up
// to the store.
void AppManager::HandleLocalFile(const QString& filename,
                                 std::function<void(const QString& failure)> done) {
    ArtworkStore::instance()->HandleLocalFile(filename, std::move(done));
}

// The favourites functions get this manager as an argument.
bool AppManager::isFavAiNetwork(int id) const {
    return Favourites::isFavAiNetwork(*this, id);
}
bool AppManager::isFavCheckpoint(int id) const {
    return Favourites::isFavCheckpoint(*this, id);
}
void AppManager::ToggleFavAiNetwork(int id) {
    Favourites::ToggleFavAiNetwork(*this, id);
}
void AppManager::ToggleFavCheckpoint(int id) {
    Favourites::ToggleFavCheckpoint(*this, id);
}

Picture AppManager::resizeTexture(const Picture& inputTexture, int maxWidth, int maxHeight) {
    return Thumbnails::resizeTexture(inputTexture, maxWidth, maxHeight);
}

} // namespace Tavelo
