/*
 * Appends cards or drops them all, wrapping each change in the model calls that keep attached
 * views in step, then announces the new count.
 */
#include "screens/generate/pickers/AiNetworkCardList.h"

namespace Tavelo {

namespace {
constexpr int CARD_ROLE = Qt::UserRole + 1;
}

void AiNetworkCardList::append(QObject* card) {
    beginInsertRows({}, count(), count());
    m_cards.append(card);
    endInsertRows();
    emit countChanged();
}

void AiNetworkCardList::clear() {
    if (m_cards.isEmpty())
        return;
    beginResetModel();
    // The member is emptied inside the reset, so views already see zero rows before any card is
    // scheduled for deletion. A card destroyed elsewhere reads as null and is skipped.
    const auto old = std::exchange(m_cards, {});
    endResetModel();
    emit countChanged();
    for (const auto& card : old)
        if (card)
            card->deleteLater();
}

int AiNetworkCardList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant AiNetworkCardList::data(const QModelIndex& index, int role) const {
    if (role != CARD_ROLE || !index.isValid() || index.row() >= count())
        return {};
    return QVariant::fromValue(m_cards.at(index.row()).data());
}

QHash<int, QByteArray> AiNetworkCardList::roleNames() const {
    return {{CARD_ROLE, "card"}};
}

} // namespace Tavelo
