#pragma once

#include "generation/GenerationJob.h"
#include "generation/JobQueue.h"
#include "ui/DialogOpener.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The sheet of the user's jobs, newest first: what each is, how far it got,
// and open, retry or cancel as its status allows. It reads the pipeline's job
// queue live, so a job that moves on while the sheet is open shows it.
class PopupJobs : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupJobsController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::JobQueue* queue READ queue CONSTANT)

public:
    static inline const DialogTemplate TEMPLATE = QStringLiteral("PopupJobs.qml");

    explicit PopupJobs(QObject* parent = nullptr);
    // Opens the sheet over the screen `opener` belongs to.
    static void open(QObject* opener);

    JobQueue* queue() const { return m_queue; }

    // "Text to image · 512×512 · 4 pictures": what the job is.
    Q_INVOKABLE static QString describe(const Tavelo::GenerationJob* job);
    Q_INVOKABLE void OnOpen(Tavelo::GenerationJob* job);
    Q_INVOKABLE void OnRetry(Tavelo::GenerationJob* job);
    Q_INVOKABLE void OnCancel(Tavelo::GenerationJob* job);
    Q_INVOKABLE void OnClose();

protected:
    void Start() override {}

private:
    QPointer<JobQueue> m_queue;
};

} // namespace Tavelo
