/*
 * Keeps texts in a QStringList and reports edits through OnChange. A method that edits stores the
 * new content first and then calls changed(), which raises OnChange at once or, inside an update,
 * only sets a pending mark. The EndUpdate that brings the count back to zero turns that mark into
 * one OnChange. StringListUpdate ties the pair to a scope, so an early return or an exception
 * still ends the update.
 */
#pragma once
// The class library's string list: a list of texts with an update mode that collects changes and
// tells observers once at the end (BeginUpdate/EndUpdate nest).

#include "platform/core/Event.h"

#include <QString>
#include <QStringList>

namespace platform {

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const { return int(m_items.size()); }
    const QString& operator[](int index) const { return m_items[index]; }
    // An index outside the list gives an empty string here, while operator[] needs a valid one.
    QString Get(int index) const { return m_items.value(index); }
    void Put(int index, const QString& text)
    {
        m_items[index] = text;
        changed();
    }
    int Add(const QString& text)
    {
        m_items.append(text);
        changed();
        return int(m_items.size()) - 1;
    }
    void Insert(int index, const QString& text)
    {
        m_items.insert(index, text);
        changed();
    }
    void Delete(int index)
    {
        m_items.removeAt(index);
        changed();
    }
    void Clear()
    {
        if (m_items.isEmpty())
            return;
        m_items.clear();
        changed();
    }
    int IndexOf(const QString& text) const { return int(m_items.indexOf(text)); }
    void Assign(const QStringList& items)
    {
        m_items = items;
        changed();
    }
    const QStringList& Items() const { return m_items; }

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate()
    {
        // An EndUpdate without a BeginUpdate does nothing. With two nested updates and three Adds,
        // the first EndUpdate leaves the count at 1 and the second raises OnChange once.
        if (m_updateCount > 0 && --m_updateCount == 0 && m_pending) {
            // Cleared before the call, so an empty update inside the handler does not raise
            // OnChange again.
            m_pending = false;
            if (OnChange)
                OnChange();
        }
    }
    int UpdateCount() const { return m_updateCount; }

    Event<void()> OnChange;

private:
    void changed()
    {
        if (m_updateCount > 0) {
            m_pending = true;
            return;
        }
        if (OnChange)
            OnChange();
    }

    QStringList m_items;
    int m_updateCount = 0;
    bool m_pending = false;
};

// Puts a list into update mode for a scope.
class StringListUpdate {
public:
    explicit StringListUpdate(TStringList& list)
        : m_list(list)
    {
        m_list.BeginUpdate();
    }
    ~StringListUpdate() { m_list.EndUpdate(); }
    StringListUpdate(const StringListUpdate&) = delete;
    StringListUpdate& operator=(const StringListUpdate&) = delete;

private:
    // Held by reference: the list must outlive the scope.
    TStringList& m_list;
};

} // namespace platform
