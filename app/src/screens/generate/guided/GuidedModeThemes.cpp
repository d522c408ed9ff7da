/*
 * Holds the fixed table of guided themes and finds an entry by its stored number. Three helpers
 * build the panel lists, so that themes of the same kind share their order of sections and differ
 * in wording. The guided screen makes its panels from these entries, and takes from them the
 * request type, the filters for its model strips and the variant that decides how a job is
 * prepared.
 */
#include "screens/generate/guided/GuidedModeThemes.h"

#include "screens/generate/guided/GuidedModeStep.h"

#include <array>

namespace Tavelo::GuidedModeThemes {

namespace {

using Style = AiData::Style;
using ContentType = AiData::ContentType;
using Step = GuidedModeStep;

// A theme's panels are short and in the order a newcomer thinks of them:
// what to start from, how it should look, what it shows, then the details.
std::vector<StepAsset> partnerSteps(const QString& lookHint) {
    // Three panels, none with a picture section, so Next stays open throughout a text theme. The
    // shape section appears in these panels alone, since the picture themes take their size from
    // the picture.
    return {
        {QStringLiteral("Choose a look"), lookHint, {Step::STYLE}},
        {QStringLiteral("Describe her"),
         QStringLiteral("Who is she, what is she wearing, where is she? Tags add ready-made "
                        "details."),
         {Step::PROMPT, Step::TAGS}},
        {QStringLiteral("Pick a shape"),
         QStringLiteral("Portrait suits a person best. The settings below are optional."),
         {Step::SHAPE, Step::SETTINGS}},
    };
}

// Four panels that begin with the plain picture section; the style panel is the same for the
// themes that use it, and the other wording comes from the caller.
std::vector<StepAsset> pictureSteps(const QString& photoTitle, const QString& photoHint,
                                    const QString& describeTitle, const QString& describeHint,
                                    const QString& detailsHint) {
    return {
        {photoTitle, photoHint, {Step::PICTURE}},
        {QStringLiteral("Choose a style"),
         QStringLiteral("Tap a model to set the look. Add a style or two if you like."),
         {Step::STYLE}},
        {describeTitle, describeHint, {Step::PROMPT, Step::TAGS}},
        {QStringLiteral("Last touches"), detailsHint, {Step::SETTINGS}},
    };
}

// The painted picture appears on the first panel and again on the last, so the mask can be
// corrected just before generating. Both panels therefore block Next while there is no picture.
std::vector<StepAsset> repaintSteps(const QString& photoTitle, const QString& photoHint,
                                    const QString& describeTitle, const QString& describeHint) {
    return {
        {photoTitle, photoHint, {Step::INPAINT_PICTURE}},
        {describeTitle, describeHint, {Step::PROMPT, Step::TAGS}},
        {QStringLiteral("Choose a style"),
         QStringLiteral("A style close to your photo's blends in best."),
         {Step::STYLE}},
        {QStringLiteral("Check and go"),
         QStringLiteral("Touch up the painted area if needed. A higher strength changes more."),
         {Step::INPAINT_PICTURE, Step::SETTINGS}},
    };
}

// The position in the table is the stored theme number less one. Moving an entry would make a
// number already on disk open a different theme, and the order must also agree with the screen's
// MODE values, which makeSteps passes to themeOf. The two INPAINT entries share request type and
// variant, and differ in suggested networks and wording.
const std::array<Theme, 6>& themes() {
    // Built on the first call and kept until the program ends, so a pointer handed out by themeOf
    // stays valid.
    static const std::array<Theme, 6> table{{
        {RequestType::TXT2IMG,
         {Style::REALISTIC},
         {ContentType::CHARACTER, ContentType::STYLE},
         Variant::TEXT,
         partnerSteps(QStringLiteral("Tap a photo model to pick the kind of picture, and a "
                                     "style to add if you like."))},
        {RequestType::TXT2IMG,
         {Style::ANIME, Style::DIGIT_ART},
         {ContentType::CHARACTER, ContentType::STYLE},
         Variant::TEXT,
         partnerSteps(QStringLiteral("Tap an anime or digital-art model, and a style to add if "
                                     "you like."))},
        {RequestType::IMG2IMG,
         {Style::ANIME},
         {ContentType::STYLE, ContentType::CHARACTER},
         Variant::IMAGE,
         pictureSteps(QStringLiteral("Add your photo"),
                      QStringLiteral("A clear photo of you, facing the camera, works best."),
                      QStringLiteral("Describe your avatar"),
                      QStringLiteral("A few words help: hair, outfit, mood. Short is fine."),
                      QStringLiteral("A lower strength keeps more of your photo."))},
        {RequestType::POSE,
         {Style::REALISTIC, Style::ANIME, Style::DIGIT_ART},
         {ContentType::POSE, ContentType::STYLE},
         Variant::POSE,
         pictureSteps(QStringLiteral("Add a photo with the pose"),
                      QStringLiteral("Any photo of a person: the new picture takes their pose."),
                      QStringLiteral("Describe the new picture"),
                      QStringLiteral("Who strikes the pose, and where?"),
                      QStringLiteral("Optional: more steps take longer and add detail."))},
        {RequestType::INPAINT,
         {Style::REALISTIC, Style::ANIME, Style::DIGIT_ART},
         {ContentType::CHARACTER},
         Variant::INPAINT,
         repaintSteps(QStringLiteral("Add a photo and mark the face"),
                      QStringLiteral("Pick a photo, then paint over the face you want to change."),
                      QStringLiteral("Describe the new face"),
                      QStringLiteral("Age, expression, hair: what should the new face look "
                                     "like?"))},
        {RequestType::INPAINT,
         {Style::REALISTIC, Style::ANIME, Style::DIGIT_ART},
         {ContentType::CLOTHING},
         Variant::INPAINT,
         repaintSteps(QStringLiteral("Add a photo and mark the clothes"),
                      QStringLiteral("Pick a photo, then paint over the clothes to restyle."),
                      QStringLiteral("Describe the new outfit"),
                      QStringLiteral("Colours, fabric, style: what should they wear?"))},
    }};
    return table;
}

} // namespace

const Theme* themeOf(int mode) {
    // Numbers count from 1: 1 gives index 0 and 6 gives index 5, while 0, negative numbers and 7
    // give null. Callers use that null to mean that no theme is chosen.
    if (mode < 1 || mode > int(themes().size()))
        return nullptr;
    return &themes()[std::size_t(mode - 1)];
}

} // namespace Tavelo::GuidedModeThemes
