#pragma once

#include "generation/AiData.h"
#include "generation/RequestType.h"

#include <QString>
#include <QStringList>
#include <vector>

// The six themes of guided mode: what each generates and the panels that
// lead a first-time user to it.
namespace Tavelo::GuidedModeThemes {

// How a theme's last step turns the form into a job.
enum class Variant { TEXT, IMAGE, POSE, INPAINT };

struct StepAsset {
    QString title;
    QString hint;
    QStringList sections; // GuidedModeStep's section names
};

struct Theme {
    RequestType requestType;
    std::vector<AiData::Style> styleFilter;
    // The add-on networks the style step suggests.
    std::vector<AiData::ContentType> contentTypeFilter;
    Variant variant;
    std::vector<StepAsset> steps;
};

// The theme stored under that value (1 to 6); null for none or a value
// outside the table.
const Theme* themeOf(int mode);

} // namespace Tavelo::GuidedModeThemes
