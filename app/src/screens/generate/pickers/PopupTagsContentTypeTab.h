#pragma once

#include "generation/RequestType.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <limits>

namespace Tavelo {

class PopupTags;

// One tab of the tag picker: a tag type, or "All" / "Selected". The active
// tab is the one whose name is the stored filter; a type's tab carries a
// marker while some of its tags are selected.
class PopupTagsContentTypeTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tag picker")
    Q_PROPERTY(Tavelo::UILabel* tabname MEMBER tabname CONSTANT)
    Q_PROPERTY(Tavelo::UIView* backgrounSelected MEMBER backgrounSelected CONSTANT)
    Q_PROPERTY(Tavelo::UIView* iconHaveSelected MEMBER iconHaveSelected CONSTANT)
public:
    // The type id of the "All" and "Selected" tabs.
    static constexpr int NO_TYPE_ID = std::numeric_limits<int>::min();

    explicit PopupTagsContentTypeTab(QObject* parent = nullptr);

    void Init(RequestType requestType_, int tag_type_id_, const QString& tagType_,
              PopupTags* popupTags_);
    void UpdateUI();
    void UpdateHasSelectedTagIcon();
    Q_INVOKABLE void OnClick();

    RequestType requestType = RequestType::TXT2IMG;
    PopupTags* popupTags = nullptr;
    int tag_type_id = NO_TYPE_ID;
    QString tagType;
    UILabel* tabname;
    UIView* backgrounSelected;
    UIView* iconHaveSelected;
};

} // namespace Tavelo
