#pragma once

#include "app/service_registry.h"
#include "providers/suggestion_message_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

// Server-made rewordings of the operator's draft. `suggestion` holds the outcome of the last
// request: the suggested text, or one of the markers errorMarker (the answer had no
// "message") and apiErrorMarker (any other failure). It keeps the previous outcome while a
// new request runs.
class SuggestionMessageController : public QObject, public Service
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString suggestion READ suggestion NOTIFY suggestionChanged)
    Q_PROPERTY(QString sentText READ sentText NOTIFY sentTextChanged)
    Q_PROPERTY(QString suggestionContext READ suggestionContext NOTIFY suggestionContextChanged)
    // A suggested text is held (not "" nor a marker): the modal shows it and offers "confirmar".
    Q_PROPERTY(bool hasSuggestion READ hasSuggestion NOTIFY suggestionChanged)

public:
    static const QString errorMarker;    // "error"
    static const QString apiErrorMarker; // "error_api"

    // Looks up ApiClient now.
    explicit SuggestionMessageController(ServiceRegistry &registry, QObject *parent = nullptr);

    // Asks for a rewording of message of the kind context ("fix", "friendly", "formalize").
    // Never throws: failures become the markers and are logged as "Erro ao enviar mensagem: "
    // followed by the failure.
    QCoro::Task<void> getSuggestionMessage(QString context, QString message);

    // The menu's and the modal's forms, started without waiting: a new request, and
    // "nova tentativa" with the stored kind and text.
    Q_INVOKABLE void requestSuggestion(const QString &context, const QString &message);
    Q_INVOKABLE void retry();
    // Forgets the last suggestion and what it was asked for (a sign-out).
    void clear();

    bool isLoading() const { return m_isLoading; }
    QString suggestion() const { return m_suggestion; }
    QString sentText() const { return m_sentText; }
    QString suggestionContext() const { return m_suggestionContext; }
    bool hasSuggestion() const;

    SuggestionMessageProvider &provider() { return m_provider; }

Q_SIGNALS:
    void isLoadingChanged();
    void suggestionChanged();
    void sentTextChanged();
    void suggestionContextChanged();

private:
    void setIsLoading(bool value);
    void setSuggestion(const QString &value);
    void setSentText(const QString &value);
    void setSuggestionContext(const QString &value);

    SuggestionMessageProvider m_provider;
    bool m_isLoading = false;
    QString m_suggestion = QStringLiteral("");
    QString m_sentText = QStringLiteral("");
    QString m_suggestionContext = QStringLiteral("");
};
