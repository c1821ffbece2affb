// Answers modal dialogs in order, one step each, while the code under test runs exec().
#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Arm it before the action whose slot calls exec(). Steps only record and click; assert
// after the action returns (a failing QVERIFY inside a step would leave just the step).
class ModalDriver : public QObject
{
public:
    explicit ModalDriver(QList<std::function<void(QWidget *)>> steps)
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
    QList<std::function<void(QWidget *)>> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};
