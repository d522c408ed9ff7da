#pragma once

#include "generation/AiData.h"
#include "generation/PromptConfig.h"
#include "generation/RequestType.h"
#include "screens/generate/pickers/PopupTagsContentTypeTab.h"
#include "screens/generate/pickers/UITag.h"
#include "ui/DialogOpener.h"
#include "ui/UIDropdown.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"

#include <QList>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Tavelo {

// The tag picker: a tab per tag type plus "All" and "Selected", a search
// text, a sort order and a clear command over the catalog's tags as chips.
// Tapping a chip selects or deselects its tag at once; the list is laid out
// again only by the tabs, the search, the sort and clear.
class PopupTags : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupTagsController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UILabel* textTitle MEMBER textTitle CONSTANT)
    Q_PROPERTY(Tavelo::UIDropdown* dropdownSortBy MEMBER dropdownSortBy CONSTANT)
    Q_PROPERTY(QList<Tavelo::PopupTagsContentTypeTab*> tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(QList<Tavelo::UITag*> chips READ chips NOTIFY chipsChanged)
    Q_PROPERTY(
        double contentWidth READ contentWidth WRITE setContentWidth NOTIFY contentSizeChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY contentSizeChanged)
public:
    explicit PopupTags(QObject* parent = nullptr);

    void Init(RequestType requestType_);
    void PopulateTabs();
    void PopulateTags();
    Q_INVOKABLE void OnSortByChanged(int value);
    Q_INVOKABLE void OnSerachTextChanged(const QString& text);
    Q_INVOKABLE void OnClearTags();
    void OnTagClickedCallback(const AiData::Tag& tag);
    Q_INVOKABLE void OnClose();

    QList<PopupTagsContentTypeTab*> tabs() const { return m_tabs; }
    QList<UITag*> chips() const { return m_chips; }
    double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double width);
    double contentHeight() const { return m_contentHeight; }

    RequestType requestType = RequestType::TXT2IMG;
    UILabel* textTitle;
    UIDropdown* dropdownSortBy;
    QPointF spacing{8, 0}; // chips are touch-high; their pills leave the rows apart
    QPointF padding{0, 0};
    UIEvent<> onClose;
    std::optional<QString> searchText;

signals:
    void tabsChanged();
    void chipsChanged();
    void contentSizeChanged();

protected:
    void Start() override {}

private:
    PromptConfig* config() const;

    QList<PopupTagsContentTypeTab*> m_tabs;
    QList<UITag*> m_chips;
    double m_contentWidth = 316; // the dialog on the phone window, less its margins
    double m_contentHeight = 0;
};

} // namespace Tavelo
