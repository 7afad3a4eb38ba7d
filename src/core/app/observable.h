#pragma once

// Observable state, the way controllers and records expose it to screens.
//
// - An observable *value* is a Q_PROPERTY with a NOTIFY signal on the owning QObject: reading
//   it from QML subscribes the binding, assigning a different value emits the signal, and
//   "refreshing" is emitting the signal without a change. A value that holds a record holds a
//   shared pointer; the property hands QML the raw pointer and QML never owns it.
// - An observable *list* is ObservableList<T>, a QAbstractListModel. Every mutation (append,
//   insert, remove, replace all, sort, refresh) goes through the model's signals, so views and
//   C++ readers see each change; `count` and `changed()` serve readers that want the list as a
//   whole (a badge, a re-sort).
// - An observable *map* is ObservableMap: integer keys to integer values with one change
//   signal (the unread counters).

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class ObservableListBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QHash<int, QByteArray> roleNames() const override { return {{ItemRole, "item"}, {Qt::DisplayRole, "modelData"}}; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= count() || (role != ItemRole && role != Qt::DisplayRole))
            return {};
        return itemVariant(index.row());
    }
    virtual int count() const = 0;
    Q_INVOKABLE QVariant get(int row) const
    {
        if (row < 0 || row >= count())
            return {};
        const QVariant item = itemVariant(row);
        // The QML engine takes ownership of a parentless object a method hands it and would
        // delete a record that shared pointers own; the screens' layer says it stays C++'s.
        if (keepCppOwned && item.canConvert<QObject *>())
            if (QObject *object = item.value<QObject *>())
                keepCppOwned(object);
        return item;
    }
    // Set by the layer that exposes lists to QML (the core does not depend on it).
    static inline void (*keepCppOwned)(QObject *) = nullptr;

    // Tells every reader that the contents may have changed in place (an inner field of an
    // element that the list itself does not watch).
    void refresh()
    {
        if (count() > 0)
            Q_EMIT dataChanged(index(0), index(count() - 1));
        Q_EMIT changed();
    }

Q_SIGNALS:
    void countChanged();
    // Any mutation, including a refresh: for readers of the list as a whole.
    void changed();

protected:
    virtual QVariant itemVariant(int row) const = 0;
};

// T is either a QSharedPointer to a QObject record (exposed to QML as the object) or a value
// type such as a Q_GADGET record (exposed as a QVariant of it).
template <typename T>
class ObservableList : public ObservableListBase
{
public:
    using ObservableListBase::ObservableListBase;

