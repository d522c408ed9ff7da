#pragma once

#include <QString>
#include <QStringList>

// The prompts that started jobs, oldest first, as AppManager holds them in
// `promptHistory`. Stored under "promptHistory" as {"stringList":[...]}.
namespace Tavelo::PromptHistory {

inline const QString STORAGE_KEY = QStringLiteral("promptHistory");

// The stored history; an absent or unreadable value gives an empty one.
QStringList loadPromptHistory();

// Appends `text` as the newest entry unless it equals the newest one, drops
// the oldest beyond `maxPromptHistory`, then writes the list and saves.
void AddPromptHistory(QStringList& promptHistory, int maxPromptHistory, const QString& text);

// Empties the list, stores the empty list and saves.
void ClearPromptHistory(QStringList& promptHistory);

} // namespace Tavelo::PromptHistory
