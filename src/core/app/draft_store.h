#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// What each operator has written and not sent, per conversation, kept in one small JSON file
// of the application's data directory (never beside the token) so a restart finds it again.
// Writes are gathered: a keystroke marks the file dirty and it is written shortly after,
// and at once on flush() or destruction. The file names the operator it belongs to; another
// operator's file reads as empty.
class DraftStore : public QObject
{
    Q_OBJECT
public:
    explicit DraftStore(QString filePath, QObject *parent = nullptr);
    ~DraftStore() override;

    QString filePath() const { return m_filePath; }
    // That operator's drafts by session id; empty when the file is missing, unreadable or
    // another operator's.
    QHash<qint64, QString> load(qint64 operatorId) const;
    // Remembers the drafts to write soon (after writeDelayMs).
    void save(qint64 operatorId, const QHash<qint64, QString> &drafts);
    // Writes now whatever is waiting.
    void flush();
    // Sign-out: nothing waits and the file is gone.
    void clear();

    static constexpr int writeDelayMs = 400;

private:
    QString m_filePath;
    QTimer m_timer;
    qint64 m_operatorId = 0;
    QHash<qint64, QString> m_pending;
    bool m_dirty = false;
};
