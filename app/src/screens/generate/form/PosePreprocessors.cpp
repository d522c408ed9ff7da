/*
 * Holds the pose modules' names and their labels as two lists matched by position: index 3 is
 * "openpose_hand" in one and "Body and hands" in the other. An entry added, moved or removed in
 * one list needs the same change in the other.
 */
#include "screens/generate/form/PosePreprocessors.h"

#include <algorithm>

namespace Tavelo::PosePreprocessors {

const QStringList& names() {
    static const QStringList list{QStringLiteral("openpose"), QStringLiteral("openpose_faceonly"),
                                  QStringLiteral("openpose_face"), QStringLiteral("openpose_hand"),
                                  QStringLiteral("openpose_full")};
    return list;
}

const QStringList& labels() {
    static const QStringList list{QStringLiteral("Body"), QStringLiteral("Face only"),
                                  QStringLiteral("Body and face"), QStringLiteral("Body and hands"),
                                  QStringLiteral("Full: body, face and hands")};
    return list;
}

QString nameOfIndex(int index) {
    return names().value(index, names().first());
}

// indexOf gives -1 for an unknown name, which max lifts to 0.
int indexOfName(const QString& name) {
    return std::max(0, int(names().indexOf(name)));
}

} // namespace Tavelo::PosePreprocessors
