#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The cards a strip or the picker popup shows, in order, as a model a QML
// view lays out (role "card": the card's controller). Appending keeps the
// cards already shown, so a grid keeps its scroll position while a page is
// added. The list owns nothing: cards are children of their strip or popup.
class AiNetworkCardList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Card lists belong to their strip or popup")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_cards.size()); }
    QObject* at(int index) const { return m_cards.value(index); }
    template <typename Card>
    QList<Card*> cards() const {
        QList<Card*> result;
        for (const auto& card : m_cards)
            if (auto* typed = qobject_cast<Card*>(card.data()))
                result << typed;
        return result;
    }

    void append(QObject* card);
    // Empties the list and destroys the cards once the views let go of them.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<QPointer<QObject>> m_cards;
};

} // namespace Tavelo
