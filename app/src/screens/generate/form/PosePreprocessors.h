#pragma once

#include <QString>
#include <QStringList>

// The pose models the pose mode can condition on, by the dropdown's index.
namespace Tavelo::PosePreprocessors {

// The module names as the back end knows them, index 0 first.
const QStringList& names();
// The dropdown's labels, in the same order.
const QStringList& labels();
// An index outside the table gives the first name ("openpose").
QString nameOfIndex(int index);
// A name not in the table gives index 0.
int indexOfName(const QString& name);

} // namespace Tavelo::PosePreprocessors
