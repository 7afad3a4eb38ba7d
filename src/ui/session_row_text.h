#pragma once

#include "models/message.h"
#include "models/session.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

// The texts of a row of the sessions panel, kept in step with its session: the preview under
// the customer's name, the time and the department box. Each follows what it is made from (the
// last message's status, text and time; the operator's departments), so a row's bindings
// read properties instead of calling a function again on a change they would not see.
class SessionRowText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    // A waiting row: its preview follows the queue's rules and its time is the session's start.
    Q_PROPERTY(bool holding READ holding WRITE setHolding NOTIFY holdingChanged)
    // The preview's width in logical pixels: markup is cut to what fits.
    Q_PROPERTY(double previewWidth READ previewWidth WRITE setPreviewWidth NOTIFY previewWidthChanged)
    // "none" | "deleted" | "markup" | "plain"; markup text is sanitised HTML cut to the width.
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(QString previewIcon READ previewIcon NOTIFY previewChanged)
    // The last message's time (active) or the session's creation (waiting), as "HH:mm" today
    // and "dd/MM HH:mm" otherwise; empty when there is none or it is no date.
    Q_PROPERTY(QString time READ time NOTIFY timeChanged)
    // The department box of an active row: the name of one of the operator's departments,
    // empty (no box) for id 0, a department not among them, or a waiting row.
    Q_PROPERTY(QString departmentName READ departmentName NOTIFY departmentNameChanged)

public:
    explicit SessionRowText(QObject *parent = nullptr);

    Session *session() const { return m_session; }
    void setSession(Session *session);
    bool holding() const { return m_holding; }
    void setHolding(bool holding);
    double previewWidth() const { return m_previewWidth; }
    void setPreviewWidth(double width);
    QString previewKind() const { return m_previewKind; }
    QString previewText() const { return m_previewText; }
    QString previewIcon() const { return m_previewIcon; }
    QString time() const { return m_time; }
    QString departmentName() const { return m_departmentName; }

Q_SIGNALS:
    void sessionChanged();
    void holdingChanged();
    void previewWidthChanged();
    void previewChanged();
    void timeChanged();
    void departmentNameChanged();

private:
    void followLastMessage();
    void updateAll();
    void updatePreview();
    void updateTime();
    void updateDepartment();

    QPointer<Session> m_session;
    QPointer<Message> m_lastMessage;
    QMetaObject::Connection m_sessionWatch;
    QList<QMetaObject::Connection> m_messageWatches;
    bool m_holding = false;
    double m_previewWidth = 0;
    QString m_previewKind;
    QString m_previewText;
    QString m_previewIcon;
    QString m_time;
    QString m_departmentName;
};
