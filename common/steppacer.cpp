// Step pacing through a thread restarted for every step.
#include "common/steppacer.h"

#include <QList>
#include <QThread>

namespace {

// Every pacer of the process; all of them live on the GUI thread.
QList<StepPacer *> &pacers()
{
    static QList<StepPacer *> list;
    return list;
}

} // namespace

StepPacer::StepPacer(std::function<bool()> step, QObject *parent)
    : QObject(parent), m_step(std::move(step)), m_thread(std::make_unique<QThread>())
{
    // The thread object lives on this thread while its signals are emitted on the new
    // one: both slots run here as queued calls.
    connect(m_thread.get(), &QThread::started, this, &StepPacer::runStep);
    connect(m_thread.get(), &QThread::finished, this, &StepPacer::startNext);
    pacers().append(this);
}

StepPacer::~StepPacer()
{
    // Calls already queued die with this object; a thread still running would emit into
    // a destroyed one, so it is cut off and stopped first.
    disconnect(m_thread.get(), nullptr, this, nullptr);
    m_thread->quit();
    m_thread->wait();
    pacers().removeOne(this);
    if (m_priority == Priority::Foreground && (m_onItsWay || m_moreWork))
        resumeWaiting();
}

void StepPacer::wake()
{
    if (m_onItsWay) {
        m_moreWork = true;
        return;
    }
    if (m_waiting)
        return;
    m_moreWork = true;
    start();
}

bool StepPacer::isBusy() const
{
    return m_onItsWay || m_waiting;
}

StepPacer::Priority StepPacer::priority() const
{
    return m_priority;
}

void StepPacer::setPriority(Priority priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    if (m_thread->isRunning())
        m_thread->setPriority(priority == Priority::Foreground ? QThread::NormalPriority : QThread::LowPriority);
    if (priority == Priority::Foreground) {
        if (m_waiting) {
            m_waiting = false;
            start();
        }
    } else {
        resumeWaiting();
    }
}

void StepPacer::runStep()
{
    // A Foreground pacer may have got work since this step was started: it goes first.
    if (mustWait())
        m_moreWork = true;
    else
        m_moreWork = m_step();
    m_thread->quit();
}

void StepPacer::startNext()
{
    m_onItsWay = false;
    if (m_moreWork) {
        start();
        return;
    }
    if (m_priority == Priority::Foreground)
        resumeWaiting();
}

bool StepPacer::mustWait() const
{
    if (m_priority == Priority::Foreground)
        return false;
    for (const StepPacer *other : pacers()) {
        if (other != this && other->m_priority == Priority::Foreground && (other->m_onItsWay || other->m_moreWork))
            return true;
    }
    return false;
}

void StepPacer::start()
{
    if (mustWait()) {
        m_waiting = true;
        return;
    }
    m_waiting = false;
    m_moreWork = false;
    m_onItsWay = true;
    // start() waits for a thread still finishing its last run, so the restart is never lost.
    m_thread->start(m_priority == Priority::Foreground ? QThread::NormalPriority : QThread::LowPriority);
}

void StepPacer::resumeWaiting()
{
    for (StepPacer *pacer : pacers()) {
        if (pacer->m_waiting && !pacer->mustWait()) {
            pacer->m_waiting = false;
            pacer->start();
        }
    }
}
