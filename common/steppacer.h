// Paces work on the GUI thread in small steps, one step per pass of the event loop, so
// that input and painting get their turn between steps.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QThread;

// Each step is started through a thread that runs nothing but its own event loop: its
// started signal queues the step on the pacer's (the GUI) thread, and its finished signal
// queues the decision whether another step is due. Both arrive as queued calls, in turn
// with the other events.
//
// Pacers of Background priority wait while a Foreground pacer has steps to do: the
// slideshow's current picture is prepared before its neighbours and the thumbnails.
class StepPacer : public QObject
{
    Q_OBJECT

public:
    enum class Priority { Background, Foreground };

    // step performs one bounded piece of work and answers whether another is due.
    explicit StepPacer(std::function<bool()> step, QObject *parent = nullptr);
    // Cuts the thread off and waits for it: no step runs after this.
    ~StepPacer() override;
    StepPacer(const StepPacer &) = delete;
    StepPacer &operator=(const StepPacer &) = delete;

    // Asks for steps until one answers that nothing more is due. The first runs in a later
    // pass of the event loop; when a step is already on its way, it is asked again after.
    void wake();
    // A step is on its way, or one is due and waits for its turn.
    bool isBusy() const;

    Priority priority() const;
    // Foreground also raises the step thread's priority, as its steps are what the user
    // waits for.
    void setPriority(Priority priority);

private slots:
    void runStep();
    void startNext();

private:
    bool mustWait() const;
    void start();
    static void resumeWaiting();

    std::function<bool()> m_step;
    std::unique_ptr<QThread> m_thread;
    Priority m_priority = Priority::Background;
    bool m_onItsWay = false; // started, and its finished signal not yet handled
    bool m_moreWork = false;
    bool m_waiting = false;  // due, but held back by a Foreground pacer
};
