/*
 * Drives the picker popup, and the home and guided strips that open it, by calling their handlers
 * directly with nothing rendered. A strip opens the popup; the cards then change the live prompt
 * config and the favourites, while the dropdown handlers change the stored filter and sort. The
 * popup reads the stored filter when it opens, so tests set it beforehand. Choices made on the
 * home strip's popup stay in the live config until OnClose saves them and refreshes that strip.
 */
#include "screens/generate/pickers/AiNetworkViewGuidedScreen.h"
#include "screens/generate/pickers/CardNetworkHomeScreen.h"
#include "screens/generate/pickers/CardNetworkPopup.h"
#include "screens/generate/pickers/PopupAiNetwork.h"
#include "screens_picker/PickerFixture.h"
#include "ui/LoadImageFromURL.h"

namespace Tavelo::Testing {
namespace {

using Style = AiData::Style;
using ContentType = AiData::ContentType;

QList<CardNetworkPopup*> cardsOf(const PopupAiNetwork* popup) {
    return popup->content->cards<CardNetworkPopup>();
}

// Gives the ids in the order the cards stand in the popup, covering only the pages built so far.
std::vector<int> idsOf(const PopupAiNetwork* popup) {
    std::vector<int> ids;
    for (const CardNetworkPopup* card : cardsOf(popup))
        ids.push_back(card->aiModel->id);
    return ids;
}

class PickerPopupTest : public PickerTest {
protected:
    // Strips live on a screen; without rendering the popup goes with them.
    AiNetworkViewHomeScreen* strip(bool isCheckpoint) {
        // The screen is the strip's parent, so no test deletes a strip. As a member of the derived
        // class, the screen is destroyed before the members of the base fixture.
        return new AiNetworkViewHomeScreen(RequestType::TXT2IMG, isCheckpoint, &screen);
    }
    static int shownPictures(const PopupAiNetwork* popup) {
        int shown = 0;
        for (const CardNetworkPopup* card : cardsOf(popup))
            shown += card->cardImage->texture().isNull() ? 0 : 1;
        return shown;
    }
    // Cards wait until their picture is on screen; nothing is rendered here,
    // so the cards built so far are taken as scrolled into view.
    void bringCardsOnScreen(const PopupAiNetwork* popup) {
        // With lazy loading off the loaders may start, and the wait runs until every built card
        // has a texture. The catalog entries need pictures for this, or the count is never reached
        // and the expectation fails.
        for (CardNetworkPopup* card : cardsOf(popup))
            card->pictureLoader()->isLazyLoading = false;
        EXPECT_TRUE(
            engine->runUntil([&] { return shownPictures(popup) == popup->content->count(); }, 10));
    }
    int pictureLoads() const {
        // Loads are counted from the log, so this text has to match the loader's message.
        return countLines(QStringLiteral("LoadImageFromCacheAsync Image: "));
    }

