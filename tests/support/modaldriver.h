// Answers modal dialogs in order, one step each, while the code under test runs exec().
#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

using DialogStep = std::function<void(QWidget *)>;

// Arm it before the action whose slot calls exec(). Steps only record and click; assert
// after the action returns (a failing QVERIFY inside a step would leave just the step).
class ModalDriver : public QObject
{
public:
    explicit ModalDriver(QList<DialogStep> steps)
        : m_steps(std::move(steps))
    {
        m_timer.callOnTimeout(this, [this] { // polls: exec() keeps the event loop running
            QWidget *dialog = QApplication::activeModalWidget();
            if (dialog && dialog != m_last && !m_steps.isEmpty())
                m_steps.takeFirst()(m_last = dialog);
        });
        m_timer.start(10);
    }

    bool finished() const { return m_steps.isEmpty(); }

private:
    QList<DialogStep> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// What came up while runWithDialogs ran an action.
struct DialogRun
{
    // Each dialog's title in order, "message" for a message box; a dialog beyond the
    // steps shows as "unexpected: " and its title (and text, for a message box).
    QStringList dialogs;
    QStringList messages;  // the message boxes' texts, in order, unexpected ones too
    bool finished = false; // every step ran

    int answered() const { return int(dialogs.size() - unexpected().size()); }
    QStringList unexpected() const { return dialogs.filter(QStringLiteral("unexpected: ")); }
};

// Runs action and answers its dialogs with steps, one each. A dialog beyond the steps is
// recorded and rejected, so it fails the test instead of hanging it.
inline DialogRun runWithDialogs(const std::function<void()> &action, const QList<DialogStep> &steps)
{
    DialogRun run;
    QList<QPointer<QWidget>> handled;
    QList<DialogStep> recording;
    for (const DialogStep &step : steps) {
        recording << [&run, &handled, step](QWidget *dialog) {
            handled << dialog;
            if (const auto *box = qobject_cast<QMessageBox *>(dialog)) {
                run.dialogs << QStringLiteral("message");
                run.messages << box->text();
            } else {
                run.dialogs << dialog->windowTitle();
            }
            step(dialog);
        };
    }
    ModalDriver driver(recording);
    QTimer guard;
    guard.callOnTimeout([&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!driver.finished() || !dialog || handled.contains(dialog))
            return;
        handled << dialog;
        QString entry = QStringLiteral("unexpected: ") + dialog->windowTitle();
        if (const auto *box = qobject_cast<QMessageBox *>(dialog)) {
            entry += QLatin1Char('|') + box->text();
            run.messages << box->text();
        }
        run.dialogs << entry;
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
    });
    guard.start(20);
    action();
    run.finished = driver.finished();
    return run;
}
