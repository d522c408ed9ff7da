#pragma once

#include "generation/AiData.h"
#include "generation/RequestType.h"
#include "screens/generate/pickers/AiNetworkCardList.h"
#include "ui/UIButton.h"
#include "ui/UIDialog.h"
#include "ui/UIDropdown.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"

#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace Tavelo {

// The picker of checkpoints or add-on networks: a filter and a sort order
// remembered between runs, and a grid that gets its cards a page at a time,
// the next page when the user pulls past the end. Closing saves the
// configuration and raises onClose.
class PopupAiNetwork : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupAiNetworkController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(bool isCheckpoint MEMBER isCheckpoint NOTIFY initialized)
    Q_PROPERTY(Tavelo::AiNetworkCardList* content MEMBER content CONSTANT)
    Q_PROPERTY(QSizeF cellSize MEMBER cellSize NOTIFY initialized)
    Q_PROPERTY(Tavelo::UILabel* textTitle MEMBER textTitle CONSTANT)
    Q_PROPERTY(Tavelo::UIDropdown* dropdownFilterBy MEMBER dropdownFilterBy CONSTANT)
    Q_PROPERTY(Tavelo::UIDropdown* dropdownSortBy MEMBER dropdownSortBy CONSTANT)
    Q_PROPERTY(Tavelo::UIScrollView* scrollView MEMBER scrollView CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonClose MEMBER buttonClose CONSTANT)
public:
    static constexpr QSizeF CHECKPOINT_CELL{360, 600};
    static constexpr QSizeF NETWORK_CELL{360, 700};

    explicit PopupAiNetwork(QObject* parent = nullptr);

    void Init(RequestType requestType, bool isCheckpoint);
    void ResetScrollView();
    void ShowMoreRecord();
    Q_INVOKABLE void OnFilterByChanged(int value);
    Q_INVOKABLE void OnSortByChanged(int value);
    // The scroll position as the view reports it, not clamped: a vertical
    // position below 0 means the list is pulled past its end.
    Q_INVOKABLE void OnScrollValueChanged(QPointF position);
    Q_INVOKABLE void OnClose();

    RequestType requestType = RequestType::TXT2IMG;
    bool isCheckpoint = false;
    AiNetworkCardList* content;
    QSizeF cellSize = CHECKPOINT_CELL;
    UILabel* textTitle;
    UIDropdown* dropdownFilterBy;
    UIDropdown* dropdownSortBy;
    UIScrollView* scrollView;
    UIButton* buttonClose;
    int pageSize = 10;
    int currentPage = 0;
    std::vector<const AiData::AiModelCheckpoint*> checkpoints;
    std::vector<const AiData::AiModelAdditionalNetwork*> networks;
    UIEvent<> onClose;

signals:
    void initialized();

protected:
    void Start() override;

private:
    int storedFilterBy() const;
    int storedSortBy() const;
    std::size_t entryCount() const;
};

} // namespace Tavelo
