#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

class Message;

// How a message shows in the conversation: its bubble's and its quote's form, the parts of
// images and business cards, the player's clock, its menu, and where it stands in the list.
class MessageViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MessageViews(QObject *parent = nullptr);

    // How a bubble shows a message's content, and how a reply quotes it (see chat_content.h).
    Q_INVOKABLE static QVariantMap messageView(const QString &type, const QString &content);
    Q_INVOKABLE static QVariantMap quoteView(const QString &type, const QString &content);
    // An image message's content: {url (web addresses only), localPath (only a file the operator
    // picked to send), localUrl (a file URL, set only when localPath names an existing regular
    // file), caption}.
    Q_INVOKABLE static QVariantMap imageContent(const QString &content);
    // A business card's {name, phone}, with their "não disponível" texts when missing.
    Q_INVOKABLE static QVariantMap readVCard(const QString &text);
    // "mm:ss" of a playback time, hours dropped.
    Q_INVOKABLE static QString mediaClock(qint64 milliseconds);
    // The entries a message offers now, in menu order: {value, label, icon} per entry
    // ("copy", "delete", "edit", "reply"); empty for no message.
    Q_INVOKABLE static QVariantList messageOptions(Message *message);
    // The position of the message with that id in the open conversation's own list; -1 when it
    // is not loaded there.
    Q_INVOKABLE static int openMessagePosition(qint64 messageId);
};
