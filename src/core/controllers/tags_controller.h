#pragma once

#include "app/observable.h"
#include "app/service_registry.h"
#include "models/tag.h"
#include "providers/tags_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class Session;

using TagList = ObservableList<Tag>;

// The company's tags, loaded once per run, and putting them on sessions or taking them off.
class TagsController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(ObservableListBase *tags READ tagsModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    static constexpr int kNoticeMs = 600; // how long the tap's bar shows
    static constexpr quint32 kBackgroundFallback = 0xFF000000;
    static constexpr quint32 kTextFallback = 0xFFF3F4F6;
    static const QString toggleFailedMessage; // "Falha ao selecionar Tag."

    // Finds the ApiClient.
    explicit TagsController(ServiceRegistry &registry, QObject *parent = nullptr);

    TagList *tags() const { return m_tags; }
    ObservableListBase *tagsModel() const { return m_tags; }
    bool isLoading() const { return m_isLoading; }

    // Loads the company's tags while the list is empty; once it holds tags it is kept for the
    // run. Never throws: a failed load is logged and the list stays as it was.
    QCoro::Task<TagList *> getTags();
    // The menu's form: starts getTags without waiting.
    Q_INVOKABLE void loadTags();
    // Asks the server to toggle the tag on the session; emits updated when it answers
    // "success": true, throws "Falha ao selecionar Tag." otherwise (and for any other failure).
    QCoro::Task<void> toggle(qint64 sessionId, qint64 tagId);

    // A tap on a tag in the dialog: takes every tag with that id off the session when it has
    // one, otherwise appends the tag; tells the tag list's readers; then waits for the server.
    // When it accepts, emits tagNotice; otherwise puts the session's tags with that id back
    // as they were (when the session still exists), logs the failure and emits
    // tagToggleFailed.
    QCoro::Task<void> tapTag(Session *session, Tag tag);
    Q_INVOKABLE void tap(Session *session, qint64 tagId);

    // Sorts the company tags in place by their text, compared in lower case (the dialog's order).
    Q_INVOKABLE void sortTagsByText();
    Q_INVOKABLE static bool sessionHasTag(const Session *session, qint64 tagId);
    // "#RRGGBB" as an opaque ARGB value; any other text gives fallback.
    static quint32 parseColor(const QString &text, quint32 fallback);
    Q_INVOKABLE static quint32 backgroundColor(const QString &text) { return parseColor(text, kBackgroundFallback); }
    Q_INVOKABLE static quint32 textColor(const QString &text) { return parseColor(text, kTextFallback); }

Q_SIGNALS:
    void isLoadingChanged();
    // A toggle was accepted by the server.
    void updated();
    // The bar a tap shows for kNoticeMs: "Tag <text> adicionada!" on green or
    // "Tag <text> removida!" on red.
    void tagNotice(const QString &text, bool added);
    // A toggle was refused or failed; message is what to show (on red).
    void tagToggleFailed(const QString &message);

private:
    void setLoading(bool loading);
    static void restore(Session &session, const Tag &tag, const QList<QPair<int, Tag>> &removed);

    TagProvider m_provider;
    TagList *m_tags;
    bool m_isLoading = false;
};
