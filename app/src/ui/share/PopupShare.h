#pragma once

#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/share/ShareSheet.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The desktop's share sheet: the text to share and the picture's file.
// "Copy picture and text" puts both on the clipboard, which is the share: the
// dialog closes and reports it shared. "Open folder" only shows where the file
// is (the file manager may not even open), so closing afterwards, like closing
// at once, reports not shared; so does a copy that fails.
class PopupShare : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupShareController)
    QML_UNCREATABLE("made by the desktop share sheet")
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString subject READ subject NOTIFY requestChanged)
    Q_PROPERTY(QString text READ text NOTIFY requestChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY requestChanged)
    Q_PROPERTY(Tavelo::UIButton* buttonCopyText MEMBER buttonCopyText CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonOpenFolder MEMBER buttonOpenFolder CONSTANT)
public:
    explicit PopupShare(QObject* parent = nullptr);
    ~PopupShare() override;

    void Init(ShareRequest request, ShareSheet::OnResult onResult);

    QString title() const { return m_request.title; }
    QString subject() const { return m_request.subject; }
    QString text() const { return m_request.text; }
    QString fileName() const;

    Q_INVOKABLE void OnCopyText();
    Q_INVOKABLE void OnOpenFolder();
    Q_INVOKABLE void OnClose();

    UIButton* buttonCopyText;
    UIButton* buttonOpenFolder;

signals:
    void requestChanged();

protected:
    void Start() override {}

private:
    void finish(ShareResult result);

    ShareRequest m_request;
    ShareSheet::OnResult m_onResult;
};

} // namespace Tavelo
