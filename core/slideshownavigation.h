// Moving through a slideshow's files with three live elements: the previous, the current
// and the next file's.
#pragma once

#include <functional>
#include <memory>
#include <set>

// Element is the slideshow's presentation of one file. It provides
//   bool activate();                    false when the file cannot be shown
//   void deactivate();
//   Element *takeCompanionElement();    an element for the next file, or nullptr; owned by the caller
// The factory makes the element of the file at an index (nullptr when the file gets none);
// withCompanion is false for elements made behind the current position.
//
// An element's activate() may move the slideshow itself (an audio file moves on to the
// picture it accompanies): the navigation is in a consistent state whenever it calls one.
template <typename Element>
class SlideshowNavigation
{
public:
    using Factory = std::function<Element *(int index, bool withCompanion)>;

    // Starts on index of count files and shows it. False when there is nothing to show
    // there (an index outside the list, no element, or one that cannot be shown): the
    // slideshow ends at once then.
    bool start(int count, int index, Factory factory)
    {
        clear();
        m_count = count;
        m_index = index;
        m_direction = +1;
        m_factory = std::move(factory);
        if (index < 0 || index >= count)
            return false;
        place(index);
        return m_current && m_current->activate();
    }

    // Goes to the first (last) file that can be shown, skipping those that cannot towards
    // the current one; on the first (last) file already, it is shown again. When none
    // before (after) the current one can be shown, the current one is shown again.
    void first() { jump(0, +1); }
    void last() { jump(m_count - 1, -1); }

    // Moves on to the next file that can be shown, skipping those that cannot. At the
    // last file the current element is shown again. When no file after the current one
    // can be shown, the slideshow goes back to the file it was on and shows it again.
    void next() { move(+1); }
    // The same towards the first file.
    void previous() { move(-1); }

    // The current element found out after its activation that it cannot be shown (a
    // picture damaged past its header): moves past it in the direction of the last move
    // (onwards after the start), skipping what cannot be shown as a move does; where
    // nothing that way can be shown, to the nearest file the other way that can. The file
    // is skipped by later moves without being tried again. False when no other file can
    // be shown; the position is the failed file's then.
    bool skipFailedCurrent()
    {
        if (m_index < 0 || m_index >= m_count)
            return false;
        m_failed.insert(m_index);
        const int from = m_index;
        for (const int direction : {m_direction, -m_direction}) {
            while (canMove(direction)) {
                step(direction);
                if (isShown()) {
                    m_direction = direction;
                    return true;
                }
            }
            while (m_index != from)
                step(-direction);
        }
        return false;
    }

    // Deletes every element.
    void clear()
    {
        m_previous.reset();
        m_current.reset();
        m_next.reset();
        m_count = 0;
        m_index = -1;
        m_failed.clear();
    }

    Element *current() const { return m_current.get(); }
    Element *previousElement() const { return m_previous.get(); }
    Element *nextElement() const { return m_next.get(); }
    int currentIndex() const { return m_index; }
    int count() const { return m_count; }

private:
    // Activates the current element unless its file is known not to show.
    bool isShown()
    {
        return m_current && m_failed.count(m_index) == 0 && m_current->activate();
    }

    bool canMove(int direction) const
    {
        return direction > 0 ? m_index < m_count - 1 : m_index > 0;
    }

    // One position on, without showing anything.
    void step(int direction)
    {
        if (direction > 0) {
            ++m_index;
            m_previous = std::move(m_current);
            m_current = std::move(m_next);
            m_next.reset(m_current ? m_current->takeCompanionElement() : nullptr);
            if (!m_next && m_index < m_count - 1)
                m_next.reset(m_factory(m_index + 1, true));
            if (m_previous)
                m_previous->deactivate();
        } else {
            --m_index;
            m_next = std::move(m_current);
            m_current = std::move(m_previous);
            m_previous.reset(m_index >= 1 ? m_factory(m_index - 1, false) : nullptr);
            if (m_next)
                m_next->deactivate();
        }
    }

    // Fresh elements around index, as a start makes them.
    void place(int index)
    {
        m_previous.reset();
        m_current.reset();
        m_next.reset();
        m_index = index;
        m_current.reset(m_factory(index, true));
        if (m_current)
            m_next.reset(m_current->takeCompanionElement());
        if (!m_next && index + 1 < m_count)
            m_next.reset(m_factory(index + 1, true));
        if (index > 0)
            m_previous.reset(m_factory(index - 1, false));
    }

    void jump(int target, int direction)
    {
        if (m_index < 0 || m_index >= m_count)
            return;
        if (target == m_index) {
            if (m_current)
                m_current->activate();
            return;
        }
        const int from = m_index;
        if (m_current)
            m_current->deactivate();
        place(target);
        if (m_current && m_current->activate())
            return;
        // Towards the file the jump began on, which could be shown.
        while (m_index != from && canMove(direction)) {
            step(direction);
            if (m_current && m_current->activate())
                return;
        }
    }

    void move(int direction)
    {
        if (m_index < 0 || m_index >= m_count)
            return;
        m_direction = direction;
        const int from = m_index;
        if (!canMove(direction)) {
            // At the end: the file there is shown again.
            if (m_current)
                m_current->activate();
            return;
        }
        while (canMove(direction)) {
            step(direction);
            // A file without an element cannot be shown either; it is skipped.
            if (isShown())
                return;
        }
        // Nothing further this way can be shown: back to where the move began.
        while (m_index != from && canMove(-direction))
            step(-direction);
        if (m_current)
            m_current->activate();
    }

    int m_count = 0;
    int m_index = -1;
    int m_direction = +1; // of the last move
    std::set<int> m_failed; // files found not to show after their activation
    Factory m_factory;
    std::unique_ptr<Element> m_previous;
    std::unique_ptr<Element> m_current;
    std::unique_ptr<Element> m_next;
};