    int count() const override { return static_cast<int>(m_items.size()); }
    int size() const { return count(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<T> &items() const { return m_items; }
    const T &at(int i) const { return m_items.at(i); }
    const T &last() const { return m_items.last(); }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }
    // Grows by one with every change of which element stands in which row (insert, remove,
    // replace, reset, sort, a reordering that moves something), before the change is
    // signalled: a reader that keeps something per row knows whether it still holds.
    quint64 revision() const { return m_revision; }

    void append(const T &item) { insert(count(), item); }
    void insert(int row, const T &item)
    {
        row = std::clamp(row, 0, count());
        beginInsertRows({}, row, row);
        m_items.insert(row, item);
        ++m_revision;
        endInsertRows();
        notifyChanged(true);
    }
    void removeAt(int row)
    {
        if (row < 0 || row >= count())
            return;
        beginRemoveRows({}, row, row);
        [[maybe_unused]] const T gone = m_items.takeAt(row); // outlives the signals, see setItems
        ++m_revision;
        endRemoveRows();
        notifyChanged(true);
    }
    // Removes every element for which pred is true; returns how many went.
    int removeIf(const std::function<bool(const T &)> &pred)
    {
        int removed = 0;
        QList<T> gone; // outlive the signals, see setItems
        for (int i = count() - 1; i >= 0; --i) {
            if (pred(m_items.at(i))) {
                beginRemoveRows({}, i, i);
                gone.append(m_items.takeAt(i));
                ++m_revision;
                endRemoveRows();
                ++removed;
            }
        }
        if (removed)
            notifyChanged(true);
        return removed;
    }
    void replace(int row, const T &item)
    {
        if (row < 0 || row >= count())
            return;
        [[maybe_unused]] const T old = std::exchange(m_items[row], item); // outlives the signals, see setItems
        ++m_revision;
        Q_EMIT dataChanged(index(row), index(row));
        Q_EMIT changed();
    }
    // The elements that leave the list (here and in every removal) are destroyed only after
    // the change is signalled: a reader that shows an element by address (a row showing a
    // message) takes it out while it still stands.
    void setItems(QList<T> items)
    {
        const bool sizeChanged = items.size() != m_items.size();
        beginResetModel();
        [[maybe_unused]] const QList<T> old = std::exchange(m_items, std::move(items));
        ++m_revision;
        endResetModel();
        notifyChanged(sizeChanged);
    }
    void clear() { setItems({}); }
    // Stable sort; readers see a layout change, elements keep their identity.
    template <typename Less>
    void sort(Less less)
    {
        Q_EMIT layoutAboutToBeChanged();
        std::stable_sort(m_items.begin(), m_items.end(), less);
        ++m_revision;
        Q_EMIT layoutChanged();
        Q_EMIT changed();
    }
    // Puts the elements in a new order: new position i holds the element that stood at rows[i].
    // A layout change, not a reset, so views keep their delegates and scroll position and
    // persistent indexes follow their element. rows must be a permutation; anything else is
    // ignored and false returned.
    bool reorder(const QList<int> &rows)
    {
        const int n = count();
        if (rows.size() != n)
            return false;
        // Rows outside [first, last] stay where they are; the usual re-sort moves one element.
        // Small lists keep the bookkeeping on the stack: this runs for every incoming message.
        QVarLengthArray<int, 1024> newRowOf(n);
        std::fill(newRowOf.begin(), newRowOf.end(), -1);
        const int *from = rows.constData();
        int first = n;
        int last = -1;
        for (int i = 0; i < n; ++i) {
            const int old = from[i];
            if (old < 0 || old >= n || newRowOf[old] != -1)
                return false;
            newRowOf[old] = i;
            if (old != i) {
                first = std::min(first, i);
                last = i;
            }
        }
        Q_EMIT layoutAboutToBeChanged();
        if (last < 0) {
            // The same signals as any reordering, for readers that count on them; nothing to move.
            Q_EMIT layoutChanged();
            Q_EMIT changed();
            return true;
        }
        // A storage shared with another list is copied in one go (a copy of a shared pointer
        // costs two atomic operations), then only the changing window is moved, not copied:
        // it holds exactly the elements that come from it.
        m_items.detach();
        T *items = m_items.data();
        bool upByOne = from[first] == last;   // the window's last element went to its front
        bool downByOne = from[last] == first; // its first element went to its end
        for (int i = first + 1; i <= last && (upByOne || downByOne); ++i) {
            upByOne = upByOne && from[i] == i - 1;
            downByOne = downByOne && from[i - 1] == i;
        }
        if (upByOne) {
            std::rotate(items + first, items + last, items + last + 1);
        } else if (downByOne) {
            std::rotate(items + first, items + first + 1, items + last + 1);
        } else {
            std::vector<T> window;
            window.reserve(size_t(last - first + 1));
            for (int i = first; i <= last; ++i)
                window.push_back(std::move(items[from[i]]));
            for (int i = first; i <= last; ++i)
                items[i] = std::move(window[size_t(i - first)]);
        }
        ++m_revision;
        const QModelIndexList persistent = persistentIndexList();
        if (!persistent.isEmpty()) {
            QModelIndexList to;
            to.reserve(persistent.size());
            for (const QModelIndex &idx : persistent)
                to.append(index(newRowOf[idx.row()]));
            changePersistentIndexList(persistent, to);
        }
        Q_EMIT layoutChanged();
        Q_EMIT changed();
        return true;
    }
    // Moves one element from row `from` to row `to`, the others in between shifting by one:
    // to readers the same layout change as reorder() with that permutation, in O(distance)
    // rather than O(count). False (and nothing signalled) when a row is out of range.
    bool moveRow(int from, int to)
    {
        const int n = count();
        if (from < 0 || from >= n || to < 0 || to >= n)
            return false;
        Q_EMIT layoutAboutToBeChanged();
        if (from != to) {
            // data() detaches a shared storage, as reorder() copies it.
            T *items = m_items.data();
            if constexpr (QTypeInfo<T>::isRelocatable) {
                // Moved as bytes, the way QList itself moves relocatable elements (shared
                // pointers): one memmove for the rows in between.
                alignas(T) unsigned char held[sizeof(T)];
                std::memcpy(held, static_cast<void *>(items + from), sizeof(T));
                if (from < to)
                    std::memmove(static_cast<void *>(items + from), static_cast<void *>(items + from + 1),
                                 size_t(to - from) * sizeof(T));
                else
                    std::memmove(static_cast<void *>(items + to + 1), static_cast<void *>(items + to),
                                 size_t(from - to) * sizeof(T));
                std::memcpy(static_cast<void *>(items + to), held, sizeof(T));
            } else if (from < to) {
                std::rotate(items + from, items + from + 1, items + to + 1);
            } else {
                std::rotate(items + to, items + from, items + from + 1);
            }
            ++m_revision;
            const QModelIndexList persistent = persistentIndexList();
            if (!persistent.isEmpty()) {
                QModelIndexList moved;
                moved.reserve(persistent.size());
                for (const QModelIndex &idx : persistent) {
                    int row = idx.row();
                    if (row == from)
                        row = to;
                    else if (from < to && row > from && row <= to)
                        --row;
                    else if (from > to && row >= to && row < from)
                        ++row;
                    moved.append(index(row));
                }
                changePersistentIndexList(persistent, moved);
            }
        }
        Q_EMIT layoutChanged();
        Q_EMIT changed();
        return true;
    }
    int indexOf(const std::function<bool(const T &)> &pred) const
    {
        for (int i = 0; i < count(); ++i)
            if (pred(m_items.at(i)))
                return i;
        return -1;
    }

protected:
    QVariant itemVariant(int row) const override
    {
        const T &item = m_items.at(row);
        if constexpr (requires {
                          item.data();
                          typename T::Type;
                      }) {
            if constexpr (std::is_base_of_v<QObject, typename T::Type>)
                return QVariant::fromValue(static_cast<QObject *>(item.data()));
            else
                return QVariant::fromValue(*item);
        } else {
            return QVariant::fromValue(item);
        }
    }

private:
    void notifyChanged(bool sizeChanged)
    {
        if (sizeChanged)
            Q_EMIT countChanged();
        Q_EMIT changed();
    }
    QList<T> m_items;
    quint64 m_revision = 0;
};

// Integer keys to integer values, with one change signal; absent keys count as 0.
class ObservableMap : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE int count(qint64 key) const { return m_values.value(key, 0); }
    bool contains(qint64 key) const { return m_values.contains(key); }
    const QHash<qint64, int> &values() const { return m_values; }
    void set(qint64 key, int value)
    {
        auto it = m_values.find(key);
        if (it != m_values.end() && *it == value)
            return;
        m_values.insert(key, value);
        Q_EMIT changed(key);
    }
    // Adds delta to the key's value (an absent key counts as 0) with one look-up.
    void add(qint64 key, int delta)
    {
        if (delta == 0)
            return;
        m_values[key] += delta;
        Q_EMIT changed(key);
    }
    void remove(qint64 key)
    {
        if (m_values.remove(key))
            Q_EMIT changed(key);
    }
    void clear()
    {
        if (m_values.isEmpty())
            return;
        m_values.clear();
        Q_EMIT changed(-1);
    }
    int size() const { return static_cast<int>(m_values.size()); }

Q_SIGNALS:
    // key is -1 when the whole map changed.
    void changed(qint64 key);

private:
    QHash<qint64, int> m_values;
};
