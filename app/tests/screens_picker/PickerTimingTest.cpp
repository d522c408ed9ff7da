/*
 * Measures how long constructing and initialising the network popup takes for several filter and
 * sort choices on a generated catalog. The choices are stored through the app before each series,
 * because the popup opens with the stored ones. Fifteen runs per choice are sorted to print the
 * median, at index 7, and the slowest.
 */
#include "screens/generate/pickers/PopupAiNetwork.h"
#include "screens_picker/PickerFixture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace Tavelo::Testing {
namespace {

// A timing run, not a check: prints how long opening the network popup takes
// on a large catalog (filter, sort, first page of cards). Run it with
// --gtest_also_run_disabled_tests --gtest_filter='*Timing*'.
class PickerTimingTest : public PickerTest {};

TEST_F(PickerTimingTest, DISABLED_OpeningTheNetworkPopupOnFiveThousandNetworks) {
    // 7919 shares no factor with 5000, so all names differ and are scattered against the ids:
    // network 1 is "Network 2919". Likes repeat, which gives the sorts ties to handle.
    for (int i = 1; i <= 5000; ++i)
        addNetwork({i, QStringLiteral("Network %1").arg((i * 7919) % 5000), (i * 31) % 997,
                    AiData::ContentType(i % 6),
                    QStringLiteral("2023-%1-01").arg(1 + i % 12, 2, 10, QLatin1Char('0'))});
    for (int i = 1; i <= 200; ++i)
        config().selectedAiNetworks.emplace_back(i * 20, 0.1f * float(i % 10));
    const struct {
        int filter, sort;
        const char* what;
    } cases[] = {{0, 0, "All / Popular"},
                 {0, 1, "All / Weight"},
                 {0, 2, "All / Name"},
                 {0, 3, "All / Release Date"},
                 {4, 2, "clothing / Name"}};
    for (const auto& c : cases) {
        app->setPopupAiNetworkFilterBy(c.filter);
        app->setPopupAiNetworkSortBy(c.sort);
        std::vector<double> runs;
        for (int run = 0; run < 15; ++run) {
            QElapsedTimer timer;
            timer.start();
            auto popup = std::make_unique<PopupAiNetwork>();
            popup->Init(RequestType::TXT2IMG, false);
            // Taken before the popup leaves its scope, so destroying it is not counted.
            runs.push_back(double(timer.nsecsElapsed()) / 1e6);
            EXPECT_EQ(popup->content->count(), 10);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("open network popup, 5000 networks, %-20s median %.2f ms, max %.2f ms\n",
                    c.what, runs[runs.size() / 2], runs.back());
    }
}

} // namespace
} // namespace Tavelo::Testing
