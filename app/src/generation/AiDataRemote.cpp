#include "core/RemoteConfigManager.h"
#include "generation/AiData.h"

namespace Tavelo {

// The catalog's one seam to the remote configuration, kept apart so that the
// readers can be built and exercised without the service modules.
void AiData::loadData() {
    const auto value = [](const char* key) {
        return RemoteConfigManager::GetValueStr(QLatin1String(key)).toStdString();
    };
    loadFromTexts(value(KEY_CHECKPOINTS), value(KEY_ADDITIONAL_NETWORKS), value(KEY_TAGS),
                  value(KEY_SUPRISE_ME));
}

} // namespace Tavelo
