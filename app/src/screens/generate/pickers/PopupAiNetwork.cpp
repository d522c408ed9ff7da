/*
 * Runs the picker from the stored filter and sort order to the cards on screen. Init sets the mode
 * and the dropdowns, then ResetScrollView builds the list of matching entries and ShowMoreRecord
 * turns its first page into cards. A new filter or sort order is stored and goes through the same
 * reset, and pulling past the end adds a page. The cards change the configuration in memory, and
 * OnClose saves it.
 */
#include "screens/generate/pickers/PopupAiNetwork.h"

#include "core/AppManager.h"
#include "platform/Log.h"
#include "screens/generate/pickers/AiNetworkLists.h"
#include "screens/generate/pickers/CardNetworkPopup.h"

namespace Tavelo {

PopupAiNetwork::PopupAiNetwork(QObject* parent)
    : UIDialog(parent)
    , content(new AiNetworkCardList(this))
    , textTitle(new UILabel(this))
    , dropdownFilterBy(new UIDropdown(this))
    , dropdownSortBy(new UIDropdown(this))
    , scrollView(new UIScrollView(this))
    , buttonClose(new UIButton(this)) {
    // Choices take effect as they are tapped: closing is being done.
    buttonClose->setText(QStringLiteral("Done"));
    connect(buttonClose, &UIButton::clicked, this, &PopupAiNetwork::OnClose);
}

void PopupAiNetwork::Start() {
    // The view reports its unclamped position through OnScrollValueChanged;
    // the scroll model only mirrors it.
}

int PopupAiNetwork::storedFilterBy() const {
    const AppManager* app = AppManager::instance();
    // Checkpoints and networks each have their own stored choice, so isCheckpoint must be set
    // before this is read. Without an AppManager the answer is 0.
    return !app ? 0 : isCheckpoint ? app->popupCheckpointFilterBy() : app->popupAiNetworkFilterBy();
}

int PopupAiNetwork::storedSortBy() const {
    const AppManager* app = AppManager::instance();
    return !app ? 0 : isCheckpoint ? app->popupCheckpointSortBy() : app->popupAiNetworkSortBy();
}

void PopupAiNetwork::Init(RequestType type, bool checkpoint) {
    requestType = type;
    isCheckpoint = checkpoint;
    // The options depend on the mode and must be in place before the stored filter is checked
    // against their count.
    dropdownFilterBy->setOptions(AiNetworkLists::filterOptions(isCheckpoint));
    dropdownSortBy->setOptions(AiNetworkLists::sortOptions(isCheckpoint));
    // With four options, a stored 4 or -1 puts the dropdown on entry 0. The stored value itself is
    // not rewritten here.
    const int filterBy = storedFilterBy();
    // A stored filter the table does not have shows the whole catalog.
    dropdownFilterBy->setValue(
        filterBy < 0 || filterBy >= dropdownFilterBy->options().size() ? 0 : filterBy);
    dropdownSortBy->setValue(storedSortBy());
    ResetScrollView();
    // The properties isCheckpoint and cellSize notify through this signal, so it is emitted once
    // both have their new values.
    emit initialized();
}

void PopupAiNetwork::ResetScrollView() {
    currentPage = 0;
    // 1 is the top of the list and 0 its end, so a rebuilt list starts at the top.
    scrollView->setVerticalNormalizedPosition(1);
    // The old cards must go before the first page is added, or the new cards would follow them in
    // the grid.
    content->clear();
    cellSize = isCheckpoint ? CHECKPOINT_CELL : NETWORK_CELL;
    textTitle->setText(isCheckpoint ? QStringLiteral("Model")
                                    : QStringLiteral("Additional Network"));
    AppManager* app = AppManager::instance();
    const PromptConfig* config = app ? app->getPromptConfig(requestType) : nullptr;
    // Both lists are emptied whatever the mode, so without a configuration the grid stays empty.
    checkpoints.clear();
    networks.clear();
    if (config) {
        const AiNetworkLists::Favourites favourites{app->favCheckpointIdList(),
                                                    app->favAiNetworIdList()};
        const AiData& catalog = AiData::Instance();
        if (isCheckpoint)
            checkpoints = AiNetworkLists::popupCheckpoints(catalog, *config, favourites,
                                                           storedFilterBy(), storedSortBy());
        else
            networks = AiNetworkLists::popupNetworks(catalog, *config, favourites, storedFilterBy(),
                                                     storedSortBy());
    }
    ShowMoreRecord();
}

std::size_t PopupAiNetwork::entryCount() const {
    return isCheckpoint ? checkpoints.size() : networks.size();
}

void PopupAiNetwork::ShowMoreRecord() {
    Log::info(QStringLiteral("PopupAiNetwork ShowMoreRecord"), Log::ui());
    const std::size_t count = entryCount();
    // Stops once all entries have cards. With 25 entries and a page size of 10, pages 0 to 2 pass
    // because 2 is below 2.5, and page 3 does not. Dividing as double lets the part-filled last
    // page count, and the first test keeps a page size of zero out of the division.
    if (pageSize <= 0 || double(currentPage) >= double(count) / pageSize)
        return;
    const std::size_t first = std::size_t(currentPage) * std::size_t(pageSize);
    // Page 2 of 25 entries starts at 20, and its end is cut from 30 to 25.
    const std::size_t end = std::min(count, first + std::size_t(pageSize));
    for (std::size_t i = first; i < end; ++i) {
        // The card is given the list so that a checkpoint tap can refresh the other cards in it.
        auto* card = new CardNetworkPopup(content, this);
        card->Init(requestType, isCheckpoint,
                   isCheckpoint ? copyOf(*checkpoints[i]) : copyOf(*networks[i]));
        content->append(card);
    }
    ++currentPage;
}

void PopupAiNetwork::OnFilterByChanged(int value) {
    // Stored before the reset, because ResetScrollView reads the filter back from the AppManager
    // and not from the dropdown.
    if (AppManager* app = AppManager::instance())
        isCheckpoint ? app->setPopupCheckpointFilterBy(value)
                     : app->setPopupAiNetworkFilterBy(value);
    dropdownFilterBy->setValue(value);
    ResetScrollView();
}

void PopupAiNetwork::OnSortByChanged(int value) {
    if (AppManager* app = AppManager::instance())
        isCheckpoint ? app->setPopupCheckpointSortBy(value) : app->setPopupAiNetworkSortBy(value);
    dropdownSortBy->setValue(value);
    ResetScrollView();
}

void PopupAiNetwork::OnScrollValueChanged(QPointF position) {
    scrollView->setNormalizedPosition(position);
    // Each report below 0 adds one page, so a long pull can add several until the entries run out.
    if (position.y() < 0)
        ShowMoreRecord();
}

void PopupAiNetwork::OnClose() {
    // Saving comes before the event, so listeners of onClose run after the configuration has been
    // saved and before the popup is told to close.
    if (AppManager* app = AppManager::instance())
        if (const PromptConfig* config = app->getPromptConfig(requestType))
            config->save();
    onClose.raise();
    popup()->Close();
}

} // namespace Tavelo