    QObject screen;
};

TEST_F(PickerPopupTest, CardsComePageByPageAndLoadOnlyTheirOwnPictures) {
    addNetworksWithPictures(25);
    auto* popup = strip(false)->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(popup->textTitle->text(), QStringLiteral("Additional Network"));
    EXPECT_EQ(popup->cellSize, QSizeF(360, 700));
    engine->runFrames(5);
    EXPECT_EQ(pictureLoads(), 0) << "nothing on screen yet";

    // A page holds 10 cards and only a negative position adds one: 0.2 keeps 10, -0.05 brings 20,
    // -0.3 the last 5 of 25, and a further pull finds nothing left. Loads are counted over the
    // whole test, so a total equal to the card count shows that older cards are not loaded again.
    const struct {
        double pull; // the view's vertical position: below 0 is past the end
        int cards;
    } steps[] = {{1, 10}, {0.2, 10}, {-0.05, 20}, {-0.3, 25}, {-0.3, 25}};
    for (const auto& step : steps) {
        popup->OnScrollValueChanged({0, step.pull});
        EXPECT_EQ(popup->content->count(), step.cards);
        bringCardsOnScreen(popup);
        engine->runFrames(3);
        EXPECT_EQ(pictureLoads(), step.cards) << "one load per card built";
    }
    EXPECT_EQ(idsOf(popup).front(), 1); // most liked first
    EXPECT_EQ(idsOf(popup).back(), 25);
}

TEST_F(PickerPopupTest, StoredChoicesOpenThePopupAndChangesAreStored) {
    addCheckpoint({10, QStringLiteral("Real"), 3, {Style::REALISTIC}});
    addCheckpoint({11, QStringLiteral("Flat"), 9, {Style::DIGIT_ART}});
    addNetwork({1, QStringLiteral("Coat"), 1, ContentType::CLOTHING});
    addNetwork({2, QStringLiteral("Hero"), 9, ContentType::CHARACTER});
    // Index 4 names a different entry in each table, Digital art for checkpoints and Clothing for
    // networks, and each kind of popup has its own key.
    prefs->setInt(QStringLiteral("popupCheckpointFilterBy"), 4);
    prefs->setInt(QStringLiteral("popupAiNetworkFilterBy"), 4);

    auto* checkpoints = strip(true)->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(checkpoints->textTitle->text(), QStringLiteral("Model"));
    EXPECT_EQ(checkpoints->cellSize, QSizeF(360, 600));
    EXPECT_EQ(checkpoints->dropdownFilterBy->valueText(), QStringLiteral("Digital art"));
    EXPECT_EQ(idsOf(checkpoints), std::vector<int>{11});
    auto* networks = strip(false)->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(networks->dropdownFilterBy->valueText(), QStringLiteral("Clothing"));
    EXPECT_EQ(idsOf(networks), std::vector<int>{1});

    // Each handler stores its choice and rebuilds the cards. Hero has 9 likes against 1, so Coat
    // coming first shows that the sort by name took effect.
    networks->OnFilterByChanged(0);
    networks->OnSortByChanged(2);
    EXPECT_EQ(prefs->getInt(QStringLiteral("popupAiNetworkFilterBy")), 0);
    EXPECT_EQ(prefs->getInt(QStringLiteral("popupAiNetworkSortBy")), 2);
    EXPECT_EQ(prefs->getInt(QStringLiteral("popupCheckpointFilterBy")), 4);
    EXPECT_EQ(idsOf(networks), (std::vector<int>{1, 2})); // Coat, Hero by name
    EXPECT_EQ(networks->currentPage, 1);

    // A filter the table lacks opens on "All" and shows everything.
    prefs->setInt(QStringLiteral("popupCheckpointFilterBy"), 42);
    auto* all = strip(true)->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(all->dropdownFilterBy->valueText(), QStringLiteral("All"));
    EXPECT_EQ(idsOf(all), (std::vector<int>{11, 10}));
}

TEST_F(PickerPopupTest, ExactlyOneCheckpointIsInUse) {
    // Likes fall as the id rises, 90, 89 and 88, so cards 0, 1 and 2 are ids 10, 11 and 12.
    for (int id : {10, 11, 12})
        addCheckpoint({id, QStringLiteral("Model %1").arg(id), 100 - id});
    config().base_model_id = 10;
    auto* popup = strip(true)->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    // The list is taken once and read after every toggle, so a switch has to update the existing
    // cards, including the one that loses its mark.
    const auto cards = cardsOf(popup);
    auto using_ = [&] {
        std::vector<bool> marks;
        for (const CardNetworkPopup* card : cards)
            marks.push_back(card->iconUsing->active());
        return marks;
    };
    EXPECT_EQ(using_(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(cards[1]->textLikes->text(), QStringLiteral("89 likes")); // as networks show theirs
    cards[2]->ToogleUsing();
    EXPECT_EQ(using_(), (std::vector<bool>{false, false, true}));
    cards[2]->ToogleUsing(); // no way to switch it off
    EXPECT_EQ(using_(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(config().base_model_id, 12);
    cards[1]->OnSliderValueChanged(5); // checkpoints have no weight
    EXPECT_EQ(config().selectedAiNetworks.size(), 0u);
}

TEST_F(PickerPopupTest, TheWeightSetOnTheSliderReachesTheJobAndIsSavedOnClose) {
    addCheckpoint({AiData::DEFAULT_CHECKPOINT_ID, QStringLiteral("Base"), 1, {Style::REALISTIC}});
    addNetwork({1, QStringLiteral("Ink"), 9});
    addNetwork(
        {2, QStringLiteral("Glow"), 5, ContentType::CHARACTER, QStringLiteral("2023-01-01"), 0.8f});
    auto* networkStrip = strip(false);
    // Filled while nothing is selected, so the Ink card found on the strip later comes from the
    // refresh on close.
    networkStrip->PopulateAiNetworkList();
    auto* popup = networkStrip->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    const auto cards = cardsOf(popup);
    ASSERT_EQ(cards.size(), 2);

    // The slider counts tenths: 7 sets a weight of 0.7, and moving it also selects the network.
    // The other card is switched on without a slider move and takes its record's default of 0.8,
    // shown as 8.
    cards[0]->OnSliderValueChanged(7);
    cards[1]->ToogleUsing(); // switched on with its default weight
    EXPECT_TRUE(cards[0]->iconUsing->active());
    EXPECT_EQ(cards[0]->slider->value(), 7);
    EXPECT_EQ(cards[0]->sliderText->text(), QStringLiteral("0.7"));
    EXPECT_EQ(cards[1]->slider->value(), 8);
    EXPECT_EQ(cards[0]->textLikes->text(), QStringLiteral("9 likes"));

    // The prompt shares the weights out among the selected networks.
    const auto job = config().GenerateRequestParameters();
    ASSERT_TRUE(job.ok()) << job.message().toStdString();
    const std::string body = job.value()->toJsonText();
    // Two networks are selected, so each weight is halved: 0.7 becomes 0.35 and 0.8 becomes 0.4.
    EXPECT_NE(body.find("<lora:ink:0.35>"), std::string::npos) << body;
    EXPECT_NE(body.find("<lora:glow:0.4>"), std::string::npos) << body;

    cards[0]->OnSliderValueChanged(12);
    EXPECT_FLOAT_EQ(config().GetSelectedAiNetowrkWeigthById(1), 1.2f);
    // A weight of 0 takes the network out of the selection, which is why a single entry is saved
    // below.
    cards[1]->OnSliderValueChanged(0);
    EXPECT_FALSE(cards[1]->iconUsing->active());
    EXPECT_EQ(cards[1]->slider->value(), 0);

    EXPECT_EQ(PromptConfig::load(RequestType::TXT2IMG).selectedAiNetworks.size(), 0u)
        << "nothing is saved before the popup closes";
    // Closing writes the live config to storage, refills the strip and marks the popup as closing;
    // the popup object can still be read afterwards.
    popup->OnClose();
    const auto saved = PromptConfig::load(RequestType::TXT2IMG).selectedAiNetworks;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, 1);
    EXPECT_FLOAT_EQ(saved[0].weight, 1.2f);
    const auto stripCards = networkStrip->aiNetworkListHolder->cards<CardNetworkHomeScreen>();
    ASSERT_EQ(stripCards.size(), 2);
    EXPECT_EQ(stripCards[0]->textName->text(), QStringLiteral("Ink"));
    EXPECT_TRUE(stripCards[0]->selectedIcon->active());
    EXPECT_EQ(stripCards[1]->textName->text(), QStringLiteral("More"));
    EXPECT_TRUE(stripCards[1]->cardMore->active());
    EXPECT_TRUE(popup->popup()->closing());
}

TEST_F(PickerPopupTest, FavouritesToggleAndOnlyAddedCheckpointsAreReported) {
    addCheckpoint({10, QStringLiteral("Real"), 1});
    addNetwork({1, QStringLiteral("Ink"), 1});
    auto* checkpointCard = cardsOf(strip(true)->PopupAiNetwork(RequestType::TXT2IMG, nullptr))[0];
    auto* networkCard = cardsOf(strip(false)->PopupAiNetwork(RequestType::TXT2IMG, nullptr))[0];

    // The checkpoint goes on, off and on again. With the network that makes four toggles but two
    // log lines, since removing a checkpoint or marking a network is not reported.
    checkpointCard->ToggleFav();
    EXPECT_TRUE(checkpointCard->iconFav->active());
    checkpointCard->ToggleFav();
    EXPECT_FALSE(checkpointCard->iconFav->active());
    checkpointCard->ToggleFav();
    networkCard->ToggleFav();
    EXPECT_EQ(app->favCheckpointIdList(), std::vector<int>{10});
    EXPECT_EQ(app->favAiNetworIdList(), std::vector<int>{1});
    EXPECT_EQ(countLines(QStringLiteral("LogSimpleEvent ns_model_fav")), 2);

    // The strip card's heart takes the mark off again.
    config().selectedAiNetworks = {{1, 0.8f}};
    auto* networkStrip = strip(false);
    networkStrip->PopulateAiNetworkList();
    // The network was selected above because the home strip shows only the selection. More comes
    // last, so index 0 is Ink.
    auto* stripCard = networkStrip->aiNetworkListHolder->cards<CardNetworkHomeScreen>()[0];
    EXPECT_TRUE(stripCard->favIcon->visible());
    stripCard->favIcon->click();
    EXPECT_FALSE(stripCard->favIcon->visible());
    EXPECT_EQ(app->favAiNetworIdList(), std::vector<int>{});
}

TEST_F(PickerPopupTest, GuidedStripSwitchesDirectlyAndPresetsThePopupFilter) {
    addCheckpoint({10, QStringLiteral("Real"), 1, {Style::REALISTIC}});
    addNetwork(
        {1, QStringLiteral("Ink"), 1, ContentType::STYLE, QStringLiteral("2023-01-01"), 0.6f});
    auto* guided = new AiNetworkViewGuidedScreen(RequestType::TXT2IMG, false, &screen);
    guided->contentTypeFilter = {ContentType::STYLE, ContentType::CLOTHING};
    guided->PopulateAiNetworkList();
    auto* card = guided->aiNetworkListHolder->cards<CardNetworkHomeScreen>()[0];
    // A click on the guided strip selects at once with the record's default weight, 0.6, and a
    // second click removes the network again.
    card->OnClickImage();
    EXPECT_FLOAT_EQ(config().GetSelectedAiNetowrkWeigthById(1), 0.6f);
    EXPECT_TRUE(card->selectedIcon->active());
    card->OnClickImage();
    EXPECT_FALSE(config().IsSelected(catalog.additionalNetworks[0]));

    // The highest content type of the filter wins: style (4) over clothing (1).
    auto* popup = guided->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(prefs->getInt(QStringLiteral("popupAiNetworkFilterBy")), 3 + 4);
    EXPECT_EQ(idsOf(popup), std::vector<int>{1});
    // An empty content type filter presets nothing, so the 7 stored by the previous opening
    // remains.
    guided->contentTypeFilter.clear();
    guided->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(prefs->getInt(QStringLiteral("popupAiNetworkFilterBy")), 7) << "left as it was";

    auto* checkpoints = new AiNetworkViewGuidedScreen(RequestType::TXT2IMG, true, &screen);
    // Realistic among the styles presets entry 3 even when Anime is listed before it; Anime alone
    // stores 0, the entry for All.
    checkpoints->stylesFilter = {Style::ANIME, Style::REALISTIC};
    checkpoints->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(prefs->getInt(QStringLiteral("popupCheckpointFilterBy")), 3);
    checkpoints->stylesFilter = {Style::ANIME};
    checkpoints->PopupAiNetwork(RequestType::TXT2IMG, nullptr);
    EXPECT_EQ(prefs->getInt(QStringLiteral("popupCheckpointFilterBy")), 0);
    checkpoints->stylesFilter = {Style::REALISTIC};
    checkpoints->PopulateAiNetworkList();
    // The click reaches the live config only, so a config loaded from storage still names the
    // default checkpoint.
    checkpoints->aiNetworkListHolder->cards<CardNetworkHomeScreen>()[0]->OnClickImage();
    EXPECT_EQ(config().base_model_id, 10);
    EXPECT_EQ(PromptConfig::load(RequestType::TXT2IMG).base_model_id, AiData::DEFAULT_CHECKPOINT_ID)
        << "the guided screen saves later";
}

} // namespace
} // namespace Tavelo::Testing
