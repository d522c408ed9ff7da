#pragma once

#include "generation/AiData.h"
#include "generation/RequestType.h"
#include "ui/UIEvent.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Tavelo {

// One chip of a tag row or of the tag picker: a catalog tag, coloured by
// whether it is selected in the configuration of its request type, or one of
// the two chips that lead into the picker ("...more", "...add"). Its layout
// places it where the row's layout put it.
class UITag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tag layouts")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QPointF position READ position NOTIFY changed)
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(double height READ height CONSTANT)
    // "...more" and "...add" open the picker: drawn as commands, not tags.
    Q_PROPERTY(bool isCommand READ isCommand NOTIFY changed)
public:
    enum class Type { TAG = 0, MORE = 1, ADD = 2 };
    Q_ENUM(Type)

    static inline const QString MORE_TEXT = QStringLiteral("...more");
    static inline const QString ADD_TEXT = QStringLiteral("...add");

    explicit UITag(QObject* parent = nullptr);

    void Init(RequestType requestType_, Type type_, std::optional<AiData::Tag> tag_);
    Q_INVOKABLE void OnClick();
    // Selects or deselects the tag in the configuration (which saves it).
    void OnClickTag();

    // Top-left corner; y grows downwards as negative values.
    void setPosition(QPointF position);

    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    QPointF position() const { return m_position; }
    double width() const { return m_width; }
    double height() const;
    bool isCommand() const { return type != Type::TAG; }

    RequestType requestType = RequestType::TXT2IMG;
    Type type = Type::TAG;
    std::optional<AiData::Tag> tag;
    QString greyHtml = QStringLiteral("#647080");
    QString purpleHtml = QStringLiteral("#6A5BE4");
    float padding = 50;
    UIEvent<const AiData::Tag&> onClick;

signals:
    void changed();

private:
    bool isSelected() const;
    void colourBackground(bool purple);

    QString m_text;
    QColor m_color;
    QPointF m_position;
    double m_width = 0;
};

} // namespace Tavelo
